// The quote detail panel against tools/simserver after a real login: its series request comes back
// as trade rows of the server's generated ticks (whole first record, changes only, changes with
// gaps) and its statistics request of an index fills the market breadth.
#include "link/socketcomm/socket_worker.h"
#include "terminal/panels/tests/chart_position_fixture.h"
#include "testing/wait_until.h"
#include "tools/simserver/sim_bar_handlers.h"

namespace panels_test {
namespace {

// Runs the panel over a real socket against a local simulated server and compares what it shows
// with values computed here from the same tick generator. SetUp logs in, opens the quote socket
// and installs a code list that must match the server's in content and order. Each test then shows
// an instrument and pumps messages until the panel's state tells that the answer arrived. The date
// feeds both the server and the generator, so the two sides have to use the same one.
constexpr int32_t kDate = 20150615;

class PositionOnSimServer : public PositionHome {
 protected:
  // The order matters: the server must have a port before the login, and the login must succeed
  // before the quote socket starts. The panel's request hook is set after the base SetUp, so the
  // value set here is the one in force.
  void SetUp() override {
    PositionHome::SetUp();
    server_.emplace(std::vector<std::string>{"--server-version", "270", "--last-trade-date", std::to_string(kDate)});
    ASSERT_NE(server_->port(), 0);
    point_at(server_->port());
    ASSERT_EQ(login()->LoginSucceeded(), 1);
    ASSERT_EQ(vexoSocketInit(&_mySocket), 1);
    CChartPositionDataWnd::s_request = &vexoSocketRequest;
    if (_dataQuote == nullptr) _dataQuote = new vexoQuoteData();
    install_demo_codes();
  }
  // Closes the socket while the server still exists; server_ is destroyed with the fixture, after
  // TearDown.
  void TearDown() override {
    vexoSocketExit();
    PositionHome::TearDown();
  }

  // The demo code list of the server, in its order (the list positions the server uses).
  static void install_demo_codes() {
    std::vector<tagStockBaseIndex> sh = {make(0, 3, "000001", "SLZZ", 0)};
    for (const char* code : {"600000", "600004", "600009", "600016", "600028"}) {
      sh.push_back(make(0, 0, code, code, 1000));
    }
    sh.push_back(make(0, 1, "510050", "WSSF", 1000));
    sh.push_back(make(0, 2, "019547", "SFGZ", 1000));
    for (size_t i = 0; i < sh.size(); ++i) {
      // The list position is part of the encoded records, so inserting or moving a code above
      // shifts the later ones away from the server's numbering.
      sh[i].list_index = static_cast<uint16_t>(i);
      sh[i].pre_close = sim::generated_tick(vexo::text_field(sh[i].code).data(), kDate, 1).pre_close;
    }
    _dataQuote->SetStockCodeList(0, sh.data(), static_cast<int32_t>(sh.size()), 40);
    _dataQuote->SetMarketSnapShot(0, nullptr, 0, 40);
    _dataQuote->SetLastTradeDate(0, kDate);
  }

  // Runs this thread's waiting messages before each check, so that an answer can reach the panel
  // between two checks.
  bool pump_until(const std::function<bool()>& done) {
    return vexo::testing::wait_until([&] {
      vexo::testing::run_until_idle();
      return done();
    });
  }

  // The rows the generated ticks 2 .. 20 of `code` give: time, price, hands.
  static std::vector<std::vector<std::string>> generated_rows(const std::string& code) {
    std::vector<std::vector<std::string>> out;
    // Starts at 2 because the first record of a series gives no row. The fixed "1" expects each
    // generated trade to be one lot.
    for (int32_t k = 2; k <= sim::kTicksPerDay; ++k) {
      const tagMARKETDATABase t = sim::generated_tick(code, kDate, k);
      const int32_t s = t.time / 10;
      char time[16], price[16];
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", s / 3600, s % 3600 / 60, s % 60);
      std::snprintf(price, sizeof price, "%d.%02d", t.last / 100, t.last % 100);
      out.push_back({time, price, "1", ""});
    }
    return out;
  }

  std::optional<SimServer> server_;
};

TEST_F(PositionOnSimServer, SeriesAnswerInEveryFormAddsTheGeneratedTrades) {
  const tagStockBaseIndex a = instrument(0, "600000"), b = instrument(0, "600004");
  const struct {
    const char* control;  // null: the default form
    const tagStockBaseIndex* shown;
  } forms[] = {{nullptr, &a}, {"detail changes on", &b}, {"detail gaps on", &a}, {"detail changes off", &b}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.control ? form.control : "whole first record");
    if (form.control) {
      ASSERT_EQ(server_->control(form.control), "ok " + std::string(form.control));
    }
    show(*form.shown);
    ASSERT_TRUE(pump_until([&] {
      // The series request waits on the virtual clock, so without this step it would not be sent
      // and the wait could not succeed.
      advance(50);
      return panel_->m_bSeriesAnswered == 1;
    }));
    EXPECT_EQ(rows(), generated_rows(vexo::text_field(form.shown->code).data()));
    // The time comes from 600000 even when 600004 shows, which relies on both having the same time
    // for the last tick.
    EXPECT_EQ(panel_->m_lastSeriesTime, sim::generated_tick("600000", kDate, sim::kTicksPerDay).time);
  }
}

TEST_F(PositionOnSimServer, IndexStatisticsFillTheBreadth) {
  // Rebuilds the totals from each listed code's last tick, leaving out the index itself. An
  // unchanged price puts its volume on the bid side but is counted as flat.
  int64_t bids = 0, asks = 0;
  int32_t up = 0, down = 0, flat = 0;
  for (const char* code : {"600000", "600004", "600009", "600016", "600028", "510050", "019547"}) {
    const tagMARKETDATABase t = sim::generated_tick(code, kDate, sim::kTicksPerDay);
    (t.last >= t.pre_close ? bids : asks) += t.volume;
    (t.last > t.pre_close ? up : t.last < t.pre_close ? down : flat) += 1;
  }
  // Guards the division below against a zero total.
  ASSERT_GT(bids + asks, 0);
  show(instrument(0, "000001"));
  ASSERT_TRUE(pump_until([&] { return text(u"static_increase_number_num_exponent") != "-"; }));
  const double r = static_cast<double>(bids - asks) / static_cast<double>(bids + asks) * 100;
  char differ[32];
  // The plus sign is added for positive values; a negative one brings its own sign, and zero
  // prints as 0.00%.
  std::snprintf(differ, sizeof differ, r > 0 ? "+%.2f%%" : "%.2f%%", r);
  EXPECT_EQ(text(u"static_entrust_differ_num_exponent"), differ);
  EXPECT_EQ(text(u"static_entrust_ratio_num_exponent"), std::to_string((bids - asks) / 100));
  EXPECT_EQ(text(u"static_entrust_buy_volume_num_exponent"), std::to_string(bids / 100));
  EXPECT_EQ(text(u"static_entrust_sell_volume_num_exponent"), std::to_string(asks / 100));
  EXPECT_EQ(text(u"static_increase_number_num_exponent"), std::to_string(up));
  EXPECT_EQ(text(u"static_decrease_number_num_exponent"), std::to_string(down));
  EXPECT_EQ(text(u"static_flat_number_num_exponent"), std::to_string(flat));
}

}  // namespace
}  // namespace panels_test
