// The main frame's skin event table and the handlers of its rows: system buttons and menu, the
// left radios, the date buttons, the show-type button, the order section, the order list's
// buttons, the hidden order-test buttons, the query and the search box.
#include <cstdlib>
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/record_io.h"
#include "terminal/shell/frame_parts.h"
#include "terminal/shell/frame_state.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/prompt.h"
#include "terminal/shell/trader_app.h"
#include "ui/guibase/controls/du_check_box.h"
#include "ui/guibase/controls/du_combo_box.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

// Routes skin events to frame handlers: OnSkinEvent passes the plugin's name and the event to
// route_skin_event together with the entry table, and the chosen handler acts on the frame or
// hands on to a frame method. The query page keeps its input in its own elements, so OnBtnQuery
// reads the type box and both date buttons back as text when pressed. The left radios share
// m_orderSide, and the search handlers share m_searchText and a hint text that counts as an empty
// box.
constexpr char16_t kSearchBox[] = u"edit_self_choose_stock";
// Compared as plain text by the three search handlers, so a box that shows exactly this string is
// treated as holding no input.
constexpr char16_t kSearchHint[] = u"代码/名称/简称";
// The box's text, not a selection index, decides the query: OnQueryTypeChanged and OnBtnQuery
// compare it with literals, so a renamed choice must be changed in both.
constexpr char16_t kQueryType[] = u"combobox_mainframe_search_type_text";
// The order matters: OnBtnQuery sends entry 0 as the start of the range and entry 1 as its end.
constexpr const char16_t* kDateButtons[] = {u"button_mainframe_search_ftime", u"button_mainframe_search_ttime"};

// YYYYMMDD of a date button's text "YYYY-MM-DD" (the first 15 characters without "-"); 0 when
// it holds no number.
int32_t date_of(const std::u16string& text) {
  std::string digits;
  // Everything but ASCII digits is skipped, so "2024-03-15" becomes "20240315" and then the number
  // 20240315. The cut at 15 characters also works on a shorter or empty text.
  for (char16_t c : text.substr(0, 15)) {
    if (c >= u'0' && c <= u'9') digits.push_back(static_cast<char>(c));
  }
  return digits.empty() ? 0 : static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
}

}  // namespace

// A row is keyed by element name and event together, which is why each spin appears under both
// DUM_EDITCHANGE and DUM_SPINCHANGE and the search box under three events. Names with a trailing *
// depend on MatchString, which OnSkinEvent supplies for the comparison. The null row closes the
// table, so new rows go above it.
const tagSkinEventEntry<CMainFrame> CMainFrame::_skinEventEntries[] = {
    {u"btn_mainframe_sysbtns_close", DUM_BTNCLICK, &CMainFrame::OnBtnClose},
    {u"chk_mainframe_sysbtns_max_restore", DUM_CKCLICK, &CMainFrame::OnChkMaxRestore},
    {u"btn_mainframe_sysbtns_min", DUM_BTNCLICK, &CMainFrame::OnBtnMin},
    {u"btn_mainframe_sysbtns_menu", DUM_BTNCLICK, &CMainFrame::OnBtnMenu},
    {u"top_popup_menu_item_change_pwd", DUM_MENUCLICK, &CMainFrame::OnMenuChangePwd},
    {u"top_popup_menu_item_lock_set", DUM_MENUCLICK, &CMainFrame::OnMenuLockSet},
    {u"top_popup_menu_item_lock_mainfrm", DUM_MENUCLICK, &CMainFrame::OnMenuLock},
    {u"top_popup_menu_item_about_us", DUM_MENUCLICK, &CMainFrame::OnMenuAboutUs},
    {u"radio_mainframe_left_buy", DUM_RADIOCLICK, &CMainFrame::OnRadioBuy},
    {u"radio_mainframe_left_sell", DUM_RADIOCLICK, &CMainFrame::OnRadioSell},
    {u"radio_mainframe_left_search", DUM_RADIOCLICK, &CMainFrame::OnRadioSearch},
    {u"button_mainframe_search_ftime", DUM_BTNCLICK, &CMainFrame::OnBtnDate},
    {u"button_mainframe_search_ttime", DUM_BTNCLICK, &CMainFrame::OnBtnDate},
    {u"button_hq_chart_show_type", DUM_BTNCLICK, &CMainFrame::OnBtnShowType},
    {u"btn_order_section_area_sell_info_sell_*", DUM_BTNCLICK, &CMainFrame::OnPriceClick},
    {u"btn_order_section_area_buy_info_buy_*", DUM_BTNCLICK, &CMainFrame::OnPriceClick},
    {u"static_order_section_area_limit_up_num", DUM_BTNCLICK, &CMainFrame::OnPriceClick},
    {u"static_order_section_area_newest_info_num", DUM_BTNCLICK, &CMainFrame::OnPriceClick},
    {u"static_order_section_area_limit_down_num", DUM_BTNCLICK, &CMainFrame::OnPriceClick},
    {u"static_order_section_area_sell_info_sell_num_*", DUM_BTNCLICK, &CMainFrame::OnVolumeClick},
    {u"static_order_section_area_buy_info_buy_num_*", DUM_BTNCLICK, &CMainFrame::OnVolumeClick},
    {u"radio_position_cursel_list", DUM_RADIOCLICK, &CMainFrame::OnListRadio},
    {u"radio_position_order_list", DUM_RADIOCLICK, &CMainFrame::OnListRadio},
    {u"radio_position_entrust_list", DUM_RADIOCLICK, &CMainFrame::OnListRadio},
    {u"edit_order_section_area_buy_tabpage_stock_num", DUM_EDITCHANGE, &CMainFrame::OnCodeEdit},
    {u"edit_order_section_area_sell_tabpage_stock_num", DUM_EDITCHANGE, &CMainFrame::OnCodeEdit},
    {u"spin_order_section_area_buy_tabpage_buy_price", DUM_EDITCHANGE, &CMainFrame::OnPriceChange},
    {u"spin_order_section_area_sell_tabpage_sell_price", DUM_EDITCHANGE, &CMainFrame::OnPriceChange},
    {u"spin_order_section_area_buy_tabpage_buy_num", DUM_EDITCHANGE, &CMainFrame::OnNumChange},
    {u"spin_order_section_area_sell_tabpage_sell_num", DUM_EDITCHANGE, &CMainFrame::OnNumChange},
    {u"spin_order_section_area_buy_tabpage_buy_price", DUM_SPINCHANGE, &CMainFrame::OnSpinStep},
    {u"spin_order_section_area_sell_tabpage_sell_price", DUM_SPINCHANGE, &CMainFrame::OnSpinStep},
    {u"spin_order_section_area_buy_tabpage_buy_num", DUM_SPINCHANGE, &CMainFrame::OnSpinStep},
    {u"spin_order_section_area_sell_tabpage_sell_num", DUM_SPINCHANGE, &CMainFrame::OnSpinStep},
    {u"btn_order_section_area_buy_tabpage_reset", DUM_BTNCLICK, &CMainFrame::OnBuyReset},
    {u"btn_order_section_area_buy_tabpage_buy", DUM_BTNCLICK, &CMainFrame::OnBuy},
    {u"btn_order_section_area_sell_tabpage_reset", DUM_BTNCLICK, &CMainFrame::OnSellReset},
    {u"btn_order_section_area_sell_tabpage_sell", DUM_BTNCLICK, &CMainFrame::OnSell},
    {u"static_order_section_area_buy_tabpage_available_buy_num", DUM_BTNCLICK, &CMainFrame::OnAvailableBuy},
    {u"static_order_section_area_sell_tabpage_available_sell_num", DUM_BTNCLICK, &CMainFrame::OnAvailableSell},
    {u"btn_mainframe_right_listctrl_refresh", DUM_BTNCLICK, &CMainFrame::OnRefresh},
    {u"chk_mainframe_right_listctrl_all_order", DUM_CKCLICK, &CMainFrame::OnChkAllOrder},
    {u"btn_mainframe_right_listctrl_all_order_del", DUM_BTNCLICK, &CMainFrame::OnCancelSelected},
    {u"btn_mainframe_right_listctrl_all_order_del_all", DUM_BTNCLICK, &CMainFrame::OnCancelAll},
    {u"btn_mainframe_right_listctrl_test_start", DUM_BTNCLICK, &CMainFrame::OnTestStart},
    {u"btn_mainframe_right_listctrl_test_stop", DUM_BTNCLICK, &CMainFrame::OnTestStop},
    {u"combobox_mainframe_search_type_text", DUM_COMBOSELCHANGE, &CMainFrame::OnQueryTypeChanged},
    {u"btn_mainframe_right_listctrl_all_order_search", DUM_BTNCLICK, &CMainFrame::OnBtnQuery},
    {u"edit_self_choose_stock", DUM_EDITCHANGE, &CMainFrame::OnSearchTextChanged},
    {u"edit_self_choose_stock", DUM_MOUSELDOWN, &CMainFrame::OnSearchMouseDown},
    {u"edit_self_choose_stock", DUM_KILLFOCUS, &CMainFrame::OnSearchKillFocus},
    {nullptr, 0, nullptr},
};

int CMainFrame::OnSkinEvent(duPlugin* plugin, const duNotifyInfo* info) {
  // The table is searched by name, so a plugin without one has nothing to match and is left
  // unhandled with 0.
  if (plugin == nullptr || plugin->GetName() == nullptr) return 0;
  return route_skin_event(this, _skinEventEntries, plugin, plugin->GetName(), info, MatchString);
}

// --- System buttons and menu ---------------------------------------------------------------------

int CMainFrame::OnBtnClose(duPlugin*, intptr_t, intptr_t) {
  // Without m_parts there is no dialog to confirm the close, and the frame stays open just as it
  // does for an answer other than IDOK.
  if (!m_parts || m_parts->RunDialog(FrameDialog::kClose, m_hWnd) != IDOK) return 0;
  // Read only after the dialog has returned IDOK: nonzero hides the frame in the tray, zero closes
  // it. WM_CLOSE is posted rather than sent, so this handler returns to the skin code before the
  // close is processed.
  if (_closeChoice != 0) {
    MinimizeToTray();
  } else {
    ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  }
  return 0;
}

int CMainFrame::OnChkMaxRestore(duPlugin*, intptr_t checked, intptr_t) {
  ShowWindow(checked != 0 ? SW_MAXIMIZE : SW_RESTORE);
  return 0;
}

int CMainFrame::OnBtnMin(duPlugin*, intptr_t, intptr_t) {
  ShowWindow(SW_MINIMIZE);
  return 0;
}

int CMainFrame::OnBtnMenu(duPlugin* plugin, intptr_t, intptr_t) {
  RECT rect{};
  if (plugin == nullptr || !Plugin_GetRect(plugin, &rect)) return 0;
  // The button's rectangle is taken as client coordinates of the frame. A button with left 900 and
  // bottom 30 gives (860, 32), which ClientToScreen then turns into the screen position the popup
  // menu is opened at.
  POINT at{rect.left - 40, rect.bottom + 2};
  ClientToScreen(m_hWnd, &at);
  Plugin_TrackPopupMenu(m_hWnd, m_style, u"top_popup_menu_wnd", u"top_popup_menu", at.x, at.y, 0);
  return 0;
}

int CMainFrame::OnMenuChangePwd(duPlugin*, intptr_t, intptr_t) {
  if (m_parts) m_parts->RunDialog(FrameDialog::kChangePwd, m_hWnd);
  return 0;
}

int CMainFrame::OnMenuLockSet(duPlugin*, intptr_t, intptr_t) {
  if (m_parts) m_parts->RunDialog(FrameDialog::kLockSet, m_hWnd);
  return 0;
}

int CMainFrame::OnMenuLock(duPlugin*, intptr_t, intptr_t) {
  LockMainframe();
  return 0;
}

int CMainFrame::OnMenuAboutUs(duPlugin*, intptr_t, intptr_t) {
  if (m_parts) m_parts->RunDialog(FrameDialog::kAboutUs, m_hWnd);
  return 0;
}

// --- Left radios ---------------------------------------------------------------------------------

void CMainFrame::ShowOrderSide(int32_t side) {
  // Side 0 is buy, 1 is sell and 2, set by OnRadioSearch, is the query page. The section pages
  // count from 1, hence side + 1 below.
  m_orderSide = side;
  ShowElement(u"layout_mainframe_order_section_area_buy_tabpage", side == 0);
  ShowElement(u"layout_mainframe_order_section_area_sell_tabpage", side == 1);
  if (side == 1) ClearOrderSection(true);
  SetOrderSectionPage(side + 1);
  RedrawElement(u"layout_mainframe_order_section_area_buy_tabpage");
  RedrawElement(u"layout_mainframe_order_section_area_sell_tabpage");
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // Changing pages leaves the window size alone, so Windows sends no WM_SIZE. The size handler is
  // called by hand with the current client size to lay out the page just shown.
  OnSize(SIZE_RESTORED, client.right, client.bottom);
}

int CMainFrame::OnRadioBuy(duPlugin*, intptr_t clicked, intptr_t) {
  // Only a clicked value of 1 switches the page; other values the radio reports are ignored, here
  // and in the other radio handlers.
  if (clicked == 1) ShowOrderSide(0);
  return 0;
}

int CMainFrame::OnRadioSell(duPlugin*, intptr_t clicked, intptr_t) {
  if (clicked == 1) ShowOrderSide(1);
  return 0;
}

int CMainFrame::OnRadioSearch(duPlugin*, intptr_t clicked, intptr_t) {
  if (clicked != 1) return 0;
  ShowElement(u"layout_right_view_market_chart", true);
  // The query page belongs to neither order side; page 3 continues the side + 1 numbering of
  // ShowOrderSide.
  m_orderSide = 2;
  SetOrderSectionPage(3);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  return 0;
}

// --- Query page ----------------------------------------------------------------------------------

int CMainFrame::OnBtnDate(duPlugin* plugin, intptr_t, intptr_t) {
  RECT rect{};
  if (!m_parts || plugin == nullptr || !Plugin_GetRect(plugin, &rect)) return 0;
  // The picker is placed at the button's lower left corner, converted to screen coordinates.
  POINT at{rect.left, rect.bottom};
  ClientToScreen(m_hWnd, &at);
  int32_t date = 0;
  // When no date is picked the button keeps its text.
  if (!m_parts->PickDate(m_hWnd, at, date)) return 0;
  // The picked date is a number in YYYYMMDD form: 20240315 splits into 2024, 202403 % 100 = 3 and
  // 15, giving "2024-03-15". date_of reads this same form back for the query.
  const std::u16string text = vexo::format(u"%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
  const std::u16string shown = plugin->GetText() != nullptr ? plugin->GetText() : u"";
  if (shown == text) return 0;
  plugin->SetText(text.c_str());
  Plugin_Redraw(plugin, 1);
  return 0;
}

int CMainFrame::OnQueryTypeChanged(duPlugin*, intptr_t, intptr_t) {
  if (m_pQueryView == nullptr) return -1;
  const std::u16string type = ElementTextOf(kQueryType);
  const bool today = type == u"今日成交" || type == u"今日委托";
  // "Today" is the last trade date of market 0, not the PC's clock. Without _dataQuote the date is
  // 0 and the buttons show "0000-00-00", which date_of turns back into 0.
  const uint32_t date = _dataQuote != nullptr ? _dataQuote->GetLastTradeDate(0) : 0;
  for (const char16_t* name : kDateButtons) {
    duPlugin* button = Element(name);
    if (button == nullptr) continue;
    if (today) {
      button->SetText(vexo::format(u"%04d-%02d-%02d", static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                                   static_cast<int>(date % 100)).c_str());
    }
    // For today's queries both dates are fixed and the buttons locked. Any other type unlocks them
    // and keeps the text they last showed as the starting range.
    button->SetDisable(today ? 1 : 0);
    Plugin_Redraw(button, 1);
  }
  return 0;
}

std::vector<tagQueryOrderRecord> CMainFrame::TodayOrderQueryRows() const {
  std::vector<tagQueryOrderRecord> rows;
  // One date serves all rows, since the time text supplies only the time of day.
  const int32_t date = _dataQuote != nullptr ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(0)) : 0;
  for (const tagOrderRecord& order : m_todayOrders) {
    tagQueryOrderRecord row{};
    // Despite its name, unused0 carries the account id in these rows. The length is that of the
    // source, so unused0 must be at least as large as account_id.
    std::memcpy(row.unused0, m_accountInfo.account_id, sizeof m_accountInfo.account_id);
    row.date = date;
    std::string digits;
    for (char c : vexo::text_field(order.time_text)) {
      if (c != ':') digits.push_back(c);
    }
    // With the colons dropped, "09:30:05" becomes "093005" and then 93005. The explicit base 10
    // keeps the leading zero from being read as an octal prefix; an empty time gives 0.
    row.time = digits.empty() ? 0 : static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
    row.market = order.market;
    // The length is that of the target field, so order.code must hold at least as many bytes.
    std::memcpy(row.code, order.code, sizeof row.code);
    row.side = order.side;
    row.quantity = order.quantity;
    row.price = order.price;
    row.filled = order.filled;
    row.average_price = order.average_price;
    row.status = order.status;
    rows.push_back(row);
  }
  return rows;
}

int CMainFrame::OnBtnQuery(duPlugin*, intptr_t, intptr_t) {
  if (m_pQueryView == nullptr) return -1;
  const std::u16string type = ElementTextOf(kQueryType);
  // Two numberings run side by side: query_kind selects the list layout on screen, request_kind is
  // what goes to the server. The three history queries pair them as 5 with 0, 6 with 1 and 7 with
  // 2.
  int32_t request_kind = -1;
  int32_t query_kind = 0;
  // Today's orders are built from the records the frame already holds, so this branch and the one
  // for today's trades return without sending a kCmdQuery request.
  if (type == u"今日委托") {
    if (panels_ != nullptr) {
      panels_->ResetQueryList(3);
      panels_->FillTodayOrderQuery(TodayOrderQueryRows());
    }
    return 0;
  }
  if (type == u"今日成交") {
    if (panels_ != nullptr) {
      panels_->ResetQueryList(4);
      panels_->FillTodayTradeQuery();
    }
    return 0;
  }
  if (type == u"历史委托") {
    query_kind = 5;
    request_kind = 0;
  } else if (type == u"对账单") {
    query_kind = 7;
    request_kind = 2;
  } else if (type == u"历史成交") {
    query_kind = 6;
    request_kind = 1;
  } else {
    // An unknown type leaves before the list is reset, so what is on screen stays and nothing is
    // sent.
    return 0;
  }
  // The list is reset before the request goes out, because the answer comes back later as a window
  // message through OnSocketAnswer and should find the list already in its new form.
  if (panels_ != nullptr) panels_->ResetQueryList(query_kind);
  // The request is packed without gaps: 13 bytes of account id, then the kind at 13, the start
  // date at 17 and the end date at 21, together 13 + 3 * 4 = 25. The integers fall on odd offsets,
  // so they are copied with memcpy rather than written through a pointer.
  uint8_t body[25] = {};
  std::memcpy(body, m_accountInfo.account_id, 13);
  const int32_t from = date_of(ElementTextOf(kDateButtons[0]));
  const int32_t to = date_of(ElementTextOf(kDateButtons[1]));
  std::memcpy(body + 13, &request_kind, 4);
  std::memcpy(body + 17, &from, 4);
  std::memcpy(body + 21, &to, 4);
  Request(kCmdQuery, body, sizeof body);
  return 0;
}

// --- Chart and lists -----------------------------------------------------------------------------

int CMainFrame::OnBtnShowType(duPlugin*, intptr_t, intptr_t) {
  const int32_t type = ChartShowType();
  // Each click moves on in the cycle 1, 3, 2 and back to 1; a value outside it also leads to 2.
  SetChartShowType(type == 1 ? 3 : type == 2 ? 1 : 2);
  return 0;
}

int CMainFrame::OnListRadio(duPlugin* plugin, intptr_t clicked, intptr_t) {
  if (clicked != 1 || plugin == nullptr || plugin->GetText() == nullptr) return 0;
  // All three list radios share this handler and are told apart by their caption, so changing a
  // caption in the skin means changing it here. An unknown caption switches no list but still
  // refreshes the layout.
  const std::u16string text = plugin->GetText();
  if (text == u"持仓") {
    ShowListView(kListPositions);
  } else if (text == u"成交") {
    ShowListView(kListTrades);
  } else if (text == u"委托") {
    ShowListView(kListOrders);
  }
  // Laid out first, so that the redraw paints the list at its new place.
  RelayoutElement(u"layout_position_list_control");
  RedrawElement(u"layout_position_list_control");
  return 0;
}

// --- Order section -------------------------------------------------------------------------------

int CMainFrame::OnPriceClick(duPlugin* plugin, intptr_t, intptr_t) {
  // The name is passed on because many elements share this handler: it alone tells which price
  // level or limit was clicked. OnVolumeClick does the same for the volumes.
  if (plugin != nullptr && plugin->GetName() != nullptr) OnQuotePriceClick(plugin->GetName());
  return 0;
}

int CMainFrame::OnVolumeClick(duPlugin* plugin, intptr_t, intptr_t) {
  if (plugin != nullptr && plugin->GetName() != nullptr) OnQuoteVolumeClick(plugin->GetName());
  return 0;
}

// The buy and the sell field both end here, and the plugin is not passed on, so OnOrderCodeChanged
// has to find the side from the frame's own state. The same holds for the price and number changes
// below.
int CMainFrame::OnCodeEdit(duPlugin*, intptr_t, intptr_t) {
  OnOrderCodeChanged();
  return 0;
}

int CMainFrame::OnPriceChange(duPlugin*, intptr_t, intptr_t) {
  OnOrderPriceChanged();
  return 0;
}

int CMainFrame::OnNumChange(duPlugin*, intptr_t, intptr_t) {
  OnOrderNumChanged();
  return 0;
}

// A spin's step button rewrites the spin's text, and the text change it reports first (the
// DUM_EDITCHANGE rows of the same spins) brings the amount and the available number up to date:
// the step itself adds nothing.
int CMainFrame::OnSpinStep(duPlugin*, intptr_t, intptr_t) { return 0; }

// From here to OnCancelAll the handlers only fit frame methods without arguments to the signature
// the table needs.
int CMainFrame::OnBuyReset(duPlugin*, intptr_t, intptr_t) {
  OnBtnBuyReset();
  return 0;
}

int CMainFrame::OnBuy(duPlugin*, intptr_t, intptr_t) {
  OnBtnBuy();
  return 0;
}

int CMainFrame::OnSellReset(duPlugin*, intptr_t, intptr_t) {
  OnBtnSellReset();
  return 0;
}

int CMainFrame::OnSell(duPlugin*, intptr_t, intptr_t) {
  OnBtnSell();
  return 0;
}

int CMainFrame::OnAvailableBuy(duPlugin*, intptr_t, intptr_t) {
  OnAvailableBuyClick();
  return 0;
}

int CMainFrame::OnAvailableSell(duPlugin*, intptr_t, intptr_t) {
  OnAvailableSellClick();
  return 0;
}

int CMainFrame::OnRefresh(duPlugin*, intptr_t, intptr_t) {
  OnBtnRefresh();
  return 0;
}

// The new check state is not handed on, so OnAllOrderChanged has to get it for itself.
int CMainFrame::OnChkAllOrder(duPlugin*, intptr_t, intptr_t) {
  OnAllOrderChanged();
  return 0;
}

int CMainFrame::OnCancelSelected(duPlugin*, intptr_t, intptr_t) {
  OnBtnCancelSelected();
  return 0;
}

int CMainFrame::OnCancelAll(duPlugin*, intptr_t, intptr_t) {
  OnBtnCancelAll();
  return 0;
}

// --- Order-test buttons --------------------------------------------------------------------------

int CMainFrame::OnTestStart(duPlugin*, intptr_t, intptr_t) {
  // A second start while a test is running is ignored without a message.
  if (m_testRunning != 0) return 0;
  std::u16string error;
  // StartOrderTest reports failure by returning false and leaves the reason in error, which is
  // shown to the user.
  if (!StartOrderTest(error)) ShowPrompt(m_hWnd, error);
  return 0;
}

int CMainFrame::OnTestStop(duPlugin*, intptr_t, intptr_t) {
  // Called without looking at m_testRunning, so StopOrderTest must cope with no test running.
  StopOrderTest();
  return 0;
}

// --- Search box ----------------------------------------------------------------------------------

int CMainFrame::OnSearchTextChanged(duPlugin* plugin, intptr_t, intptr_t) {
  const std::u16string text = ElementTextOf(kSearchBox);
  // The hint is excluded so that putting it back in OnSearchKillFocus never counts as a search
  // text.
  if (!text.empty() && text != kSearchHint) {
    if (text != m_searchText) {
      // Stored before the key navigator is shown, so a further change event with the same text
      // finds it equal and does not show it again.
      m_searchText = text;
      if (m_parts) m_parts->ShowKeynav(m_hWnd, text);
    }
  } else {
    if (m_parts) m_parts->EndKeynav();
    // Forgetting the last text lets the same input start a new search: after "600" is deleted,
    // typing "600" again differs from the empty string and shows the navigator.
    m_searchText.clear();
  }
  if (plugin != nullptr) Plugin_Redraw(plugin, 1);
  return 0;
}

int CMainFrame::OnSearchMouseDown(duPlugin* plugin, intptr_t, intptr_t) {
  // Only the hint is removed; text the user typed survives a click into the box.
  if (ElementTextOf(kSearchBox) == kSearchHint) ElementText(kSearchBox, u"");
  if (plugin != nullptr) Plugin_Redraw(plugin, 1);
  return 0;
}

int CMainFrame::OnSearchKillFocus(duPlugin* plugin, intptr_t, intptr_t) {
  // The hint returns only to a box that is completely empty; a lone space counts as text and
  // stays.
  if (ElementTextOf(kSearchBox).empty()) ElementText(kSearchBox, kSearchHint);
  if (plugin != nullptr) Plugin_Redraw(plugin, 1);
  return 0;
}
