/*
 * Supplies one main frame with its panel windows, dialogs and popups, and carries its records into
 * the grids. PanelParts is what MakeFrameParts hands out; it makes the PanelsOfFrame and
 * SkinOrderSection objects on first use and keeps them. PanelsOfFrame looks up a grid through
 * list_of whenever it needs one and fills it from the frame's own members, so it holds no records
 * itself. The detail panel comes from a factory pointer shared by the whole process, which has to
 * be set before the frame asks for the panel.
 */
#include "terminal/panels/frame_parts.h"

#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "platform/text/text.h"
#include "terminal/panels/basic_view.h"
#include "terminal/panels/calendar_popup.h"
#include "terminal/panels/dlg_about_us.h"
#include "terminal/panels/dlg_change_pwd.h"
#include "terminal/panels/dlg_close.h"
#include "terminal/panels/dlg_keynav.h"
#include "terminal/panels/dlg_lock_set.h"
#include "terminal/panels/dlg_mainfrm_lock.h"
#include "terminal/panels/order_desk.h"
#include "terminal/panels/order_section.h"
#include "terminal/panels/order_section_skin.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/skin_elements.h"
#include "ui/guibase/core/exports.h"

namespace {

HWND (*detail_panel_factory)(HWND parent, UINT id) = nullptr;

// Null when the frame has no view of this kind, when the view is of another class or when it has
// no list; the callers test for it.
CVexoBasicList* list_of(const CMainFrame& frame, int32_t kind) {
  auto* view = dynamic_cast<CVexoBasicView*>(frame.ListView(kind));
  return view != nullptr ? view->m_pList : nullptr;
}

// The frame's lists and cost figures.
class PanelsOfFrame : public FramePanels {
 public:
  explicit PanelsOfFrame(CMainFrame& frame) : frame_(frame) {}

  double CalcTradeCost(int32_t side, int32_t market, const char* code, int32_t quantity, double price,
                       const tagAccountInfo& account) override {
    // The leading :: picks the free function; without it the name would resolve to this class's
    // own CalcTradeCost.
    return ::CalcTradeCost(&account, side, market, code, quantity, price);
  }
  int32_t CalcAvailableBuyNum(double funds, double price, const tagStockBaseIndex& instrument) override {
    return frame_.CalcAvailableBuyNum(funds, price, instrument);
  }
  void RefillList(FrameList list, bool cancellable_only) override {
    CVexoBasicList* grid = list_of(frame_, list);
    if (grid == nullptr) return;
    if (list == kListPositions) grid->FillPositions(&frame_.m_positions);
    if (list == kListTrades) grid->FillTodayTrades(&frame_.m_todayTrades);
    if (list == kListOrders) grid->FillTodayOrders(&frame_.m_todayOrders, cancellable_only ? 1 : 0);
    if (list == kListHistoryOrders) grid->FillHistoryOrders(frame_.m_historyOrders);
    // History trades and the statement are shown in the grid of the history orders, so their rows
    // go to that view.
    if (list == kListHistoryTrades) {
      if (CVexoBasicList* query = list_of(frame_, kListHistoryOrders)) query->FillHistoryTrades(frame_.m_historyTrades);
    }
    if (list == kListStatement) {
      if (CVexoBasicList* query = list_of(frame_, kListHistoryOrders)) query->FillStatement(frame_.m_statement);
    }
  }
  void HandOrdersToTradeView() override {
    if (CVexoBasicList* grid = list_of(frame_, kListTrades)) grid->SetTodayOrders(&frame_.m_todayOrders);
  }
  int32_t QueryListKind() override {
    CVexoBasicList* grid = list_of(frame_, kListHistoryOrders);
    // A grid whose kind is outside 5 to 7 counts as no query and gives the same 0 as a missing
    // grid.
    return grid != nullptr && grid->m_nKind >= 5 && grid->m_nKind <= 7 ? grid->m_nKind : 0;
  }
  std::u16string BuyPriceText() override {
    return elements_.GetText(u"spin_order_section_area_buy_tabpage_buy_price");
  }
  bool SelectedOrder(tagOrderRecord& out) override {
    CVexoBasicList* grid = list_of(frame_, kListOrders);
    if (grid == nullptr) return false;
    const int64_t data = grid->GetSelectedItemData();
    if (data == 0) return false;
    // The item data is the address of a tagOrderRecord, which must still be alive here; the copy
    // frees the caller from later changes to the list.
    std::memcpy(&out, reinterpret_cast<const void*>(static_cast<intptr_t>(data)), sizeof out);
    return true;
  }
  void ResetQueryList(int32_t kind) override {
    if (CVexoBasicList* grid = list_of(frame_, kListHistoryOrders)) grid->ResetQueryColumns(kind);
  }
  void FillTodayOrderQuery(const std::vector<tagQueryOrderRecord>& rows) override {
    if (CVexoBasicList* grid = list_of(frame_, kListHistoryOrders)) grid->FillTodayOrderQuery(rows);
  }
  void FillTodayTradeQuery() override {
    CVexoBasicList* grid = list_of(frame_, kListHistoryOrders);
    if (grid == nullptr) return;
    grid->SetTodayOrders(&frame_.m_todayOrders);
    grid->FillTodayTradeQuery(frame_.m_todayTrades);
  }

 private:
  // elements_ is initialised from frame_, so frame_ has to stay declared first. The window handle
  // is taken once, at construction, so the frame's window must exist by then.
  CMainFrame& frame_;
  SkinElements elements_{frame_.GetSafeHwnd()};
};

class PanelParts : public FrameParts {
 public:
  explicit PanelParts(duWindowManager* style) : style_(style) {}

  FramePanels* Panels(CMainFrame& frame) override {
    // The first call binds the object to its frame; a later call with another frame would still
    // get the first one's.
    if (!panels_) panels_ = std::make_unique<PanelsOfFrame>(frame);
    return panels_.get();
  }
  OrderSectionElements* OrderElements(CMainFrame& frame) override {
    if (!order_elements_) order_elements_ = std::make_unique<SkinOrderSection>(frame.GetSafeHwnd());
    return order_elements_.get();
  }
  CWnd* CreateListView(CWnd* parent, UINT id, int32_t kind, HWND notify) override {
    auto* view = new CVexoBasicView;
    view->m_nKind = kind;
    view->m_hNotifyWnd = notify;
    const RECT empty{};
    if (!view->Create(nullptr, u"stockBasicViewWnd", WS_CHILD | WS_VISIBLE, empty, parent, id)) {
      delete view;
      write_log(u"main frame: the list view of kind %d was not made", kind);
      return nullptr;
    }
    return view;
  }
  HWND CreateDetailPanel(HWND parent, UINT id) override {
    return detail_panel_factory != nullptr ? detail_panel_factory(parent, id) : nullptr;
  }
  INT_PTR RunDialog(FrameDialog dialog, HWND owner) override {
    CWnd* parent = CWnd::FromHandle(owner);
    // The first four boxes live on the stack for one run; the lock dialog is kept in lock_ so that
    // LockDialogWindow can reach its window.
    switch (dialog) {
      case FrameDialog::kClose: {
        CDlgClose box(style_, parent);
        return box.DoModal();
      }
      case FrameDialog::kChangePwd: {
        CDlgChangePwd box(style_, parent);
        return box.DoModal();
      }
      case FrameDialog::kLockSet: {
        CDlgLockSet box(style_, parent);
        return box.DoModal();
      }
      case FrameDialog::kAboutUs: {
        CDlgAboutUs box(style_, parent);
        return box.DoModal();
      }
      case FrameDialog::kMainfrmLock:
        // One lock dialog for the frame's life.
        if (!lock_) lock_ = std::make_unique<CDlgMainfrmLock>(style_, parent);
        return lock_->DoModal();
    }
    return IDCANCEL;
  }
  HWND LockDialogWindow() override { return lock_ ? lock_->GetSafeHwnd() : nullptr; }
  void ShowKeynav(HWND edit_owner, const std::u16string&) override {
    // Owner and target are set before ShowMatches, which works on the target edit's text; the text
    // argument is not used.
    keynav_.SetOwner(edit_owner);
    keynav_.SetTargetPlugin(GetPluginByName(edit_owner, u"edit_self_choose_stock"));
    keynav_.ShowMatches();
  }
  void EndKeynav() override { keynav_.SetExitFlag(1); }
  bool PickDate(HWND owner, POINT at, int32_t& date) override {
    CCalendarPopupWnd calendar;
    calendar.SetOwner(owner);
    calendar.SetPopupPos(at.x, at.y);
    calendar.Popup();
    // A year of 0 means no day was picked, and date keeps its old value. 15 June 2015 becomes
    // 20150000 + 600 + 15 = 20150615.
    if (calendar.m_year == 0) return false;
    date = calendar.m_year * 10000 + calendar.m_month * 100 + calendar.m_day;
    return true;
  }

 private:
  duWindowManager* style_;
  std::unique_ptr<PanelsOfFrame> panels_;
  std::unique_ptr<SkinOrderSection> order_elements_;
  std::unique_ptr<CDlgMainfrmLock> lock_;
  CDlgKeynav keynav_;
};

}  // namespace

std::unique_ptr<FrameParts> MakeFrameParts(duWindowManager* style) { return std::make_unique<PanelParts>(style); }

// Takes effect at the next CreateDetailPanel; panels already made stay as they are.
void SetDetailPanelFactory(HWND (*factory)(HWND parent, UINT id)) { detail_panel_factory = factory; }
