// The server side of the message framing: building a frame (16-byte header, body plain or as
// one zlib stream) and cutting the frames out of the bytes a connection delivers.
//
// This is an implementation of its own, apart from the client's reader, so that the tests of
// the link meet a second reading of the protocol.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/net_records.h"

namespace sim {

// Largest body a frame may announce, plain or packed.
inline constexpr uint32_t kMaxBody = 64u * 1024 * 1024;

enum class BodyForm {
  plain,       // packed_len 0
  compressed,  // always a zlib stream
  shorter,     // a zlib stream when that is shorter than the body, else plain
};

// The bytes of one frame.
std::string encode_frame(uint32_t command, std::string_view body, uint32_t reply_hwnd, BodyForm form);

struct Frame {
  uint32_t command = 0;
  uint32_t reply_hwnd = 0;
  bool was_compressed = false;
  std::string body;  // plain body, data_len bytes
};

enum class TakeResult { frame, need_more, broken };

// Takes the first whole frame off the front of `pending` (the bytes received and not yet used).
// broken: lengths above kMaxBody, or a packed body that does not inflate to exactly data_len;
// `why` then says which.
TakeResult take_frame(std::string& pending, Frame& frame, std::string& why);

}  // namespace sim
