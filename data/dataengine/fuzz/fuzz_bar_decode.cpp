// Fuzz target of the answer decoders of the bar requests and collectors: any body is decoded
// into a day's ticks or minute bars or refused, never read or written out of bounds.
//   byte 0: bit 0 minutes (else ticks), bit 1 the 4-byte tick suffix, bits 2-4 the market;
//   byte 1: the first minute slot; the rest is the packed body.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/datacache/market_tables.h"
#include "data/dataengine/bar_decode.h"
#include "data/dataengine/quote_cache_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const int32_t market = (mode >> 2) & 0x7;
  const char* body = reinterpret_cast<const char*>(data + 2);
  const int64_t length = static_cast<int64_t>(size - 2);
  tagStockBaseIndex instrument{};
  instrument.key = vexo::make_stock_key(static_cast<uint8_t>(market), 1, 2);
  if (mode & 1) {
    const int32_t slots = _marketMinutesPerDay[market];
    std::vector<tagMinuteDataBase> day(static_cast<size_t>(slots));
    vexo::dataengine::decode_minutes(market, instrument, 0, 20240105, data[1], body, length, day.data(), slots);
  } else {
    const int32_t max = 64;
    std::vector<tagMARKETDATABase> ticks(max);
    vexo::dataengine::decode_ticks(20240105, instrument, body, length, (mode & 2) != 0, tagMARKETDATABase{},
                                   ticks.data(), max);
  }
  return 0;
}
