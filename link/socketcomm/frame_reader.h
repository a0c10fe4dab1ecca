// Reading one message of the server protocol (header and body) from a byte source: the socket of
// the link, or a buffer in tests and the fuzzer. The reader checks the header's lengths before
// anything is sized from them, reads the body whole and inflates a packed body into the receive
// buffer.
//
// Owned by the caller: the source and both pool buffers. No global state.
#pragma once

#include <cstdint>

#include "base/memoryfactory/vexo_memory.h"
#include "shared/net_records.h"

namespace vexo {

// Where the bytes of a frame come from.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Reads exactly n bytes into buffer; false when they cannot all be read (closed, time-out).
  virtual bool read_exact(void* buffer, uint32_t n) = 0;
};

// A source over the bytes [begin, end) of a buffer.
class BufferFrameSource : public FrameSource {
 public:
  BufferFrameSource(const uint8_t* begin, const uint8_t* end) : next_(begin), end_(end) {}
  bool read_exact(void* buffer, uint32_t n) override;
  // True when every byte has been read.
  bool at_end() const { return next_ == end_; }

 private:
  const uint8_t* next_;  // first unread byte
  const uint8_t* end_;   // one past the last byte
};

enum class FrameStatus {
  ok,
  short_read,     // the source ended or failed inside the header or the body
  too_large,      // data_len or packed_len above the bound
  bad_lengths,    // packed_len too large for a zlib stream of data_len bytes
  no_memory,      // a work buffer could not grow
  inflate_failed, // the packed body is no zlib stream, or does not inflate to exactly data_len
};

// A short text naming the status, for log lines.
const char* frame_status_text(FrameStatus status);

// Reads one frame: the 16-byte header into `head`, then the body. A packed body is read into
// `packing` and inflated into `receive`; a plain body is read straight into `receive`.
// On ok, receive.data() holds the data_len plain bytes followed by zero bytes up to at least
// `min_capacity` bytes in all. Require: max_body + 64 fits in a pool block.
// On any other status the frame is broken: the source is left somewhere inside it, and the
// caller closes the link. The buffers may then hold anything (they stay owned by the caller).
FrameStatus read_frame(FrameSource& source, vexo_memory& packing, vexo_memory& receive,
                       uint32_t min_capacity, uint32_t max_body, tagNetPacketHead& head);

}  // namespace vexo
