// The download program's side of the hand-over of old history: the 2,064-byte missing-data block
// that a consumer's pre-handler sends by WM_COPYDATA, checked before anything reads it, and the
// list of (instrument, trade date) pairs it asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/dataengine/data_collector.h"

namespace vexo::download {

// A block whose fields were checked: frequency 0 (ticks) or 1 (minute bars), a NUL-terminated
// code list of safe names (prefix and code), dates YYYYMMDD with from <= to.
struct MissingRequest {
  int32_t window = 0;                // the consumer window named in the block
  int32_t frequency = 0;             // 0 ticks, 1 minute bars
  std::vector<std::string> names;    // SH600000 ...
  int32_t from = 0;                  // first date
  int32_t to = 0;                    // last date
};

// Checks [data, data + size): nullopt (logged) for a block of another size, an unterminated or
// empty code list, an unsafe name, a frequency other than 0 and 1, or dates out of order.
std::optional<MissingRequest> parse_missing_block(const void* data, uint32_t size);

}  // namespace vexo::download
