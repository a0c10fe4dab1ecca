// Fixture of the data engine's tests: a temporary home folder, a published quote store with a
// few instruments of SH, SZ and SY and a short trade calendar, and helpers to write and read bar
// files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "shared/market_records.h"
#include "shared/record_io.h"
#include "testing/support.h"

namespace vexo::dataengine::test {

// Trade dates of every market in the fixture; the last one is the last trade date.
inline const std::vector<int32_t> kTradeDates = {20231225, 20231226, 20231227, 20231228, 20231229,
                                                  20240102, 20240103, 20240104, 20240105};
inline constexpr int32_t kLastTradeDate = 20240105;

inline tagStockBaseIndex instrument(int32_t market, const char* code, uint8_t type = 1,
                                    uint8_t decimals = 2) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = make_stock_key(static_cast<uint8_t>(market), type, decimals);
  set_text_field(r.code, code);
  r.set_wide_code(utf8_to_u16(code).value());
  r.set_wide_name(utf8_to_u16(std::string("name") + code).value());
  r.multiplier = 1;
  return r;
}

// Cross-process windows (the download program's) are looked up in a folder of this test
// program's own, so that the programs of other test runs on the machine stay out of sight. Set
// once per process: the process's own window listener lives in the first folder it used.
inline void use_own_ipc_folder() {
  static const vexo::testing::TempDir folder;
  static const bool set = setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1) == 0;
  (void)set;
}
// Set as the program starts, before any test: a window made by a test of another fixture first
// would start the listener in the machine's folder, where the download program cannot reach it.
inline const bool g_engine_ipc_folder_set = (use_own_ipc_folder(), true);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_own_ipc_folder();
    home_ = std::make_unique<vexo::testing::TempDir>();
    const std::u16string home = utf8_to_u16(home_->path() + "/").value();
    std::memset(__main_home__, 0, sizeof(__main_home__));
    std::memcpy(__main_home__, home.data(), home.size() * sizeof(char16_t));
    quote_ = std::make_unique<vexoQuoteData>();
    add_market(0, {instrument(0, "600000"), instrument(0, "600001")});
    add_market(1, {instrument(1, "000001")});
    add_market(6, {instrument(6, "rb2405", 5, 0)});
    _dataQuote = quote_.get();
  }
  void TearDown() override {
    _dataQuote = nullptr;
    __main_home__[0] = 0;
  }

  void add_market(int32_t market, std::vector<tagStockBaseIndex> list) {
    for (size_t i = 0; i < list.size(); ++i) list[i].list_index = static_cast<uint16_t>(i);
    quote_->SetStockCodeList(market, list.data(), static_cast<int32_t>(list.size()), 16);
    quote_->SetLastTradeDate(market, kLastTradeDate);
    quote_->AddTradeDate(market, static_cast<int32_t>(kTradeDates.size()), kTradeDates.data());
  }

  std::string home() const { return home_->path() + "/"; }
  // The file's bytes ("" when missing).
  std::string bytes(const std::string& relative) const { return vexo::testing::read_file(home() + relative); }
  void put(const std::string& relative, const std::string& data) const;

  template <class T>
  static std::string as_bytes(const std::vector<T>& records) {
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
  }

  std::unique_ptr<vexo::testing::TempDir> home_;
  std::unique_ptr<vexoQuoteData> quote_;
};

inline void EngineTest::put(const std::string& relative, const std::string& data) const {
  const std::string path = home() + relative;
  vexo::testing::run({"/bin/mkdir", "-p", path.substr(0, path.rfind('/'))});
  vexo::testing::write_file(path, data);
}

inline tagMARKETDATABase tick(uint8_t kind, int32_t tenths, int32_t count = 0) {
  tagMARKETDATABase t;
  std::memset(&t, 0, sizeof t);
  t.day_kind = kind;
  t.time = tenths;
  t.tick_count = count;
  return t;
}

inline tagHistoryData daily(uint32_t date, int32_t close = 1000) {
  tagHistoryData d;
  std::memset(&d, 0, sizeof d);
  d.date = date;
  d.close = close;
  d.pre_close = close - 10;
  return d;
}

}  // namespace vexo::dataengine::test
