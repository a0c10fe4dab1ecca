// The main frame's window on eskin, headless: creation, layout by show type and page, the
// message filter, the caption band, the skin event table, the frame's messages, the lock, the
// tray exit and the showtype written on destroy.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/shell/tray.h"
#include "shared/messages.h"
#include "terminal/shell/server_list.h"
#include "terminal/shell/tests/window_fixture.h"
#include "testing/wait_until.h"
#include "ui/guibase/controls/du_check_box.h"
#include "ui/guibase/core/du_hwnd_obj.h"

namespace window_test {
namespace {

// The 8-bit codes of a subscription body (count, then 31-byte items), in order.
std::vector<std::string> subscribed_codes(const std::string& body) {
  std::vector<std::string> codes;
  // Items start behind the 4-byte count, and the bound admits only whole ones, so a cut tail is
  // dropped. A body of 66 bytes gives items at 4 and 35; the next would end at 97 and the loop
  // stops.
  for (size_t at = 4; at + sizeof(tagSubscribeItem) <= body.size(); at += sizeof(tagSubscribeItem)) {
    // Copied out because the items lie 31 bytes apart in a byte string, so their addresses are not
    // aligned for a direct read.
    tagSubscribeItem item;
    std::memcpy(&item, body.data() + at, sizeof item);
    codes.emplace_back(vexo::text_field(item.code));
  }
  return codes;
}

// Checks two kinds of output: the three requests found in sent at once, and the subscriptions that
// reach pump_sends later and have to be waited for.
TEST_F(WindowTest, CreationSendsTheAccountRequestsAndSubscribesTheIndicesThenTheOrderReturns) {
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0].command, 0x10000051u);
  EXPECT_EQ(sent[1].command, 0x10000054u);
  EXPECT_EQ(sent[2].command, 0x10000052u);
  // Two text fields of 13 bytes each, padded with NUL: the account at 0 and the user at 13.
  // Command 0x10000054 carries the first field alone, so its body is 13 bytes.
  std::string account(26, '\0');
  std::memcpy(account.data(), "AG01", 4);
  std::memcpy(account.data() + 13, "test", 4);
  EXPECT_EQ(sent[0].body, account);
  EXPECT_EQ(sent[2].body, account);
  EXPECT_EQ(sent[1].body, std::string("AG01") + std::string(9, '\0'));

  // The pumps send what the frame queued: the ticks of 399300, then of 000001, and the order
  // returns of the user (4 + 26 bytes).
  std::vector<std::string> codes;
  std::string order_body;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    // pump_sends is shared with the pumps, so each poll reads it under their lock. The results go
    // into locals, which the checks after the wait can use without it.
    std::lock_guard<std::mutex> lock(pump_lock);
    // The predicate rescans pump_sends from its start at each poll; without the clear, codes found
    // earlier would be added again and the exact comparison below would fail.
    codes.clear();
    for (const Sent& s : pump_sends) {
      if (s.command == 0x10000063) order_body = s.body;
      if (s.command != 0x20002) continue;
      for (const std::string& code : subscribed_codes(s.body)) codes.push_back(code);
    }
    // Waits for both parts because their arrival order is not fixed here. Two codes end the wait,
    // but the comparison after it also rejects a third or a changed order.
    return codes.size() >= 2 && !order_body.empty();
  }));
  EXPECT_EQ(codes, (std::vector<std::string>{"399300", "000001"}));
  // The count's 4 bytes and exactly one item: a second order subscription would make the body
  // longer.
  ASSERT_EQ(order_body.size(), 4 + sizeof(tagSubscribeOrderItem));
  tagSubscribeOrderItem order{};
  std::memcpy(&order, order_body.data() + 4, sizeof order);
  EXPECT_EQ(std::string(vexo::text_field(order.key)), "test");

  EXPECT_EQ(text(u"btn_mainframe_status_bar_text"), "欢迎登陆Solvik操盘·交易终端！");
  EXPECT_EQ(text(u"edit_self_choose_stock"), "代码/名称/简称");
  EXPECT_FALSE(visible(u"static_login_register"));
  EXPECT_EQ(text(u"combobox_mainframe_search_type_text"), "今日委托");
  ASSERT_NE(frame->HQView(), nullptr);
  EXPECT_EQ(control_id(frame->HQView()->GetSafeHwnd()), 4);
  EXPECT_EQ(parts_->views.size(), 4u);
}

// Where each show type puts the chart area, the order section and the list area.
TEST_F(WindowTest, ShowTypesPlaceTheRightSideAsTheTableSays) {
  // Measured once, as switching the show type rearranges the inside of the frame and the test
  // never resizes it.
  RECT client{};
  ::GetClientRect(hwnd, &client);
  struct Case {
    int32_t type;
    bool chart_shown;
    int chart_bottom_gap;  // client bottom - chart bottom; -1 when hidden
    int list_left_offset;  // list area left - order section left
  };
  // Type 3 has to stay last: the height check after the loop relies on the layout this final case
  // leaves.
  const Case cases[] = {{2, true, 299, 463}, {1, true, 49, 463}, {3, false, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    frame->SetChartShowType(c.type);
    EXPECT_EQ(frame->ChartShowType(), c.type);
    EXPECT_EQ(visible(u"layout_right_view_market_chart"), c.chart_shown);
    EXPECT_EQ(IsWindowVisible(frame->HQView()->GetSafeHwnd()) != 0, c.chart_shown);
    const RECT section = rect(u"layout_mainframe_order_section_area");
    const RECT list = rect(u"layout_mainframe_order_section_area_list_info");
    if (c.chart_shown) {
      const RECT chart = rect(u"layout_right_view_market_chart");
      EXPECT_EQ(client.bottom - chart.bottom, c.chart_bottom_gap);
      // The order section starts exactly where the chart ends, so a change to the chart's height
      // moves the section with it.
      EXPECT_EQ(section.top, chart.bottom);
    } else {
      // Without the chart the section moves up to 82, the top the chart has on page 1, and the
      // list begins 276 pixels below that.
      EXPECT_EQ(section.top, 82);
      EXPECT_EQ(list.top - section.top, 276);
    }
    EXPECT_EQ(list.left - section.left, c.list_left_offset);
  }
  // Still in type 3, where the section's top is 82, so this height puts its bottom 30 pixels above
  // the client's. With a client height of 800 it would be 800 - 30 - 82 = 688.
  EXPECT_EQ(RECT(rect(u"layout_mainframe_order_section_area")).bottom - rect(u"layout_mainframe_order_section_area").top,
            client.bottom - 30 - 82);
}

TEST_F(WindowTest, TheShowTypeButtonCyclesAndTheDestroyStoresIt) {
  // The cycle is 2, 1, 3 and back to 2. Each step sets its own start, so a wrong step does not
  // spoil the one after it.
  const std::pair<int32_t, int32_t> steps[] = {{2, 1}, {1, 3}, {3, 2}};
  for (const auto& [from, to] : steps) {
    frame->SetChartShowType(from);
    skin_event(u"button_hq_chart_show_type", DUM_BTNCLICK);
    EXPECT_EQ(frame->ChartShowType(), to) << from;
  }
  // A value other than the default 2, so that the stored "3" can only come from this frame's
  // state.
  frame->SetChartShowType(3);
  DestroyWindow(hwnd);
  // The handle is dead once DestroyWindow returns, so it is cleared before anything else can use
  // it.
  hwnd = nullptr;
  EXPECT_EQ(config(u"remote", u"showtype"), "3");
}

// A show type of 7, and an open-API account of 36 bytes without a NUL of its own.
class WindowConfigTest : public WindowTest {
  std::vector<ConfigLine> Config() override {
    return {{u"remote", u"showtype", u"7"},
            {u"openapi", u"openapiAccount",
             u"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlq"}};
  }
};

// 7 is not a show type, so the frame falls back to 2 instead of keeping it or moving it to the
// nearest valid value, 3. Of the account, 12 characters remain.
TEST_F(WindowConfigTest, AShowTypeOutsideOneToThreeStartsAsTwoAndTheOpenApiAccountIsCut) {
  EXPECT_EQ(frame->ChartShowType(), 2);
  ASSERT_NE(_panelFrame, nullptr);
  EXPECT_EQ(_panelFrame->openApiAccount, "ABCDEFGHIJKL");
}

TEST_F(WindowTest, PagesShowTheOrderSectionOrTheSearchArea) {
  frame->SetChartShowType(2);
  frame->SetOrderSectionPage(3);
  EXPECT_FALSE(visible(u"layout_mainframe_order_section_area"));
  EXPECT_TRUE(visible(u"layout_mainframe_search_area"));
  // The search area takes 41 pixels above the chart: its top is 123 here and 82 on page 1.
  EXPECT_EQ(rect(u"layout_right_view_market_chart").top, 123);
  // Looked up with count first, since the index operator on the map would add an empty entry for a
  // missing view and hide its absence.
  EXPECT_EQ(parts_->views.count(kListHistoryOrders), 1u);
  EXPECT_TRUE(IsWindowVisible(parts_->views[kListHistoryOrders]));
  frame->SetOrderSectionPage(1);
  EXPECT_TRUE(visible(u"layout_mainframe_order_section_area"));
  EXPECT_FALSE(visible(u"layout_mainframe_search_area"));
  EXPECT_EQ(rect(u"layout_right_view_market_chart").top, 82);
  // The checked position radio's list sits in the one-view element.
  EXPECT_TRUE(IsWindowVisible(parts_->views[kListPositions]));
  // The lists share one place, so going back to page 1 must hide the history list as well as show
  // the positions; otherwise one could cover the other.
  EXPECT_FALSE(IsWindowVisible(parts_->views[kListHistoryOrders]));
}

// Each page's windows (the chart view, the lists) sit on their elements as the page lays them
// out, also after a page whose windows were placed on its own layout.
TEST_F(WindowTest, PagesPlaceTheirWindowsOnTheirElements) {
  frame->SetChartShowType(2);
  // Page 3 comes before each of the other pages and again after them, so both directions of the
  // change are covered, and a window left at its place from the previous page shows up as a
  // mismatch.
  for (const int32_t page : {3, 1, 3, 2, 3, 1}) {
    frame->SetOrderSectionPage(page);
    for (const char16_t* name : {u"hwndobj_layout_right_view_market_chart", u"hwndobj_layout_right_view_one_view_mode"}) {
      SCOPED_TRACE(utf8(name) + " on page " + std::to_string(page));
      auto* host = dynamic_cast<duHwndObj*>(element(name));
      ASSERT_NE(host, nullptr);
      // A page may leave an element without a window or with a hidden one; its position does not
      // matter then, so only visible windows are compared.
      if (host->GetHwnd() == nullptr || !IsWindowVisible(host->GetHwnd())) continue;
      RECT window{};
      GetWindowRect(host->GetHwnd(), &window);
      POINT corner{window.left, window.top};
      // GetWindowRect answers in screen coordinates while rect gives the element's place in the
      // frame's client area. Only the corner needs converting; width and height are the same in
      // both.
      ScreenToClient(hwnd, &corner);
      const RECT at = rect(name);
      EXPECT_EQ(corner.x, at.left);
      EXPECT_EQ(corner.y, at.top);
      EXPECT_EQ(window.right - window.left, at.right - at.left);
      EXPECT_EQ(window.bottom - window.top, at.bottom - at.top);
    }
  }
}

TEST_F(WindowTest, ListRadiosShowTheirListAndTheOrderControlsOnlyForOrders) {
  struct Case {
    const char16_t* radio;
    int32_t kind;
    bool controls;
  };
  // The delete button belongs to the order list alone, so it has to appear with the first radio
  // and go away with the second. The positions come last to check that it stays away between two
  // lists without it.
  for (const Case& c : {Case{u"radio_position_entrust_list", kListOrders, true},
                        Case{u"radio_position_order_list", kListTrades, false},
                        Case{u"radio_position_cursel_list", kListPositions, false}}) {
    SCOPED_TRACE(utf8(c.radio));
    skin_event(c.radio, DUM_RADIOCLICK, 1);
    EXPECT_TRUE(IsWindowVisible(parts_->views[c.kind]));
    EXPECT_EQ(visible(u"btn_mainframe_right_listctrl_all_order_del"), c.controls);
  }
}

// Typing a code anywhere but into the order entry goes to the search box: typed in a list, the
// first key moves the keyboard there and the rest follow it, in their order.
TEST_F(WindowTest, TypingInAListGoesToTheSearchBoxButStaysInThePriceSpin) {
  // The keyboard focus has to be in a list at the start, because the redirect depends on where the
  // focus is; the assertion stops the test if the list could not take it.
  SetFocus(parts_->views[kListPositions]);
  ASSERT_EQ(GetFocus(), parts_->views[kListPositions]);
  for (char16_t c : std::u16string(u"600000")) {
    // The target is read again for every key: the first one moves the focus, and the rest must be
    // addressed to the window that has it by then, as real key messages are.
    MSG typed{GetFocus(), WM_CHAR, c, 0, 0, {}};
    // Same contract as a message loop: a true answer means the filter has used up the message, and
    // dispatching it as well would enter the character twice.
    if (!frame->PreTranslateMessage(&typed)) DispatchMessageW(&typed);
  }
  EXPECT_EQ(text(u"edit_self_choose_stock"), "600000");
  EXPECT_EQ(GetFocusPlugin(hwnd), element(u"edit_self_choose_stock"));

  // The prompt text is put back so that any character that strays into the search box from the
  // spin would show.
  element(u"edit_self_choose_stock")->SetText(u"代码/名称/简称");
  SetFocusPlugin(hwnd, element(u"spin_order_section_area_buy_tabpage_buy_price"));
  MSG in_spin{hwnd, WM_CHAR, '6', 0, 0, {}};
  // Only the filter runs and the message is not dispatched, so this checks that the key is not
  // redirected, not what the spin does with it.
  frame->PreTranslateMessage(&in_spin);
  EXPECT_EQ(text(u"edit_self_choose_stock"), "代码/名称/简称");
  EXPECT_EQ(GetFocusPlugin(hwnd), element(u"spin_order_section_area_buy_tabpage_buy_price"));

  // The minus key of the numeric pad, pressed while the price spin still has the focus. The filter
  // must claim it, so the loop would not pass it on.
  MSG minus{hwnd, WM_KEYDOWN, 0x6D, 0, 0, {}};
  EXPECT_TRUE(frame->PreTranslateMessage(&minus));
}

TEST_F(WindowTest, ACaptionDoubleClickTogglesOnlyInsideTheBand) {
  auto* box = dynamic_cast<duCheckBox*>(element(u"chk_mainframe_sysbtns_max_restore"));
  ASSERT_NE(box, nullptr);
  const int before = box->GetCheck();
  // MAKELPARAM packs x low and y high, so only y differs between the clicks: 50 lies below the
  // band, 10 inside it.
  SendMessageW(hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(300, 50));
  EXPECT_EQ(box->GetCheck(), before) << "below the 36-pixel caption band";
  SendMessageW(hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(300, 10));
  EXPECT_NE(box->GetCheck(), before);
  // A second double click at the same point undoes the first, which tells a toggle from a handler
  // that only ever maximizes.
  SendMessageW(hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(300, 10));
  EXPECT_EQ(box->GetCheck(), before);
}

// The first row whose pattern and code match is called; no row, result 0.
TEST_F(WindowTest, SkinEventsReachTheRowOfTheirPatternAndCode) {
  // Side 0 is buying, so the clicked price must land in the buy page's price spin.
  frame->m_orderSide = 0;
  element(u"btn_order_section_area_sell_info_sell_3")->SetText(u"10.25");
  // Texts and searches recorded while the frame was being created are dropped, so the checks below
  // see only what these events cause.
  parts_->order_elements.texts.clear();
  parts_->keynav.clear();
  // Right element, wrong code. The result is 0 here and for the handled click alike, so the
  // recorded text is what tells them apart.
  EXPECT_EQ(skin_event(u"btn_order_section_area_sell_info_sell_3", DUM_MOUSEDBCLICK), 0);
  EXPECT_EQ(parts_->order_elements.texts.count("spin_order_section_area_buy_tabpage_buy_price"), 0u);
  EXPECT_EQ(skin_event(u"btn_order_section_area_sell_info_sell_3", DUM_BTNCLICK), 0);
  EXPECT_EQ(parts_->order_elements.texts["spin_order_section_area_buy_tabpage_buy_price"], "10.25");

  // The query without the query list's window answers -1; the search text goes to the wizard.
  element(u"edit_self_choose_stock")->SetText(u"600");
  skin_event(u"edit_self_choose_stock", DUM_EDITCHANGE);
  skin_event(u"edit_self_choose_stock", DUM_EDITCHANGE);  // the same text again: no new search
  EXPECT_EQ(parts_->keynav, (std::vector<std::string>{"600"}));
  // Emptying the box must end the wizard's search rather than start one for an empty text, hence
  // the "<end>" entry as the last call.
  element(u"edit_self_choose_stock")->SetText(u"");
  skin_event(u"edit_self_choose_stock", DUM_EDITCHANGE);
  ASSERT_GE(parts_->keynav.size(), 2u);
  EXPECT_EQ(parts_->keynav.back(), "<end>");
  skin_event(u"edit_self_choose_stock", DUM_KILLFOCUS);
  EXPECT_EQ(text(u"edit_self_choose_stock"), "代码/名称/简称");
}

// The wizard's record may be overwritten before the chart view reads it: the frame passes on
// its own copy.
TEST_F(WindowTest, AChosenCodeReachesTheChartViewAsTheFramesCopy) {
  // The message carries only the address of this local, so it has to stay alive until the queue
  // has been run below.
  tagStockBaseIndex chosen = instrument(0, "600000", 1, 1000);
  PostMessageW(hwnd, WM_VEXO_CODE_CHOSEN, 2, reinterpret_cast<LPARAM>(&chosen));
  vexo::testing::run_until_idle();
  // Changed only after the first run has handled the message; any part of the frame still reading
  // through the old address would now show 999999.
  vexo::set_text_field(chosen.code, "999999");
  vexo::testing::run_until_idle();
  EXPECT_EQ(std::string(vexo::text_field(frame->m_shownInstrument.code)), "600000");
  EXPECT_EQ(std::string(vexo::text_field(frame->HQView()->m_instrument.code)), "600000");
  EXPECT_EQ(text(u"edit_self_choose_stock"), "代码/名称/简称");
}

TEST_F(WindowTest, TheHistoryQuerySendsTheAccountKindAndDates) {
  vexo::set_text_field(frame->m_accountInfo.account_id, "A001");
  auto* combo = element(u"combobox_mainframe_search_type_text");
  combo->SetText(u"历史成交");
  element(u"button_mainframe_search_ftime")->SetText(u"2024-01-02");
  element(u"button_mainframe_search_ttime")->SetText(u"2024-02-03");
  // Drops the requests sent at creation, so that the single entry expected below is the query.
  sent.clear();
  skin_event(u"btn_mainframe_right_listctrl_all_order_search", DUM_BTNCLICK);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].command, 0x3000031u);
  frame_test::Body body(25);
  // Account at 0 in 13 bytes, then three 32-bit numbers: the kind, 1 for this query type, and the
  // two dates with the dashes taken out, so 2024-01-02 becomes 20240102. Together 13 + 3 * 4 = 25
  // bytes.
  body.text(0, "A001").put<int32_t>(13, 1).put<int32_t>(17, 20240102).put<int32_t>(21, 20240203);
  EXPECT_EQ(sent[0].body, body.bytes());
}

// Snapshots the frame subscribed reach the order section and the positions.
TEST_F(WindowTest, QuoteUpdatesMoveTheOrderClockOnlyForTheSectionsMarketAndPricePositions) {
  auto slot_of = [](uint8_t market, uint16_t position, int32_t last, int32_t time) {
    tagMARKETDATABase snapshot{};
    snapshot.last = last;
    snapshot.time = time;
    // Packs the item's index with the market from bit 14 and the position from bit 19. Market 1 at
    // position 0 gives 16384.
    const tagItemIndex item{(static_cast<uint32_t>(market) << 14) | (static_cast<uint32_t>(position) << 19)};
    return static_cast<LPARAM>(_dataQuote->cacheMktSnapshot(item, snapshot));
  };
  // The time counts tenths of a second since midnight: 342000 is 09:30:00 and 123 adds 12.3
  // seconds, of which the clock shows whole seconds only.
  const LPARAM sh_index = slot_of(0, 0, 300500, 342000 + 123);  // 09:30:12
  ASSERT_NE(sh_index, 0);
  struct Case {
    uint8_t section_market;
    WPARAM command;
    const char* clock;
  };
  // One condition is broken at a time: first the section's market differs from the snapshot's,
  // then the command is the wrong one, and only the last case meets both.
  for (const Case& c : {Case{1, 0x20003, ""}, Case{0, 0x20015, ""}, Case{0, 0x20003, "09:30:12"}}) {
    // Cleared in each round, so that a text left from an earlier one cannot pass for an update.
    element(u"static_order_section_area_time")->SetText(u"");
    frame->m_orderInstrument = instrument(c.section_market, "600000", 1);
    SendMessageW(hwnd, WM_VEXO_MAINFRAME_QUOTE_UPDATE, c.command, sh_index);
    EXPECT_EQ(text(u"static_order_section_area_time"), c.clock) << c.command << " market " << int(c.section_market);
  }
  tagPositionRecord held{};
  held.market = 1;
  vexo::set_text_field(held.code, "000001");
  held.quantity = 500;
  frame->m_positions = {held};
  // A last price of 0 means no trade yet, and the position must not be valued at zero.
  SendMessageW(hwnd, WM_VEXO_MAINFRAME_QUOTE_UPDATE, 0x20002, slot_of(1, 0, 0, 0));
  EXPECT_DOUBLE_EQ(frame->m_positions[0].latest_price, 12.0) << "no last price: the reference price";
  // Prices come as whole hundredths: 1234 becomes 12.34, replacing the reference price from the
  // step before.
  SendMessageW(hwnd, WM_VEXO_MAINFRAME_QUOTE_UPDATE, 0x20002, slot_of(1, 0, 1234, 0));
  EXPECT_DOUBLE_EQ(frame->m_positions[0].latest_price, 12.34);
}

TEST_F(WindowTest, ListDoubleClicksSellThePositionOrCancelACancellableOrder) {
  tagPositionRecord held{};
  held.market = 1;
  vexo::set_text_field(held.code, "000001");
  held.quantity = 500;
  held.frozen = 200;
  // The record travels in a block of the program's memory pool and is left to the frame: the test
  // neither frees it nor touches it after the message.
  void* block = vexo_memory_malloc(sizeof held, nullptr);
  std::memcpy(block, &held, sizeof held);
  SendMessageW(hwnd, WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(block), kListPositions);
  // Only what is not frozen can be sold: 500 - 200 = 300.
  EXPECT_EQ(text(u"spin_order_section_area_sell_tabpage_sell_num"), "300");
  EXPECT_EQ(text(u"edit_order_section_area_sell_tabpage_stock_num"), "000001");
  EXPECT_EQ(frame->m_orderSide, 1);
  EXPECT_EQ(std::string(vexo::text_field(frame->m_shownInstrument.code)), "000001");

  struct Case {
    int32_t status;
    size_t prompts;
    size_t cancels;
  };
  // Status 5 cannot be cancelled, so not even the question appears; status 3 asks once and sends
  // one cancel.
  for (const Case& c : {Case{5, 0, 0}, Case{3, 1, 1}}) {
    prompts.clear();
    trades.clear();
    // The order is taken from the panel's selected row. The block sent below is never filled in,
    // so nothing may depend on its contents.
    parts_->panels.has_selected = true;
    parts_->panels.selected = {};
    parts_->panels.selected.status = c.status;
    parts_->panels.selected.server_id = 77;
    void* row = vexo_memory_malloc(sizeof(tagOrderRecord), nullptr);
    SendMessageW(hwnd, WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(row), kListOrders);
    EXPECT_EQ(prompts.size(), c.prompts) << c.status;
    EXPECT_EQ(trades.size(), c.cancels) << c.status;
  }
}

TEST_F(WindowTest, AReloginResubscribesOnlyTheMarketsWhoseVersionIsUnchanged) {
  // The workers must stand still, or they could take the new subscriptions off the queue before
  // tick_items reads them; draining then removes what creation queued.
  ASSERT_TRUE(frame->StopWorkers());
  drain_queues();
  _dataQuote->SetLastMarketVersion(0, 7);
  _dataQuote->SetLastMarketVersion(1, 9);
  std::string answer(557, '\0');
  const uint32_t versions[2] = {7, 10};  // market 0 unchanged, market 1 changed
  // The versions start at byte 8, 4 bytes for each market. Market 0 matches its stored 7, while
  // market 1 brings 10 against 9.
  std::memcpy(answer.data() + 8, versions, sizeof versions);
  // The other markets, 2 to 29, get a version of their own at 8 + 4 * market; a zero left there
  // might equal a version never set and count as unchanged.
  for (int32_t market = 2; market < 30; ++market) {
    const uint32_t other = 1000;
    std::memcpy(answer.data() + 8 + 4 * market, &other, 4);
  }
  SendMessageW(hwnd, WM_VEXO_RESUBSCRIBE_QUOTES, 0, reinterpret_cast<LPARAM>(answer.data()));
  const std::vector<tagSubscribeItem> items = tick_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].market, 0);
  EXPECT_EQ(items[0].operation, SUBSCRIBE_OP_RENEW_ALL);
}

TEST_F(WindowTest, TheReconnectRequestMovesToTheNextServerAndWraps) {
  _serverList.Replace({u"a,b,10.0.0.1,7001", u"a,b,10.0.0.2,7002", u"a,b,10.0.0.3,7003"});
  // The last of three entries, so the step to the next index would leave the list and has to wrap
  // to 0.
  _serverIndex = 2;
  vexoSocket socket;
  SendMessageW(hwnd, WM_VEXO_RECONNECT_REQUEST, reinterpret_cast<WPARAM>(&socket), 0);
  EXPECT_EQ(_serverIndex.load(), 0);
  // The host is the third field of the server line and the port the fourth, both copied into the
  // socket's own settings.
  EXPECT_EQ(std::string(vexo::text_field(socket.m_info.server_host)), "10.0.0.1");
  EXPECT_EQ(socket.m_info.server_port, 7001);
  // The list and the index are globals that outlive this test, so they are put back for the tests
  // that follow.
  _serverList.Replace({});
  _serverIndex = -1;
}

TEST_F(WindowTest, StatusNoticesSetTheNetworkIconAndTextAndReadOnlyRingSlots) {
  _commonData->postMainframeStatusMessage(0x80003, u"", u"行情已更新");
  SendMessageW(hwnd, WM_VEXO_STATUS_NOTICE, VEXO_STATUS_RING_TEXT, 0);
  EXPECT_EQ(text(u"btn_mainframe_status_bar_text"), "行情已更新");
  // One slot beyond the ring and one before it. The frame must ignore both and keep the text, not
  // read outside the ring.
  for (LPARAM slot : {LPARAM{300}, LPARAM{-1}}) {
    SendMessageW(hwnd, WM_VEXO_STATUS_NOTICE, VEXO_STATUS_RING_TEXT, slot);
    EXPECT_EQ(text(u"btn_mainframe_status_bar_text"), "行情已更新") << slot;
  }
  const std::u16string lost = u"连接中断";
  prompt_answer = IDCANCEL;
  // For this notice lParam is the address of a text, not a slot number as above. The text becomes
  // the beginning of the question put to the user.
  SendMessageW(hwnd, WM_VEXO_STATUS_NOTICE, VEXO_STATUS_LINK_LOST, reinterpret_cast<LPARAM>(lost.c_str()));
  EXPECT_EQ(text(u"btn_mainframe_status_bar_network_status"), "连接断开");
  EXPECT_EQ(prompts, (std::vector<std::string>{"连接中断，您是否需要重新连接？"}));
  // Declining the reconnect must clear both the wish to go on and the remaining credit, so that
  // the link does not try again by itself.
  EXPECT_EQ(_mySocket.m_continueConnect.load(), 0);
  EXPECT_EQ(_mySocket.m_reconnectCredit.load(), 0);
  _mySocket.m_reconnectCredit.store(3);  // as the link's next log-on leaves it
  SendMessageW(hwnd, WM_VEXO_STATUS_NOTICE, VEXO_STATUS_LINK_OK, 0);
  EXPECT_EQ(text(u"btn_mainframe_status_bar_network_status"), "连接正常");
}

// A tray exit while the frame hides still runs the whole teardown.
TEST_F(WindowTest, ATrayExitWhileHiddenStoresTheShowTypeAndEndsTheFrame) {
  frame->SetChartShowType(1);
  // Hidden first, since the exit command must work on a frame that is not visible.
  frame->MinimizeToTray();
  EXPECT_FALSE(IsWindowVisible(hwnd));
  SendMessageW(hwnd, WM_COMMAND, kTrayExitCommand, 0);
  vexo::testing::run_until_idle();
  EXPECT_FALSE(IsWindow(hwnd));
  hwnd = nullptr;
  EXPECT_EQ(config(u"remote", u"showtype"), "1");
  // The global pointer must be cleared with the frame; left in place it would point to a frame
  // that has ended.
  EXPECT_EQ(_panelFrame, nullptr);
}

class WindowClockTest : public WindowTest {
  bool VirtualTime() override { return true; }
};

// The idle counter grows at each minute change of the clock timer; input resets it.
TEST_F(WindowClockTest, TheLockComesAtTheFifteenthMinuteChangeWithoutInput) {
  // The dialog answers with cancel, so the frame stays locked and hidden for the checks at the
  // end.
  parts_->dialog_result = IDCANCEL;
  auto locks = [&] {
    return std::count(parts_->dialogs.begin(), parts_->dialogs.end(), FrameDialog::kMainfrmLock);
  };
  vexo::testing::advance_and_run(clock_->clock(), 5 * 60 * 1000);
  MSG moved{hwnd, WM_MOUSEMOVE, 0, 0, 0, {}};
  frame->PreTranslateMessage(&moved);  // input starts the count again
  // Nineteen minutes in all, but only 14 since the input. Had the mouse move not reset the count,
  // the lock would already have come, so the 0 below checks the reset too.
  vexo::testing::advance_and_run(clock_->clock(), 14 * 60 * 1000);
  EXPECT_EQ(locks(), 0);
  // One more minute makes the fifteenth change since the input, and the dialog must run exactly
  // once.
  vexo::testing::advance_and_run(clock_->clock(), 60 * 1000);
  EXPECT_EQ(locks(), 1);
  EXPECT_EQ(frame->Locked(), 1);
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

// The painted frame: where the chart, the order section and the list view (a white stand-in
// here) show by show type. VEXO_FRAME_PNG=<prefix> saves each picture for a look.
TEST_F(WindowTest, ThePaintedFrameShowsTheChartAndTheListWhereTheShowTypePutsThem) {
  constexpr uint32_t kWhite = 0xFFFFFFFF;
  struct Probe {
    int x, y;
    bool white;
  };
  struct Case {
    int32_t type;
    std::vector<Probe> probes;
  };
  // The points are the same in both types. At 150,650 the order entry of type 2 gives way to the
  // list of type 3, which reaches the left edge; at 1100,300 it is the other way round.
  const Case cases[] = {
      // Type 2: chart at the top right, the order entry bottom left, the list bottom right.
      {2, {{700, 300, false}, {700, 650, true}, {150, 650, false}, {1100, 300, true}}},
      // Type 3: no chart; the order section at the top, the list across the whole width below.
      {3, {{700, 300, false}, {700, 650, true}, {150, 650, true}, {1100, 300, false}}},
  };
  const char* out = std::getenv("VEXO_FRAME_PNG");
  for (const Case& c : cases) {
    frame->SetChartShowType(c.type);
    // Lets the queued painting finish, as the picture would otherwise still show parts of the
    // previous layout.
    vexo::testing::run_until_idle();
    if (out != nullptr) {
      // The type goes into the name, so the prefix "frame" gives frame_2.png and frame_3.png and
      // neither overwrites the other.
      vexo::testing::save_window_png(hwnd, skin_fixture::u16(std::string(out) + "_" + std::to_string(c.type) + ".png"));
    }
    const vexo::display::Picture picture = vexo::testing::window_image(hwnd);
    // The size is asserted before any pixel is read: the farthest probes are at x 1100 and y 650,
    // which these minimums keep inside the picture.
    ASSERT_GE(picture.width, 1280);
    ASSERT_GE(picture.height, 780);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(picture.at(p.x, p.y) == kWhite, p.white) << "type " << c.type << " at " << p.x << "," << p.y;
    }
  }
}

}  // namespace
}  // namespace window_test
