// Fixture of the strategy chart tests: a temporary folder with the log under it, a headless
// host window, the stand-in strategy engine's embedder, and helpers that make rows, read the
// log and run the Python peer.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/strategyengine/strategy_embedder.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace strategy_test {

// A row of `date` with fund, day money and values v[i] = base + i.
inline tagStrategyInfo row_of(int32_t date, int32_t time, double fund, double base = 0.0, int32_t kind = 2) {
  tagStrategyInfo r;
  std::memset(&r, 0, sizeof r);
  r.date = date;
  r.time = time;
  r.kind = kind;
  r.fund = fund;
  r.dayMoney = fund - 1.0;
  for (int i = 0; i < 15; ++i) r.values[i] = base + i;
  r.engine[0] = 0x5A;
  r.engineTail = 0xA5;
  return r;
}

// The weekdays from `first` on, `count` of them, as YYYYMMDD.
inline std::vector<int32_t> weekdays(int32_t first, int count) {
  std::vector<int32_t> out;
  int y = first / 10000, m = first / 100 % 100, d = first % 100;
  auto days_in = [](int yy, int mm) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0;
    return mm == 2 && leap ? 29 : kDays[mm - 1];
  };
  while (static_cast<int>(out.size()) < count) {
    // Zeller-free weekday: days since 1970-01-01 (a Thursday).
    int64_t days = 0;
    for (int yy = 1970; yy < y; ++yy) days += ((yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0) ? 366 : 365;
    for (int mm = 1; mm < m; ++mm) days += days_in(y, mm);
    days += d - 1;
    const int weekday = static_cast<int>((days + 4) % 7);  // 0 Sunday
    if (weekday != 0 && weekday != 6) out.push_back(y * 10000 + m * 100 + d);
    if (++d > days_in(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  return out;
}

// The simulated server's generated daily bars of a code, in units.
inline std::vector<strategy_engine::Bar> sim_bars(const std::string& code, const std::vector<int32_t>& dates) {
  std::vector<strategy_engine::Bar> bars;
  for (int32_t date : dates) {
    const tagHistoryData h = sim::generated_daily(code, date);
    bars.push_back(strategy_engine::Bar{date, h.open / 100.0, h.high / 100.0, h.low / 100.0, h.close / 100.0});
  }
  return bars;
}

// Every log line written under `home` (the log files of its "log" folder), as UTF-8.
inline std::string logged_under(const std::string& home) {
  std::string text;
  const std::string logs = home + "/log";
  if (!std::filesystem::is_directory(logs)) return text;
  for (const auto& entry : std::filesystem::directory_iterator(logs)) {
    const std::string bytes = vexo::testing::read_file(entry.path().string());
    std::u16string wide(bytes.size() / 2, u'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
    text += vexo::u16_to_utf8(wide).value_or("");
  }
  return text;
}

class StrategyTest : public wb_test::ScreenTest {
 protected:
  void SetUp() override {
    wb_test::ScreenTest::SetUp();
    dir_ = std::make_unique<vexo::testing::TempDir>();
    set_logdir(wb_test::u16(dir_->path()).c_str(), nullptr);
    static const bool host_class = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"StrategyTestHost";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(host_class);
    host_ = CreateWindowExW(0, u"StrategyTestHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
    embedder_ = std::make_unique<strategy_engine::ChartEmbedder>();
    ASSERT_TRUE(embedder_->Create(host_, 1200, 800));
    vexo::testing::run_until_idle();
  }

  void TearDown() override {
    embedder_.reset();
    vexo::testing::run_until_idle();
    wb_test::ScreenTest::TearDown();
  }

  vexoStrategyChart& chart() { return *embedder_->chart(); }
  // A folder under the test folder (made), as the chart's wide text.
  std::u16string folder(const std::string& name) {
    std::filesystem::create_directories(dir_->path() + "/" + name);
    return wb_test::u16(dir_->path() + "/" + name);
  }
  std::string path(const std::string& name) const { return dir_->path() + "/" + name; }

  // Every log line written so far, as UTF-8.
  std::string logged() const {
    return logged_under(dir_->path());
  }

  std::unique_ptr<vexo::testing::TempDir> dir_;
  HWND host_ = nullptr;
  std::unique_ptr<strategy_engine::ChartEmbedder> embedder_;
};

}  // namespace strategy_test
