// The main frame by edition: the status bar's greeting, the register link of edition 3 (its
// address from the link file, its place in the middle of the title bar), and the query type box,
// whose today's types show the last trade date in both date buttons and lock them.
#include <gtest/gtest.h>

#include "data/datacache/quote_data.h"
#include "terminal/shell/tests/window_fixture.h"
#include "ui/guibase/controls/du_combo_box.h"
#include "ui/guibase/controls/du_link.h"

namespace window_test {
namespace {

constexpr char16_t kRegisterUrl[] = u"https://reg.example.com/signup?from=vexo";

struct Edition {
  int32_t user_type;
  const char* greeting;
  bool register_link;
  bool query_view;  // the frame could make its query list
};

class EditionTest : public WindowTest, public ::testing::WithParamInterface<Edition> {
  int32_t UserType() override { return GetParam().user_type; }
  std::vector<ConfigLine> Config() override { return {{u"url", u"title_1", kRegisterUrl}}; }
  std::unique_ptr<FrameParts> MakeParts(duWindowManager* style) override {
    auto parts = WindowTest::MakeParts(style);
    if (!GetParam().query_view) parts_->refused_views.insert(kListHistoryOrders);
    return parts;
  }
};

TEST_P(EditionTest, GreetsByEditionShowsTheRegisterLinkAndLocksTheDatesForTodaysQueryTypes) {
  const Edition& e = GetParam();
  EXPECT_EQ(text(u"btn_mainframe_status_bar_text"), e.greeting);
  auto* link = dynamic_cast<duLink*>(element(u"static_login_register"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(visible(u"static_login_register"), e.register_link);
  if (e.register_link) {
    // The address is the link's url; its caption stays.
    EXPECT_EQ(utf8(link->GetUrl()), utf8(kRegisterUrl));
    EXPECT_EQ(text(u"static_login_register"), "免费注册");
    // It sits in the middle of the frame whatever its width.
    for (int width : {1280, 1001}) {
      SetWindowPos(hwnd, nullptr, 0, 0, width, 800, SWP_NOZORDER | SWP_NOMOVE);
      vexo::testing::run_until_idle();
      RECT client{};
      GetClientRect(hwnd, &client);
      EXPECT_EQ(rect(u"static_login_register").left, (client.right - 80) / 2) << width;
    }
  }

  // The query type: today's types show the last trade date of SH in both date buttons and lock
  // them; the history types unlock them and keep their dates. Without its query list the frame's
  // query row and query button do nothing and answer -1.
  _dataQuote->SetLastTradeDate(0, 20240315);
  auto* combo = dynamic_cast<duComboBox*>(element(u"combobox_mainframe_search_type_text"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCurSel(), 0);
  const char16_t* dates[] = {u"button_mainframe_search_ftime", u"button_mainframe_search_ttime"};
  for (const char16_t* date : dates) element(date)->SetText(u"2024-01-02");
  struct Case {
    int index;
    const char* type;
    bool locked;
    const char* date;
  };
  const Case cases[] = {{2, "历史委托", false, "2024-01-02"},
                        {1, "今日成交", true, "2024-03-15"},
                        {4, "对账单", false, "2024-03-15"},
                        {3, "历史成交", false, "2024-03-15"},
                        {0, "今日委托", true, "2024-03-15"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    combo->SetCurSel(c.index);
    ASSERT_EQ(text(u"combobox_mainframe_search_type_text"), c.type);
    const int result = skin_event(u"combobox_mainframe_search_type_text", DUM_COMBOSELCHANGE);
    EXPECT_EQ(result, e.query_view ? 0 : -1);
    if (!e.query_view) continue;
    for (const char16_t* date : dates) {
      EXPECT_EQ(element(date)->IsDisable() != 0, c.locked) << utf8(date);
      EXPECT_EQ(text(date), c.date) << utf8(date);
    }
  }
  sent.clear();
  combo->SetCurSel(2);
  EXPECT_EQ(skin_event(u"btn_mainframe_right_listctrl_all_order_search", DUM_BTNCLICK), e.query_view ? 0 : -1);
  EXPECT_EQ(sent.size(), e.query_view ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionTest,
                         ::testing::Values(Edition{3, "欢迎登陆Kolder金融·交易终端！", true, true},
                                           Edition{5, "欢迎登陆Fendral操盘！", false, false}));

}  // namespace
}  // namespace window_test
