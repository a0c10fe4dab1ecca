// Decoding of packed answers into bar records and the writing of a daily answer, shared by the
// bar requests (bar_requests.h) and the history collectors (data_collector.h). Not exported.
//
// Every decoder is given the end of its input and refuses, with a log line, a body that ends
// inside a record, a record that does not decode, a decoder that makes no progress, and more
// records than the target holds; on refusal the caller writes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/market_records.h"

namespace vexo::dataengine {

// The joined name (prefix and code) of an answer's market and GBK code, or nullopt (logged) when
// the market has no bar files or the code cannot name a file.
std::optional<std::u16string> answer_file_name(int32_t market, std::string_view code);

// Decodes the packed ticks of [data, data + length), each a change applied to the one before
// (the first to `base`), into out[0 .. max); `suffix`: 4 bytes to skip follow every tick.
// Returns the number of ticks, or -1 on refusal.
int32_t decode_ticks(int32_t date, const tagStockBaseIndex& instrument, const char* data,
                     int64_t length, bool suffix, const tagMARKETDATABase& base,
                     tagMARKETDATABase* out, int32_t max);

// Decodes the packed minute bars of [data, data + length) into day[first_slot], day[first_slot
// + 1] ... (day has room for `slots` bars). A bar whose own slot differs is logged and kept at
// the expected slot. Returns the slot after the last bar, or -1 on refusal (a first slot outside
// the day, more bars than the day holds).
int32_t decode_minutes(int32_t market, const tagStockBaseIndex& instrument, int32_t position,
                       int32_t date, int32_t first_slot, const char* data, int64_t length,
                       tagMinuteDataBase* day, int32_t slots);

// Merges a daily answer into the daily file at `path`: the stored bars dated before `begin` are
// kept, the `count` decoded bars follow; the file is replaced through a temporary file. Takes the
// market's daily lock, then the file's FileWriteLock from the read to the replacement. False (logged, file unchanged) when the answer is refused or the file
// cannot be written; true when written or when there was nothing to write (count 0).
bool write_daily_answer(int32_t market, const tagStockBaseIndex& instrument,
                        const std::u16string& path, const char* data, int64_t length,
                        int32_t count, uint32_t begin);

}  // namespace vexo::dataengine
