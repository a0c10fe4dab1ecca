/*
 * Decodes two kinds of answer bodies into snapshots and index totals without touching a window. A
 * series answer is first checked against the expected market and position, then its records are
 * decoded one after another into a single running snapshot, which is handed to the callback after
 * each step. A statistics answer is read from fixed offsets once its length and code match.
 */
#include "terminal/panels/chart_position_answers.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/zipunit/zip_snapshot.h"

namespace {

constexpr int32_t kSeriesHeader = 21;
constexpr int32_t kStatisticsLength = 63;
constexpr int32_t kGap = 4;

// Copies the bytes because the fields lie at unaligned offsets, such as the int32 at 17.
template <class T>
T read_at(const char* data, size_t at) {
  T value;
  std::memcpy(&value, data + at, sizeof value);
  return value;
}

// The decoders of a series answer by the record's market.
int decode_full(int market, int date, const char* p, const char* end, tagMARKETDATABase& s, const tagStockBaseIndex& i) {
  if (market <= 1) return unzip_snapshot_client(date, p, end, &s, &i);
  if (market <= 6) return unzip_future_client(date, p, end, &s, &i);
  return unzip_commodity_client(date, p, end, &s, &i);
}

int decode_change(uint32_t word, int date, const char* p, const char* end, tagMARKETDATABase& s,
                  const tagStockBaseIndex& i) {
  const uint32_t market = (word >> 14) & 0x1F;
  if (market <= 1) return unzip_snapshot_incre2(date, p, end, &s, &i, (word & 0x8) != 0, true);
  if (market <= 6) return unzip_future_incre(date, p, end, &s, &i, true);
  return unzip_commodity_incre(date, p, end, &s, &i, true);
}

}  // namespace

SeriesWalk WalkSeriesAnswer(const char* data, int32_t length, int32_t market, int32_t position,
                            const std::function<void(const tagMARKETDATABase&)>& add) {
  SeriesWalk walk;
  if (data == nullptr || length < kSeriesHeader + 4) return walk;
  const int32_t stated = read_at<int32_t>(data, 17);
  if (stated <= 0) return walk;
  const uint32_t first = read_at<uint32_t>(data, kSeriesHeader);
  // For example, a leading word of 0x284000 gives market 1 (bits 14-18) and position 5 (bits 19
  // and up).
  if (static_cast<int32_t>((first >> 14) & 0x1F) != market || static_cast<int32_t>(first >> 19) != position) {
    walk.fate = SeriesFate::other_instrument;
    return walk;
  }
  tagStockBaseIndex instrument{};
  const int32_t date = _dataQuote != nullptr ? _dataQuote->GetStockByIndex(market, position, instrument) : -1;
  if (date == -1) {
    walk.fate = SeriesFate::unknown;
    return walk;
  }
  walk.fate = SeriesFate::walked;
  const char* p = data + kSeriesHeader;
  // With a stated length of 200 in a body of 100 bytes, the end falls 79 bytes after the header,
  // at the body's end.
  const char* end = data + kSeriesHeader + std::min<int64_t>(stated, length - kSeriesHeader);
  const bool gaps = data[16] != 0;
  // One snapshot is passed to every decoder, so a change record builds on what the records before
  // it left.
  tagMARKETDATABase& s = walk.last;
  bool clear_first = true;
  if (data[15] == 0) {
    const int used = decode_full(market, date, p, end, s, instrument);
    if (used <= 0 || used > end - p) return walk;
    p += used;
    add(s);
    walk.decoded = true;
    clear_first = false;
  }
  while (end - p >= 4) {
    const int used = decode_change(read_at<uint32_t>(p, 0), date, p, end, s, instrument);
    if (used <= 0 || used > end - p) break;
    p += used;
    if (clear_first) {
      s.volume_changed = 0;
      s.current_volume = 0;
      clear_first = false;
    }
    // The gap is capped at the bytes that remain, so p never passes end after the last record.
    p += gaps ? std::min<int64_t>(kGap, end - p) : 0;
    add(s);
    walk.decoded = true;
  }
  return walk;
}

bool ReadIndexStatistics(const char* data, int32_t length, const char* code, IndexStatistics& out) {
  if (data == nullptr || length < kStatisticsLength || read_at<int32_t>(data, 16) == 0) return false;
  // Both codes are cut at 15 bytes, so the comparison stays bounded even without a terminator.
  if (std::string_view(data + 1, strnlen(data + 1, 15)) != std::string_view(code, strnlen(code, 15))) return false;
  out.bid = read_at<int64_t>(data, 35);
  out.ask = read_at<int64_t>(data, 43);
  out.rising = read_at<int32_t>(data, 51);
  out.falling = read_at<int32_t>(data, 55);
  out.flat = read_at<int32_t>(data, 59);
  return true;
}
