// Fixture of the minute chart tests: a temporary home folder, a quote store with a few
// instruments and a short trade calendar, a visible host window with an "@MinuteChart" module
// inside it, and helpers that read back the queued minute requests and hand the chart answers
// the way the server link does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/zipunit/zip_bars.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "ui/windowbase/minute/minute_chart.h"
#include "ui/windowbase/modules/module_registry.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace minute_test {

inline const std::vector<int32_t> kTradeDates = {20240102, 20240103, 20240104, 20240105};
inline constexpr int32_t kToday = 20240105;
inline constexpr int32_t kYesterday = 20240104;

inline tagStockBaseIndex instrument(int32_t market, const char* code, uint8_t type = 0, uint8_t decimals = 2) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = vexo::make_stock_key(static_cast<uint8_t>(market), type, decimals);
  vexo::set_text_field(r.code, code);
  vexo::set_text_field(r.name, code);
  r.set_wide_code(wb_test::u16(code));
  r.set_wide_name(wb_test::u16(std::string("N") + code));
  r.multiplier = 1;
  return r;
}

// A closed minute bar of a day file: slot time in tenths of a second, prices in units.
inline tagMinuteDataBase bar(int32_t date, int32_t tenths, int32_t close, int32_t reference = 1000,
                             int64_t volume = 100) {
  tagMinuteDataBase b;
  std::memset(&b, 0, sizeof b);
  b.day_kind = 2;
  b.time = tenths;
  b.open = b.high = b.low = b.close = close;
  b.average = close * 10;
  b.volume = volume;
  b.amount = volume * close;
  b.trade_date = date;
  b.ref_price = reference;
  return b;
}

// The tenths of a second of SH slot s (slot 0 at 09:15, 11 at 09:30, 132 at 13:00).
inline int32_t sh_slot_time(int s) {
  const int minutes = s < 11 ? 9 * 60 + 15 + s : s < 132 ? 9 * 60 + 30 + (s - 11) : 13 * 60 + (s - 132);
  return minutes * 600;
}

// A whole SH day of `count` bars from slot 0, prices stepping around the reference.
inline std::vector<tagMinuteDataBase> sh_day(int32_t date, int count, int32_t reference = 1000) {
  std::vector<tagMinuteDataBase> bars;
  for (int s = 0; s < count; ++s) {
    bars.push_back(bar(date, sh_slot_time(s), reference - 10 + (s * 7) % 41, reference, 100 + s));
    bars.back().average = (reference + s / 10) * 10;  // a slow climb, apart from the price
  }
  return bars;
}

// The pixel helpers of the picture tests (peer/minute_pixels.py), then `script`.
inline std::string with_pixel_helpers(const char* script) {
  return vexo::testing::read_file(vexo::testing::source_dir() + "/ui/windowbase/minute/tests/peer/minute_pixels.py") +
         script;
}

class MinuteTest : public wb_test::ScreenTest {
 protected:
  void SetUp() override {
    wb_test::ScreenTest::SetUp();
    home_ = std::make_unique<vexo::testing::TempDir>();
    const std::u16string home = wb_test::u16(home_->path() + "/");
    std::memset(__main_home__, 0, sizeof(__main_home__));
    std::memcpy(__main_home__, home.data(), home.size() * sizeof(char16_t));
    quote_ = std::make_unique<vexoQuoteData>();
    add_market(0, {instrument(0, "600000"), instrument(0, "600001"), instrument(0, "../x")});
    add_market(1, {instrument(1, "000001")});
    add_market(5, {instrument(5, "SR405", 5, 0)});
    _dataQuote = quote_.get();
    drain_requests();
    static const bool registered = uwpMyRegister(u"@MinuteChart", [](LPCWSTR) -> vexoModuleWnd* { return new vexoMinuteChart; }, 800, 600) == 1;
    ASSERT_TRUE(registered);
    static const bool host_class = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"MinuteTestHost";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(host_class);
    host_ = CreateWindowExW(0, u"MinuteTestHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
    create_chart(800, 600);
  }

  void TearDown() override {
    if (chart_wnd_) DestroyWindow(chart_wnd_);
    vexo::testing::run_until_idle();
    drain_requests();
    wb_test::ScreenTest::TearDown();
    _dataQuote = nullptr;
    __main_home__[0] = 0;
  }

  void create_chart(int width, int height) {
    if (chart_wnd_) DestroyWindow(chart_wnd_);
    chart_wnd_ = CreateWindowExW(0, u"@MinuteChart", u"minute", WS_CHILD | WS_VISIBLE, 0, 0, width, height, host_, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(chart_wnd_, nullptr);
    vexo::note_requester(chart_wnd_);  // answers may reach it as they reach a window that asked
    chart_ = static_cast<vexoMinuteChart*>(vexoModuleWnd::FromHandle(chart_wnd_));
    ASSERT_NE(chart_, nullptr);
    vexo::testing::run_until_idle();
  }

  void add_market(int32_t market, std::vector<tagStockBaseIndex> list) {
    for (size_t i = 0; i < list.size(); ++i) list[i].list_index = static_cast<uint16_t>(i);
    quote_->SetStockCodeList(market, list.data(), static_cast<int32_t>(list.size()), 16);
    quote_->SetLastTradeDate(market, kToday);
    quote_->AddTradeDate(market, static_cast<int32_t>(kTradeDates.size()), kTradeDates.data());
  }

  tagStockBaseIndex stock(int32_t market, int32_t position) {
    tagStockBaseIndex s{};
    EXPECT_NE(quote_->GetStockByIndex(market, position, s), -1);
    return s;
  }

  // Puts an instrument in as the show message does, without loading bars.
  void show(const tagStockBaseIndex& s, int32_t days = 1, int32_t firstDate = kToday) {
    *chart_->m_pStock = s;
    chart_->m_nMarket = s.market();
    chart_->m_nSecType = s.security_type();
    chart_->m_nDays = days;
    chart_->m_nFirstDate = firstDate;
    chart_->OnEnvReset();
    vexo::testing::run_until_idle();
  }

  // Adds an overlay entry as the overlay list does.
  void add_overlay(const tagStockBaseIndex& s) {
    tagOverlayEntry entry{};
    std::strcpy(entry.key, vexoMinuteChart::KeyOf(s).c_str());
    entry.stock = s;
    chart_->m_vecOverlay.push_back(entry);
  }

  // Every minute request queued since the last call, oldest first; other requests are dropped.
  static std::vector<tagReqMinuteData> drain_requests() {
    std::vector<tagReqMinuteData> out;
    while (vexo::RequestNode* node = vexo::request_pop_front()) {
      if (node->command == cmd_minutedata && node->length == sizeof(tagReqMinuteData)) {
        tagReqMinuteData r;
        std::memcpy(&r, node->body(), sizeof r);
        out.push_back(r);
      }
      vexo::release_request(node);
    }
    return out;
  }

  // Hands `body` to the chart as the link does and lets it handle the message.
  void answer(uint32_t command, const std::string& body) {
    EXPECT_EQ(vexo::deliver_answer(nullptr, command, body.data(), static_cast<uint32_t>(body.size()), chart_wnd_),
              vexo::AnswerFate::posted);
    vexo::testing::run_until_idle();
  }

  // A minute answer for `s`: head as the request, then the bars packed by the link's encoder.
  static std::string minute_answer(const tagStockBaseIndex& s, int32_t date, int32_t first, uint8_t open,
                                   const std::vector<tagMinuteDataBase>& bars) {
    std::string packed;
    for (size_t k = 0; k < bars.size(); ++k) {
      char item[ZIP_MINUTE_ITEM_MAX];
      const int n = zip_minutedata(s.market(), s.list_index, s.security_type(), first + static_cast<int>(k), &bars[k], item);
      EXPECT_GT(n, 0);
      packed.append(item, static_cast<size_t>(n));
    }
    tagAnsMinuteData head{};
    head.market = s.market();
    std::memcpy(head.code, s.code, sizeof head.code - 1);
    head.date = date;
    head.first_slot = first;
    head.open_bar = open;
    head.length = static_cast<uint32_t>(packed.size());
    return std::string(reinterpret_cast<const char*>(&head), sizeof head) + packed;
  }

  std::string home() const { return home_->path() + "/"; }
  std::string today_file(const char* name) const { return home() + "cache/minute/" + name + ".quote"; }

  static void write_bars(const std::string& path, const std::vector<tagMinuteDataBase>& bars) {
    vexo::testing::run({"/bin/mkdir", "-p", path.substr(0, path.rfind('/'))});
    vexo::testing::write_file(path, std::string(reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(tagMinuteDataBase)));
  }

  std::unique_ptr<vexo::testing::TempDir> home_;
  std::unique_ptr<vexoQuoteData> quote_;
  HWND host_ = nullptr;
  HWND chart_wnd_ = nullptr;
  vexoMinuteChart* chart_ = nullptr;
};

}  // namespace minute_test
