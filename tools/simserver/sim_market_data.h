// The market data behind the cache commands of the simulated server (sim_cache_handlers.h): the
// code lists, the last snapshots, the security master codes, the price-adjustment seeds and the
// dividends, made up from a code list file, and the versions that announce their changes.
//
// Code list file: one line per code, "<market> <code>" or "<market> <code> <type> <name>
// <spelling>" (name in UTF-8, at most 20 bytes once converted to GBK; type 0 stock, 1 fund,
// 2 bond, 3 index); a code's list position is the order of its line among its market's lines.
// Blank lines and lines from '#' are skipped. A two-word line gets type 0, the name "DEMO<code>"
// and the spelling "D<code>". tools/simserver/demo/codes.txt is the demo list (--demo).
//
// Everything generated follows from the code, its position and the trade date alone, so the
// same file gives the same bytes every time. The records are written in the layouts the
// terminal stores them in, so export_market_data lets an outside reader compare its cache files with
// what the server holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/market_records.h"

namespace sim {

inline constexpr int kMarketSlotCount = 30;
inline constexpr int kMasterParts = 3;

struct CodeEntry {
  int32_t market = 0;
  std::string code;
  int32_t type = 0;
  bool type_listed = false;  // the line named the type (a line of market and code only does not)
  std::string name;      // GBK
  std::string spelling;  // ASCII
  uint32_t position = 0;
};

// Reads a code list file; nullopt with `error` for a missing file or a malformed line (market
// outside 0 .. 29, a code longer than 14 bytes, a type outside 0 .. 11, a name that does not fit
// 20 GBK bytes, a spelling longer than 20 bytes, a code listed twice, more than 6000 codes in a
// market).
std::optional<std::vector<CodeEntry>> load_code_entries(const std::string& path, std::string& error);

// Converts text between two iconv encodings ("GBK", "UTF-8" ...); nullopt when it does not convert.
std::optional<std::string> convert(const char* to, const char* from, const std::string& text);

#pragma pack(push, 1)
// Security master code, 127 bytes.
struct SimMasterCode {
  int32_t market;        // 0
  uint8_t reserved[6];   // 4
  char code[35];         // 10
  char spelling[50];     // 45
  char list_date[10];    // 95: YYYYMMDD text
  char end_date[22];     // 105: YYYYMMDD text, empty = none
};
// Price-adjustment event, 39 bytes.
struct SimSeed {
  int32_t market;        // 0
  char code[15];         // 4
  int32_t date;          // 19
  double first;          // 23
  double second;         // 31
};
// Dividend event, 55 bytes.
struct SimDividend {
  int32_t market;        // 0
  char code[15];         // 4
  int32_t date;          // 19
  double values[4];      // 23
};
#pragma pack(pop)
static_assert(sizeof(SimMasterCode) == 127);
static_assert(sizeof(SimSeed) == 39);
static_assert(sizeof(SimDividend) == 55);

// One code's events, delivered whole whenever its version is newer than the client's.
template <class Record>
struct EventGroup {
  int32_t version = 1;
  std::vector<Record> records;
};

struct MarketData {
  std::array<std::vector<tagStockBaseIndex>, kMarketSlotCount> lists;
  std::array<std::vector<tagMARKETDATABase>, kMarketSlotCount> snapshots;
  std::array<int32_t, kMarketSlotCount> snapshot_version{};  // second version of cmd_marketall
  std::array<std::vector<SimMasterCode>, kMasterParts> master;  // 0 SH, 1 SZ, 2 ended codes
  std::array<int32_t, kMasterParts> master_version{};
  std::vector<EventGroup<SimSeed>> seeds;          // in the order they are sent
  std::vector<EventGroup<SimDividend>> dividends;
  int32_t seed_version = 1;                         // the newest group version
  int32_t dividend_version = 1;
};

// The data of the codes on trade date `date` (YYYYMMDD).
MarketData make_market_data(const std::vector<CodeEntry>& codes, int32_t date);

// Writes the data as plain records into `folder`: list_<m>.bin and snapshots_<m>.bin for every
// market with codes, master_<p>.bin, seeds.bin and dividends.bin (the groups in sending order).
// False when a file cannot be written.
bool export_market_data(const MarketData& data, const std::string& folder);

}  // namespace sim
