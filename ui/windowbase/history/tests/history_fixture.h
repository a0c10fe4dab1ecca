// A history chart as the terminal makes it: a host window, the "@HistoryChart" module window
// built through the registry, InitChartType(2) and InitHistoryChart(2, 1, 0, 0); a published
// quote store with a weekday calendar of market 0 (2014-2025), one instrument (SH 600000, two
// price decimals) and its snapshot; a home folder of its own; and the requests the chart sends,
// recorded instead of queued for the link.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "shared/civil_date.h"
#include "shared/record_io.h"
#include "testing/support.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/modules/module_registry.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace history_test {

struct Sent {
  HWND window;
  uint32_t command;
  std::string body;
};

inline std::vector<Sent>& sent() {
  static std::vector<Sent> s;
  return s;
}

inline int record_request(HWND window, uint32_t command, const void* body, uint32_t length, int32_t) {
  sent().push_back({window, command, std::string(static_cast<const char*>(body), length)});
  return 1;
}

// The bytes of a recorded body as hex text, for a Python peer to read.
inline std::string hex_of(const std::string& bytes) {
  std::string hex;
  for (unsigned char c : bytes) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return hex;
}

// Weekdays from `from` to `to` (YYYYMMDD).
inline std::vector<int32_t> weekdays(int32_t from, int32_t to) {
  std::vector<int32_t> out;
  const int64_t first = vexo::days_from_civil(from / 10000, from / 100 % 100, from % 100);
  const int64_t last = vexo::days_from_civil(to / 10000, to / 100 % 100, to % 100);
  for (int64_t n = first; n <= last; ++n) {
    const int wd = static_cast<int>(((n % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday; 0 Sunday
    if (wd != 0 && wd != 6) out.push_back(static_cast<int32_t>(vexo::civil_from_days(n)));
  }
  return out;
}

inline tagStockBaseIndex instrument(uint8_t type = 0, const char* code = "600000", uint16_t position = 0) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = vexo::make_stock_key(0, type, 2);
  vexo::set_text_field(r.code, code);
  r.set_wide_code(*vexo::utf8_to_u16(code));
  r.pre_close = 1000;
  r.multiplier = 1;
  r.list_index = position;
  return r;
}

// A daily bar with prices in hundredths.
inline tagHistoryData bar(uint32_t date, int32_t open, int32_t high, int32_t low, int32_t close, int64_t volume = 100) {
  tagHistoryData b;
  std::memset(&b, 0, sizeof b);
  b.date = date;
  b.pre_close = open;
  b.open = open;
  b.high = high;
  b.low = low;
  b.close = close;
  b.volume = volume;
  b.amount = volume * close;
  return b;
}

class HistoryTest : public wb_test::ScreenTest {
 protected:
  static constexpr int32_t kLastTradeDate = 20241227;  // a Friday

  void SetUp() override {
    ScreenTest::SetUp();
    sent().clear();
    savedQuote_ = _dataQuote;
    savedFinance_ = _dataFinance;
    quote_ = std::make_unique<vexoQuoteData>();
    _dataQuote = quote_.get();
    std::memcpy(savedHome_, __main_home__, sizeof savedHome_);
    std::memcpy(savedIni_, __iniUserConfig__, sizeof savedIni_);
    const std::u16string home = *vexo::utf8_to_u16(home_.path() + "/");
    std::memset(__main_home__, 0, sizeof __main_home__);
    std::memcpy(__main_home__, home.data(), home.size() * sizeof(char16_t));
    const std::u16string ini = *vexo::utf8_to_u16(home_.file("user.ini"));
    std::memset(__iniUserConfig__, 0, sizeof __iniUserConfig__);
    std::memcpy(__iniUserConfig__, ini.data(), ini.size() * sizeof(char16_t));
    calendar_ = weekdays(20140101, 20251231);
    quote_->AddTradeDate(0, static_cast<int32_t>(calendar_.size()), calendar_.data());
    quote_->SetLastTradeDate(0, kLastTradeDate);
    install(instrument());
    static const bool registered = uwpMyRegister(u"@HistoryChart", make_chart, 1200, 800) == 1;
    ASSERT_TRUE(registered);
    static const bool host_class = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"HistoryTestHost";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(host_class);
    host_ = CreateWindowExW(0, u"HistoryTestHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
  }

  void TearDown() override {
    ScreenTest::TearDown();
    _dataQuote = savedQuote_;
    _dataFinance = savedFinance_;
    std::memcpy(__main_home__, savedHome_, sizeof savedHome_);
    std::memcpy(__iniUserConfig__, savedIni_, sizeof savedIni_);
  }

  static vexoModuleWnd* make_chart(LPCWSTR) { return new vexoHistoryChart(); }

  // Installs the one instrument of market 0 with an empty snapshot.
  void install(const tagStockBaseIndex& record) {
    quote_->SetStockCodeList(0, &record, 1, 16);
    quote_->SetMarketSnapShot(0, nullptr, 0, 16);
  }

  void set_snapshot(int32_t time, int32_t open, int32_t high, int32_t low, int32_t last, int64_t volume) {
    tagMARKETDATABase s;
    std::memset(&s, 0, sizeof s);
    s.day_kind = 2;
    s.time = time;
    s.pre_close = open;
    s.open = open;
    s.high = high;
    s.low = low;
    s.last = last;
    s.volume = volume;
    s.amount = volume * last;
    s.pre_settle = 77;
    quote_->SetMarketSnapShotByIndex(0, 0, s);
  }

  // The chart of a w x h module window, configured as the terminal configures it.
  vexoHistoryChart* make(int w = 1200, int h = 800, int32_t incomePane = 0) {
    HWND window = CreateWindowExW(0, u"@HistoryChart", u"", WS_CHILD | WS_VISIBLE, 0, 0, w, h, host_, nullptr,
                                  nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    auto* chart = static_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(window));
    chart->m_requestSender = record_request;
    chart->InitChartType(eChartTypeTerminal);
    chart->InitHistoryChart(2, 1, 0, incomePane);
    chart->m_notifyHwnd = host_;
    return chart;
  }

  // Makes `record` the chart's current instrument and resets its data.
  void show_instrument(vexoHistoryChart* chart, const tagStockBaseIndex& record) {
    *chart->m_stock = record;
    chart->m_secType = record.security_type();
    chart->m_lastShowCount = 0;
    chart->ResetSelfData();
  }

  std::string daily_file(const std::string& code = "600000") const {
    return home_.path() + "/data/SH" + code + "/daily/SH" + code + ".quote";
  }

  void write_daily(const std::vector<tagHistoryData>& bars, const std::string& code = "600000") {
    std::string bytes(reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(tagHistoryData));
    std::filesystem::create_directories(std::filesystem::path(daily_file(code)).parent_path());
    vexo::testing::write_file(daily_file(code), bytes);
  }

  // The trading day n days before `date`.
  int32_t trade_day_before(int32_t date, int n) const {
    int32_t out = 0;
    _dataQuote->GetPreTradeDate(0, date, out, n);
    return out;
  }

  vexoQuoteData* savedQuote_ = nullptr;
  vexoFinanceData* savedFinance_ = nullptr;
  WCHAR savedHome_[MAX_PATH] = {};  // the process's folders, put back after the test
  WCHAR savedIni_[MAX_PATH] = {};
  vexo::testing::TempDir home_;
  std::unique_ptr<vexoQuoteData> quote_;
  std::vector<int32_t> calendar_;
  HWND host_ = nullptr;
};

}  // namespace history_test
