// The files that two processes replace in the tests of shared bar and user files, shared by the
// test and vexo_replace_peer: a daily bar file, a custom code's tick file and the watch list,
// each filled with the contents of one writer's round, and the world (home folder, quote store,
// custom-code definition) both processes set up to write them with the system's own writers.
//
// Round i of writer w: 1 + i % 7 daily bars, 1 + i % 5 custom values and 1 + i % 6 watch-list
// entries, each carrying w and i, so a file of one writer's round is told from a cut one (too few
// records) or a mixed one (records of two rounds).
#pragma once

#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/user_records.h"
#include "data/dataengine/custom_formula.h"
#include "platform/text/text.h"
#include "shared/market_records.h"
#include "shared/record_io.h"

namespace vexo::dataengine::shared_files {

// A past trade date (its custom file lies under data/) and the last trade date.
inline constexpr int32_t kCustomDate = 20240104;
inline constexpr int32_t kLastTradeDate = 20240105;

inline int64_t tag(int writer, int round) { return int64_t{writer} * 1000000 + round; }

inline std::vector<tagHistoryData> daily_bars(int writer, int round) {
  std::vector<tagHistoryData> bars(static_cast<size_t>(1 + round % 7));
  for (size_t j = 0; j < bars.size(); ++j) {
    std::memset(&bars[j], 0, sizeof bars[j]);
    bars[j].date = 20240102 + static_cast<uint32_t>(j);
    bars[j].amount = tag(writer, round);
    bars[j].close = static_cast<int32_t>(bars.size());
  }
  return bars;
}

inline std::vector<tagCustomFormulaValue> custom_values(int writer, int round) {
  std::vector<tagCustomFormulaValue> values(static_cast<size_t>(1 + round % 5));
  for (size_t j = 0; j < values.size(); ++j) {
    std::memset(&values[j], 0, sizeof values[j]);
    values[j].nTime = 930000 + static_cast<int32_t>(j);
    values[j].nDate = kCustomDate;
    values[j].dValue[0] = static_cast<double>(tag(writer, round));
    values[j].dValue[1] = static_cast<double>(values.size());
  }
  return values;
}

inline std::list<std::string> watch_entries(int writer, int round) {
  std::list<std::string> entries;
  const int count = 1 + round % 6;
  for (int j = 0; j < count; ++j) {
    entries.push_back("w" + std::to_string(writer) + "_" + std::to_string(round) + "_" + std::to_string(count));
  }
  return entries;
}

inline tagStockBaseIndex instrument(const char* code, uint8_t custom) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = make_stock_key(0, 1, 2);
  set_text_field(r.code, code);
  r.set_wide_code(utf8_to_u16(code).value());
  r.custom = custom;
  r.multiplier = 1;
  return r;
}

// The custom code SH SPREAD over SH600000.
inline tagStockBaseIndex spread() { return instrument("SPREAD", 1); }

// Sets the home folder and the watch-list path, and publishes a quote store with SH600000 and
// SPREAD and a common data object defining SPREAD. The objects are the caller's (the globals
// point at them).
inline void set_up_world(const std::string& home, const std::string& watch_list, vexoQuoteData& quote,
                         vexoCommonData& common) {
  const auto put = [](WCHAR* global, const std::string& text) {
    const std::u16string wide = utf8_to_u16(text).value();
    std::memset(global, 0, MAX_PATH * sizeof(WCHAR));
    std::memcpy(global, wide.data(), wide.size() * sizeof(char16_t));
  };
  put(__main_home__, home + "/");
  put(__optionalStockConfig__, watch_list);
  std::vector<tagStockBaseIndex> list = {instrument("600000", 0), spread()};
  for (size_t i = 0; i < list.size(); ++i) list[i].list_index = static_cast<uint16_t>(i);
  quote.SetStockCodeList(0, list.data(), static_cast<int32_t>(list.size()), 8);
  const int32_t dates[] = {20240102, 20240103, kCustomDate, kLastTradeDate};
  quote.AddTradeDate(0, 4, dates);
  quote.SetLastTradeDate(0, kLastTradeDate);
  _dataQuote = &quote;
  tagCustomCodeInfo definition;
  std::memset(&definition, 0, sizeof definition);
  set_text_field(definition.code, "SPREAD");
  set_text_field(definition.related[0], "SH600000");
  definition.related_count = 1;
  set_text_field(definition.formula[0], "price<SH600000>");
  common.m_customCodes["0_SPREAD"] = definition;
  _commonData = &common;
}

}  // namespace vexo::dataengine::shared_files
