// The order section's code edit (the typed code's instrument taken or the section emptied) and
// its buy and sell buttons (checked, confirmed in the skinned confirmation dialog, sent).
#include <cstring>

#include "platform/user/input.h"
#include "shared/messages.h"
#include "terminal/panels/dlg_entrust_confim.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/panels/tests/order_section_fixture.h"
#include "terminal/shell/panel_hooks.h"
#include "terminal/shell/tests/skin_fixture.h"
#include "ui/guibase/controls/du_button.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"

namespace order_test {
namespace {

// Drives the order section as a user would and checks what comes out: element texts, tick
// subscriptions, chart messages and trade requests. A typed code goes through type() into
// OnOrderCodeChanged, whose effects are read from the recorder, tick_items() and shown().
// ButtonTest adds a skin and a dialog hook that reads and ends the confirmation. The hook must be
// set with answer() before OnBtnBuy or OnBtnSell is called, because the confirmation has already
// ended when they return. The recorders accumulate, so tests clear or drain them before counting.
class EntryTest : public QuoteTest {
 protected:
  void SetUp() override {
    SetPanelHooks(PanelHooks{});
    QuoteTest::SetUp();
    // The section tells a hidden chart view nothing, so the window has to be visible for shown()
    // to see messages.
    ShowWindow(view.hwnd(), SW_SHOW);
    panel_frame.quoteView = view.hwnd();
    _panelFrame = &panel_frame;
    // Discards what the set-up itself queued; the tests count subscription items exactly.
    drain_queues();
  }
  void TearDown() override {
    // The global points at a member of this fixture and must not outlive it.
    _panelFrame = nullptr;
    view.destroy();
    QuoteTest::TearDown();
  }

  // Types `code` into the edit of the page `side` (0 buy, 1 sell) and runs the edit's handler.
  int32_t type(int32_t side, const char* code) {
    frame->m_orderSide = side;
    // Any side other than 0 writes to the sell edit, including 2, the query page, which has no
    // edit of its own.
    recorder.texts[side == 0 ? "edit_order_section_area_buy_tabpage_stock_num"
                             : "edit_order_section_area_sell_tabpage_stock_num"] = code;
    return frame->OnOrderCodeChanged();
  }
  // The records the chart view was told to show, read when the messages arrive.
  std::vector<tagStockBaseIndex> shown() {
    vexo::testing::run_until_idle();
    std::vector<tagStockBaseIndex> records;
    const auto all = view.seen(WM_VEXO_SHOW_INSTRUMENT);
    for (size_t i = shown_count; i < all.size(); ++i) {
      const auto& seen = all[i];
      // The message carries the address of m_shownInstrument, a record apart from
      // m_orderInstrument. That is why the chart can still read it after the section was emptied.
      EXPECT_EQ(seen.w, reinterpret_cast<WPARAM>(&frame->m_shownInstrument));
      EXPECT_EQ(seen.l, 0);
      // Copies the record as it stands now, not as it was when the message was sent; two unread
      // messages would give the same contents twice.
      records.push_back(*reinterpret_cast<const tagStockBaseIndex*>(seen.w));
    }
    shown_count = all.size();
    return records;
  }

  frame_test::RecordingWindow view;
  size_t shown_count = 0;  // messages of the view already read
  PanelFrame panel_frame;
};

// Writes an item as "operation market code", where operation 1 subscribes and 0 unsubscribes: "0 0
// 600000" drops SH 600000.
std::string tick(const tagSubscribeItem& item) {
  return std::to_string(item.operation) + " " + std::to_string(item.market) + " " + item.code;
}

TEST_F(EntryTest, ACodeFoundBecomesTheSectionsInstrument) {
  frame->m_positions.push_back(position(0, "600000", 1000, 300, 10));
  struct Case {
    int32_t side;
    const char* typed;
    int32_t market;
    const char* name;
    const char* available;  // sell page: the quantity available to sell
  } cases[] = {
      {0, "600000", 0, "浦发银行", nullptr},
      {0, "000001", 1, "平安银行", nullptr},  // an index in SH: the SZ stock
      {0, "510050", 0, "50ETF", nullptr},
      {0, "010107", 0, "国债", nullptr},
      {1, "600000", 0, "浦发银行", "700"},
      {1, "002001", 1, "新和成", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Taken before typing, because the handler overwrites the instrument and the unsubscription is
    // checked against the former one.
    const tagStockBaseIndex before = frame->m_orderInstrument;
    recorder.focus.clear();
    recorder.spins.clear();
    EXPECT_EQ(type(c.side, c.typed), 0);
    EXPECT_EQ(vexo::text_field(frame->m_orderInstrument.code), c.typed);
    // The unary plus promotes the value to int, so a failure prints a number instead of a
    // character.
    EXPECT_EQ(+frame->m_orderInstrument.market(), c.market);

    const char* page = c.side == 0 ? "buy" : "sell";
    EXPECT_EQ(recorder.texts[std::string("static_order_section_area_") + page + "_tabpage_stock_name"], c.name);
    const Recorder::Spin price = recorder.spins[std::string("spin_order_section_area_") + page + "_tabpage_" + page +
                                                "_price"];
    EXPECT_EQ(price.decimals, 2);
    // The fixture's records have a price step of one unit of the last decimal; with 2 decimals
    // that is 0.01.
    EXPECT_DOUBLE_EQ(price.step, 0.01);
    const std::string quantity = std::string("spin_order_section_area_") + page + "_tabpage_" + page + "_num";
    EXPECT_EQ(recorder.spins[quantity].integer_step, 100);
    EXPECT_EQ(recorder.redraws[quantity], 1);
    // Several cases use the same page, so without clearing the next count for this spin would be
    // 2.
    recorder.redraws.clear();
    if (c.available != nullptr) {
      // 1000 held less 300 frozen gives 700; a stock without a position shows "0", not an empty
      // text.
      EXPECT_EQ(recorder.texts["static_order_section_area_sell_tabpage_available_sell_num"], c.available);
    }
    // Taking an instrument moves the focus out of the code edit.
    EXPECT_EQ(recorder.focus, "btn_mainframe_status_bar_network_status");

    std::vector<tagSubscribeItem> ticks = tick_items();
    ASSERT_EQ(ticks.size(), 2u);
    // The former instrument is dropped first, then the new one is subscribed.
    EXPECT_EQ(tick(ticks[0]), "0 " + std::to_string(before.market()) + " " + before.code);
    EXPECT_EQ(tick(ticks[1]), "1 " + std::to_string(c.market) + " " + c.typed);
    const std::vector<tagStockBaseIndex> records = shown();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::memcmp(&records[0], &frame->m_orderInstrument, sizeof(tagStockBaseIndex)), 0);
  }
}

TEST_F(EntryTest, AnUnknownCodeEmptiesTheSectionAndTheChartKeepsItsRecord) {
  ASSERT_EQ(type(0, "600000"), 0);
  const tagStockBaseIndex taken = frame->m_orderInstrument;
  drain_queues();
  // The chart view reads the record only when the message arrives, after the section was
  // emptied: it still reads the instrument it was told to show.
  recorder.texts["btn_order_section_area_sell_info_sell_1"] = "10.01";
  EXPECT_EQ(type(0, "600001"), 0);
  // The one message comes from typing 600000, still unread here since drain_queues() does not
  // advance shown_count. The unknown code adds none.
  const std::vector<tagStockBaseIndex> records = shown();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::memcmp(&records[0], &taken, sizeof(taken)), 0);
  // An empty code is what marks the section as having no instrument.
  EXPECT_EQ(frame->m_orderInstrument.code[0], 0);
  EXPECT_EQ(recorder.texts["btn_order_section_area_sell_info_sell_1"], "-");
  EXPECT_EQ(recorder.texts["static_order_section_area_buy_tabpage_stock_name"], "");
  // Emptying the section leaves the typed text alone, so the user can go on editing it.
  EXPECT_EQ(recorder.texts["edit_order_section_area_buy_tabpage_stock_num"], "600001");
  std::vector<tagSubscribeItem> ticks = tick_items();
  // Only the unsubscription: there is no new instrument to subscribe.
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(tick(ticks[0]), "0 0 600000");

  // Without an instrument another unknown code leaves the section as it is.
  recorder.texts["btn_order_section_area_sell_info_sell_1"] = "10.01";
  EXPECT_EQ(type(0, "60000"), 0);
  EXPECT_EQ(recorder.texts["btn_order_section_area_sell_info_sell_1"], "10.01");
  EXPECT_TRUE(tick_items().empty());
}

TEST_F(EntryTest, KeptTicksHiddenChartAndTheQueryPage) {
  // An instrument the frame keeps subscribed stays subscribed when the section moves on; a
  // hidden chart view is told nothing.
  ShowWindow(view.hwnd(), SW_HIDE);
  // Listing the instrument here makes the frame keep it, so the single item below is the new
  // subscription.
  frame->m_subscribedCodes.push_back(frame->m_orderInstrument);
  EXPECT_EQ(type(1, "000001"), 0);
  std::vector<tagSubscribeItem> ticks = tick_items();
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(tick(ticks[0]), "1 1 000001");
  EXPECT_TRUE(shown().empty());

  // The query page has no code edit: nothing changes.
  recorder.focus.clear();
  // Returns 1 and touches nothing, although type() did put a text into the sell edit.
  EXPECT_EQ(type(2, "600000"), 1);
  EXPECT_EQ(vexo::text_field(frame->m_orderInstrument.code), "000001");
  EXPECT_TRUE(recorder.focus.empty());
  EXPECT_TRUE(tick_items().empty());
}

// --- Buy and sell buttons --------------------------------------------------------------------

std::string element_text(HWND window, const char16_t* name) {
  // A missing element gives "<missing>" and a null text gives "", so a renamed element cannot pass
  // for an empty one.
  duPlugin* plugin = GetPluginByName(window, name);
  return plugin != nullptr ? utf8(plugin->GetText() ? plugin->GetText() : u"") : "<missing>";
}

// Tells a missing element from one without a style in the same way as element_text.
std::string element_style(HWND window, const char16_t* name) {
  duPlugin* plugin = GetPluginByName(window, name);
  return plugin != nullptr ? utf8(plugin->GetStyle() ? plugin->GetStyle() : u"") : "<missing>";
}

// What the confirmation dialog showed.
struct Confirmation {
  std::string account, code, price, quantity, money, price_label, quantity_label, remind, icon, style;
  // Compares all ten texts, so a case has to spell out the whole dialog.
  bool operator==(const Confirmation&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Confirmation.
void PrintTo(const Confirmation& c, std::ostream* out) {
  *out << c.account << "|" << c.code << "|" << c.price << "|" << c.quantity << "|" << c.money << "|" << c.price_label
       << "|" << c.quantity_label << "|" << c.remind << "|" << c.icon << "|" << c.style;
}

// Adds to EntryTest the skin from which the confirmation dialog is built, and the means to answer
// that dialog without a user.
class ButtonTest : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    skin_ = LoadStyleW(skin_fixture::u16(skin_fixture::eskin_folder() + "config.xml").c_str());
    // A failure here skips the test body but not TearDown, which therefore checks skin_ before
    // releasing it.
    ASSERT_NE(skin_, nullptr);
    SetPanelSkin(skin_);
  }
  void TearDown() override {
    // The hook captures this fixture, so it is removed before anything it uses goes away.
    vexo::testing::set_dialog_hook(nullptr);
    // The panels must stop using the skin before it is released.
    SetPanelSkin(nullptr);
    if (skin_ != nullptr) ReleaseStyle(skin_);
    EntryTest::TearDown();
  }

  // Reads the confirmation when it shows, then ends it with `how`: "OK", "cancel", "close" (the
  // buttons) or "escape".
  void answer(const std::string& how) {
    // `how` is captured by value because the hook runs later, inside the button handler, when the
    // argument of answer() is gone.
    vexo::testing::set_dialog_hook([this, how](HWND dialog) {
      Confirmation& c = confirmations.emplace_back();
      c.account = element_text(dialog, u"static_entrust_confim_dlg_account_text");
      c.code = element_text(dialog, u"static_entrust_confim_dlg_symbol_text");
      c.price = element_text(dialog, u"static_entrust_confim_dlg_price_text");
      c.quantity = element_text(dialog, u"static_entrust_confim_dlg_amount_text");
      c.money = element_text(dialog, u"static_entrust_confim_dlg_money_text");
      c.price_label = element_text(dialog, u"static_entrust_confim_dlg_price");
      c.quantity_label = element_text(dialog, u"static_entrust_confim_dlg_amount");
      c.remind = element_text(dialog, u"static_entrust_confim_dlg_remind");
      auto* icon = dynamic_cast<duButton*>(GetPluginByName(dialog, u"btn_entrust_confim_dl_icon"));
      c.icon = icon != nullptr && icon->GetIcon() != nullptr ? utf8(icon->GetIcon()) : "<none>";
      // Every label, text and the question share one style.
      c.style = element_style(dialog, u"static_entrust_confim_dlg_account");
      for (const char16_t* name : {u"static_entrust_confim_dlg_symbol_text", u"static_entrust_confim_dlg_money",
                                   u"static_entrust_confim_dlg_remind", u"static_entrust_confim_dlg_price_text"}) {
        // Once set to "mixed" the value differs from each remaining style too, so one deviation is
        // enough to fail the comparison.
        if (element_style(dialog, name) != c.style) c.style = "mixed";
      }
      // Any word other than "escape", "OK" and "cancel" clicks the close button.
      if (how == "escape") {
        vexo::testing::inject_key(VK_ESCAPE);
      } else {
        skin_fixture::click_element(dialog, how == "OK"       ? u"btn_entrust_confim_dlg_OK"
                                            : how == "cancel" ? u"btn_entrust_confim_dlg_cancle"
                                                              : u"btn_entrust_confim_dlg_close");
      }
    });
  }

  duWindowManager* skin_ = nullptr;
  std::vector<Confirmation> confirmations;
};

TEST_F(ButtonTest, TheConfirmedOrderIsSentWithTheReferencePrice) {
  struct Case {
    const char* name;
    int32_t side;       // page: 0 buy, 1 sell
    const char* price;  // price spin text
    const char* quantity;
    int32_t last;  // newest price of the snapshot (0: none)
    Confirmation shown;
    int32_t reference;  // in the request, thousandths
  } cases[] = {
      {"buy at the snapshot's price", 0, "10.00", "1000", 1005,
       {"80001234", "600000", "10.00", "1000", "10005.60", "买入价格：", "买入数量：", "您是否确认以上买入委托？",
        "entrust_config_buy", "entrust_red_text"},
       10050},
      // A sell shows no fees; without a snapshot the reference is the previous close.
      {"sell without a snapshot", 1, "9.5", "500", 0,
       {"80001234", "600000", "9.5", "500", "4750.00", "卖出价格：", "卖出数量：", "您是否确认以上卖出委托？",
        "entrust_config_sell", "mainframe_blue_default_left_text_style"},
       10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // Has to follow reset(), which clears the positions; the sell case needs shares to sell.
    frame->m_positions.push_back(position(0, "600000", 1000, 0, 10));
    tagMARKETDATABase snapshot{};
    // In units of the last decimal: 1005 is 10.05 yuan, sent as 10050 thousandths. With 0 the
    // previous close of 1000 gives 10000.
    snapshot.last = c.last;
    _dataQuote->SetMarketSnapShotByIndex(0, frame->m_orderInstrument.list_index, snapshot);
    ASSERT_EQ(type(c.side, "600000"), 0);
    const OrderPage& page = c.side == 0 ? kBuyPage : kSellPage;
    // Set after the code was typed, since taking an instrument also sets up the page's spins.
    recorder.texts[utf8(page.price)] = c.price;
    recorder.texts[utf8(page.quantity)] = c.quantity;
    confirmations.clear();
    trades.clear();
    answer("OK");
    EXPECT_EQ(c.side == 0 ? frame->OnBtnBuy() : frame->OnBtnSell(), 0);
    ASSERT_EQ(confirmations.size(), 1u);
    // The buy shows 10000 plus the 5 minimum commission plus 10 hundreds at 0.06, so 10005.60; the
    // sell shows the bare 500 * 9.5.
    EXPECT_EQ(confirmations[0], c.shown);
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].command, 0x10000061u);
    tagOrderRequest sent{};
    // The size is checked before the copy, which would otherwise read past a shorter body.
    ASSERT_EQ(trades[0].body.size(), sizeof(sent));
    std::memcpy(&sent, trades[0].body.data(), sizeof(sent));
    // Pages count from 0, while sides in a request count from 1: buy is 1 and sell is 2.
    EXPECT_EQ(+sent.side, c.side + 1);
    EXPECT_EQ(+sent.kind, c.side + 1);
    EXPECT_EQ(sent.price, ParseOrderPrice(skin_fixture::u16(c.price)));
    EXPECT_EQ(sent.quantity, std::stoi(c.quantity));
    EXPECT_EQ(sent.reference, c.reference);
    EXPECT_EQ(vexo::text_field(sent.code), "600000");
    // The sent order appears in today's list at once, with status 2, without waiting for an answer
    // from the server.
    ASSERT_EQ(frame->m_todayOrders.size(), 1u);
    EXPECT_EQ(frame->m_todayOrders[0].status, 2);
    EXPECT_TRUE(prompts.empty()) << testing::PrintToString(prompts);
  }
}

TEST_F(ButtonTest, NothingIsSentWithoutInstrumentAfterARefusalOrWhenNotConfirmed) {
  struct Case {
    const char* name;
    const char* typed;  // code typed first
    const char* quantity;
    const char* end;     // how the confirmation ends ("" when none shows)
    // A refusal before the dialog returns 1; an order the user does not confirm returns 0 and
    // gives no prompt.
    int32_t result;
    const char* prompt;  // "" when none
  } cases[] = {
      {"no instrument", "600001", "100", "", 1, "无效股票"},
      {"refused by the check", "600000", "0", "", 1, "委托失败：下单数量必须大于0"},
      {"cancelled", "600000", "100", "cancel", 0, ""},
      {"closed", "600000", "100", "close", 0, ""},
      {"escape", "600000", "100", "escape", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    type(0, c.typed);
    recorder.texts[utf8(kBuyPage.price)] = "10.00";
    recorder.texts[utf8(kBuyPage.quantity)] = c.quantity;
    confirmations.clear();
    trades.clear();
    prompts.clear();
    // Where no confirmation is expected the hook is still armed with "OK", so a dialog that does
    // appear is ended and counted below instead of blocking the test.
    answer(*c.end != 0 ? c.end : "OK");
    EXPECT_EQ(frame->OnBtnBuy(), c.result);
    EXPECT_EQ(confirmations.size(), *c.end != 0 ? 1u : 0u);
    EXPECT_TRUE(trades.empty());
    EXPECT_TRUE(frame->m_todayOrders.empty());
    EXPECT_EQ(prompts, *c.prompt != 0 ? std::vector<std::string>{c.prompt} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace order_test
