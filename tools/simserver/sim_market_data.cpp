/*
 * Builds the simulated server's market data from a code list file and can write it out as raw
 * record files. load_code_entries parses the lines and numbers the codes within each market;
 * make_market_data turns each entry into a list record and a snapshot pushed in the same order,
 * and for markets 0 and 1 also a master record. Prices come from generated_tick, while seeds and
 * dividends follow fixed formulas. Names are kept in GBK in the entries and widened to UTF-16 only
 * when list records are built.
 */
#include "tools/simserver/sim_market_data.h"

#include <iconv.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "shared/record_io.h"
#include "tools/simserver/sim_bar_handlers.h"

namespace sim {

namespace {

// Positions therefore run from 0 to 5999, which keeps the uint16_t cast of list_index in
// list_record lossless.
constexpr uint32_t kCodesPerMarket = 6000;

}  // namespace

std::optional<std::string> convert(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Sized so that iconv does not run out of room for the pairs used here: an ASCII byte becomes
  // two bytes in UTF-16LE. The extra 8 keep the buffer non-empty for empty text.
  std::string out(text.size() * 4 + 8, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  const size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  // Closed before the result is checked, so the failure return below does not leak the descriptor.
  iconv_close(cd);
  if (done == static_cast<size_t>(-1) || in_left != 0) return std::nullopt;
  // Cuts off the part iconv left unused: three ASCII characters to UTF-16LE fill 6 of 20 bytes,
  // out_left is 14 and 6 remain.
  out.resize(out.size() - out_left);
  return out;
}

namespace {

// Text that does not convert becomes an empty wide string, not an error. The byte copy relies on a
// little-endian host, where UTF-16LE matches char16_t in memory.
std::u16string widen_gbk(const std::string& gbk) {
  const std::string bytes = convert("UTF-16LE", "GBK", gbk).value_or("");
  std::u16string wide(bytes.size() / 2, u'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
  return wide;
}

// The whole word must be a number, so "12x" fails on the leftover character. A number too large
// for long is clamped by strtol and then fails the range test. The caller's value is overwritten
// even when the result is false.
bool parse_int(const std::string& word, long low, long high, long& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtol(word.c_str(), &end, 10);
  return *end == '\0' && value >= low && value <= high;
}

// One line's entry, or an empty optional when the line is malformed.
std::optional<CodeEntry> parse_line(const std::string& line) {
  std::istringstream words(line);
  std::vector<std::string> w;
  for (std::string word; words >> word;) w.push_back(word);
  if (w.size() != 2 && w.size() != 5) return std::nullopt;
  CodeEntry entry;
  long market = 0, type = 0;
  // The market becomes an array index in make_market_data, so its range is enforced here. Fourteen
  // bytes leave room for the terminator in the 15-byte code fields.
  if (!parse_int(w[0], 0, kMarketSlotCount - 1, market) || w[1].size() > 14) return std::nullopt;
  entry.market = static_cast<int32_t>(market);
  entry.code = w[1];
  if (w.size() == 2) {
    entry.name = "DEMO" + entry.code;
    entry.spelling = "D" + entry.code;
    return entry;
  }
  const std::optional<std::string> gbk = convert("GBK", "UTF-8", w[3]);
  // The name is measured after conversion: ten Chinese characters take 20 bytes in GBK and pass,
  // although they took 30 in UTF-8.
  if (!parse_int(w[2], 0, 11, type) || !gbk || gbk->size() > 20 || w[4].size() > 20) return std::nullopt;
  entry.type = static_cast<int32_t>(type);
  entry.type_listed = true;
  entry.name = *gbk;
  entry.spelling = w[4];
  return entry;
}

tagStockBaseIndex list_record(const CodeEntry& entry, int32_t date) {
  tagStockBaseIndex r;
  // Fields not set below go out as zeros, so the exported bytes are the same on each run.
  std::memset(&r, 0, sizeof r);
  r.key = vexo::make_stock_key(static_cast<uint8_t>(entry.market), static_cast<uint8_t>(entry.type), 2);
  vexo::set_text_field(r.code, entry.code);
  vexo::set_text_field(r.name, entry.name);
  r.set_wide_code(widen_gbk(entry.code));
  r.set_wide_name(widen_gbk(entry.name));
  r.pre_close = generated_tick(entry.code, date, 1).pre_close;
  // Limits lie a tenth either side of the previous close: 1000 gives 1100 and 900.
  r.up_limit = r.pre_close + r.pre_close / 10;
  r.down_limit = r.pre_close - r.pre_close / 10;
  r.multiplier = 1;
  r.market_value6 = 1;
  r.list_index = static_cast<uint16_t>(entry.position);
  return r;
}

// The fields the short price item carries, from the day's last generated tick.
tagMARKETDATABase snapshot_record(const CodeEntry& entry, int32_t date) {
  const tagMARKETDATABase tick = generated_tick(entry.code, date, kTicksPerDay);
  tagMARKETDATABase r;
  std::memset(&r, 0, sizeof r);
  r.pre_close = tick.pre_close;
  r.open = tick.open;
  r.high = tick.high;
  r.low = tick.low;
  r.last = tick.last;
  return r;
}

SimMasterCode master_record(int32_t market, const std::string& code, const std::string& spelling,
                            const char* end_date) {
  SimMasterCode r;
  std::memset(&r, 0, sizeof r);
  r.market = market;
  vexo::set_text_field(r.code, code);
  vexo::set_text_field(r.spelling, spelling);
  vexo::set_text_field(r.list_date, "19991110");
  vexo::set_text_field(r.end_date, end_date);
  return r;
}

// `count` events of a code, one a month from January 1990, oldest first.
EventGroup<SimSeed> seed_group(int32_t market, const std::string& code, int count) {
  EventGroup<SimSeed> group;
  for (int i = 0; i < count; ++i) {
    SimSeed s;
    std::memset(&s, 0, sizeof s);
    s.market = market;
    vexo::set_text_field(s.code, code);
    // Month and year both come from i: 0 gives 19900115, 13 gives 19910215 and 249 gives 20101015.
    s.date = (1990 + i / 12) * 10000 + (1 + i % 12) * 100 + 15;
    // The first factor cycles through 1.01 to 1.07 and the second climbs by 0.001, so neighbouring
    // events differ.
    s.first = 1.0 + 0.01 * (i % 7 + 1);
    s.second = 0.5 + 0.001 * i;
    group.records.push_back(s);
  }
  return group;
}

EventGroup<SimDividend> dividend_group(int32_t market, const std::string& code, int count) {
  EventGroup<SimDividend> group;
  for (int i = 0; i < count; ++i) {
    SimDividend d;
    std::memset(&d, 0, sizeof d);
    d.market = market;
    vexo::set_text_field(d.code, code);
    // One event a year on the same day: i = 2 gives 20120620, with values 2.1, 2.2, 2.3 and 2.4.
    d.date = 20100620 + i * 10000;
    for (int k = 0; k < 4; ++k) d.values[k] = 0.1 * (k + 1) + i;
    group.records.push_back(d);
  }
  return group;
}

template <class Record>
bool write_records(const std::string& path, const std::vector<Record>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // With no records the write is skipped, but opening with trunc has already left an empty file.
  if (!records.empty()) out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size() * sizeof(Record)));
  return static_cast<bool>(out);
}

}  // namespace

std::optional<std::vector<CodeEntry>> load_code_entries(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the code list " + path;
    return std::nullopt;
  }
  std::vector<CodeEntry> entries;
  // The next free position of each market; a market seen for the first time starts at 0.
  std::map<int32_t, uint32_t> next;
  std::map<std::pair<int32_t, std::string>, bool> seen;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Without this, a blank line in a file with CRLF endings would hold '\r', pass the blank test
    // and be refused as malformed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::optional<CodeEntry> entry = parse_line(line);
    // The entry must be tested first, since the limit check reads its market. The 6000th code of a
    // market still passes, the next one fails the load.
    if (!entry || next[entry->market] >= kCodesPerMarket) {
      error = path + ":" + std::to_string(number) + ": expected \"<market> <code> [<type> <name> <spelling>]\"";
      return std::nullopt;
    }
    // The key includes the market, so 000001 may be listed under both 0 and 1.
    if (seen[{entry->market, entry->code}]) {
      error = path + ":" + std::to_string(number) + ": code listed twice";
      return std::nullopt;
    }
    seen[{entry->market, entry->code}] = true;
    // Only accepted lines advance the counter; comments and blank lines leave no gaps.
    entry->position = next[entry->market]++;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

MarketData make_market_data(const std::vector<CodeEntry>& codes, int32_t date) {
  MarketData data;
  for (const CodeEntry& entry : codes) {
    data.lists[static_cast<size_t>(entry.market)].push_back(list_record(entry, date));
    data.snapshots[static_cast<size_t>(entry.market)].push_back(snapshot_record(entry, date));
    // Master parts 0 and 1 match the market numbers and part 2 is filled separately below, so
    // higher markets must not be pushed here.
    if (entry.market <= 1) {
      data.master[static_cast<size_t>(entry.market)].push_back(master_record(entry.market, entry.code, entry.spelling, ""));
    }
  }
  data.snapshot_version.fill(1);
  // The third part: codes that ended before today, which the terminal leaves out.
  data.master[2].push_back(master_record(0, "600999", "DTSB", "20200101"));
  data.master[2].push_back(master_record(1, "000999", "DTSZ", "20210630"));
  data.master_version = {1, 1, 1};
  // Seeds and dividends of a few codes, the SH index sharing its code text with SZ 000001, and
  // one code with more than 200 events.
  data.seeds.push_back(seed_group(1, "000001", 3));
  data.seeds.push_back(seed_group(0, "000001", 2));
  data.seeds.push_back(seed_group(0, "600000", 4));
  data.seeds.push_back(seed_group(1, "000005", 250));
  data.dividends.push_back(dividend_group(0, "600000", 3));
  data.dividends.push_back(dividend_group(1, "000001", 2));
  data.dividends.push_back(dividend_group(0, "000001", 1));
  return data;
}

bool export_market_data(const MarketData& data, const std::string& folder) {
  bool ok = true;
  for (int m = 0; m < kMarketSlotCount; ++m) {
    if (data.lists[static_cast<size_t>(m)].empty()) continue;
    // The write stands before "&& ok" so that one failed file does not stop the remaining ones
    // from being written.
    ok = write_records(folder + "/list_" + std::to_string(m) + ".bin", data.lists[static_cast<size_t>(m)]) && ok;
    ok = write_records(folder + "/snapshots_" + std::to_string(m) + ".bin", data.snapshots[static_cast<size_t>(m)]) && ok;
  }
  for (int p = 0; p < kMasterParts; ++p) {
    ok = write_records(folder + "/master_" + std::to_string(p) + ".bin", data.master[static_cast<size_t>(p)]) && ok;
  }
  std::vector<SimSeed> seeds;
  // Groups are flattened in order; their versions are not written, and the market and code in each
  // record tell them apart.
  for (const auto& group : data.seeds) seeds.insert(seeds.end(), group.records.begin(), group.records.end());
  std::vector<SimDividend> dividends;
  for (const auto& group : data.dividends) dividends.insert(dividends.end(), group.records.begin(), group.records.end());
  ok = write_records(folder + "/seeds.bin", seeds) && ok;
  return write_records(folder + "/dividends.bin", dividends) && ok;
}

}  // namespace sim
