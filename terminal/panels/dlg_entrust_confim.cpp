/*
 * Presents an order for confirmation and reports the user's decision as the dialog's result. The
 * caller's field values are copied into the skin elements once, during creation, so later changes
 * to the fields do not show. The template's own wording serves any mode other than a sell; for a
 * sell, OnCreate replaces labels, icon and styles afterwards.
 */
#include "terminal/panels/dlg_entrust_confim.h"

#include "platform/user/input.h"
#include "ui/guibase/controls/du_button.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

// Applied to the listed statics in sell mode only.
constexpr char16_t kSellStyle[] = u"mainframe_blue_default_left_text_style";

// The labels, their texts and the question: the statics a sell shows in blue.
constexpr const char16_t* kStatics[] = {
    u"static_entrust_confim_dlg_account",      u"static_entrust_confim_dlg_symbol",
    u"static_entrust_confim_dlg_price",        u"static_entrust_confim_dlg_amount",
    u"static_entrust_confim_dlg_money",        u"static_entrust_confim_dlg_account_text",
    u"static_entrust_confim_dlg_symbol_text",  u"static_entrust_confim_dlg_price_text",
    u"static_entrust_confim_dlg_amount_text",  u"static_entrust_confim_dlg_money_text",
    u"static_entrust_confim_dlg_remind",
};

}  // namespace

const tagSkinEventEntry<CDlgEntrustConfim> CDlgEntrustConfim::_skinEventEntries[] = {
    {u"btn_entrust_confim_dlg_close", DUM_BTNCLICK, &CDlgEntrustConfim::OnSkinCancel},
    {u"btn_entrust_confim_dlg_cancle", DUM_BTNCLICK, &CDlgEntrustConfim::OnSkinCancel},
    {u"btn_entrust_confim_dlg_OK", DUM_BTNCLICK, &CDlgEntrustConfim::OnSkinOK},
    {nullptr, 0, nullptr},
};

CDlgEntrustConfim::CDlgEntrustConfim(duWindowManager* style, CWnd* parent)
    : CSkinDialog(kTemplateId, u"entrust_confim_dlg", style, parent) {}

int CDlgEntrustConfim::RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) {
  return route_skin_event(this, _skinEventEntries, plugin, name, info, MatchString);
}

int CDlgEntrustConfim::OnCreate(CREATESTRUCTW* cs) {
  // The base class creates the window first; the element texts below can only be set once it has
  // succeeded.
  if (CSkinDialog::OnCreate(cs) == -1) return -1;
  SetElementText(u"static_entrust_confim_dlg_account_text", m_account);
  SetElementText(u"static_entrust_confim_dlg_symbol_text", m_code);
  SetElementText(u"static_entrust_confim_dlg_price_text", m_price);
  SetElementText(u"static_entrust_confim_dlg_amount_text", m_quantity);
  SetElementText(u"static_entrust_confim_dlg_money_text", m_money);
  // Only the value 1 counts as a sell; for other values the labels, question and icon stay as the
  // skin defines them.
  if (m_sellMode != 1) return 0;
  // A missing element, or one that is not a button, is skipped, and the sell texts are still set.
  if (auto* icon = dynamic_cast<duButton*>(Element(u"btn_entrust_confim_dl_icon"))) {
    icon->SetIcon(u"entrust_config_sell");
    Plugin_Redraw(icon, 1);
  }
  SetElementText(u"static_entrust_confim_dlg_price", u"卖出价格：");
  SetElementText(u"static_entrust_confim_dlg_amount", u"卖出数量：");
  SetElementText(u"static_entrust_confim_dlg_remind", u"您是否确认以上卖出委托？");
  for (const char16_t* name : kStatics) {
    // Names the skin does not define are passed over, so one absent static does not stop the rest
    // from turning blue.
    if (duPlugin* plugin = Element(name)) {
      plugin->SetStyle(kSellStyle);
      Plugin_Redraw(plugin, 1);
    }
  }
  return 0;
}

void CDlgEntrustConfim::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // The close is posted, not sent, so this key finishes its handling before the dialog goes away.
  if (key == VK_ESCAPE) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  CSkinDialog::OnKeyDown(key, repeat, flags);
}
