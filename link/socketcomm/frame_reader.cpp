#include "link/socketcomm/frame_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vexo {

bool BufferFrameSource::read_exact(void* buffer, uint32_t n) {
  if (static_cast<size_t>(end_ - next_) < n) {
    next_ = end_;
    return false;
  }
  if (n > 0) std::memcpy(buffer, next_, n);
  next_ += n;
  return true;
}

const char* frame_status_text(FrameStatus status) {
  switch (status) {
    case FrameStatus::ok: return "ok";
    case FrameStatus::short_read: return "short read";
    case FrameStatus::too_large: return "length above the bound";
    case FrameStatus::bad_lengths: return "packed length disagrees with the plain length";
    case FrameStatus::no_memory: return "no pool block";
    case FrameStatus::inflate_failed: return "body does not inflate to its length";
  }
  return "?";
}

FrameStatus read_frame(FrameSource& source, vexo_memory& packing, vexo_memory& receive,
                       uint32_t min_capacity, uint32_t max_body, tagNetPacketHead& head) {
  if (!source.read_exact(&head, sizeof head)) return FrameStatus::short_read;
  const uint32_t data_len = head.data_len;
  const uint32_t packed_len = head.packed_len;
  if (data_len > max_body || packed_len > max_body) return FrameStatus::too_large;
  // deflate never makes data_len bytes longer than compressBound(data_len).
  if (packed_len != 0 && packed_len > compressBound(data_len)) return FrameStatus::bad_lengths;

  // One byte more than the body needs: the inflate below uses it to see an overlong stream.
  const uint32_t capacity = std::max(data_len, std::min(min_capacity, max_body)) + 1;
  if (receive.GetBuf(static_cast<int32_t>(capacity)) == nullptr) return FrameStatus::no_memory;

  if (packed_len == 0) {
    return source.read_exact(receive.data(), data_len) ? FrameStatus::ok : FrameStatus::short_read;
  }
  if (packing.GetBuf(static_cast<int32_t>(packed_len)) == nullptr) return FrameStatus::no_memory;
  if (!source.read_exact(packing.data(), packed_len)) return FrameStatus::short_read;
  // Room for data_len + 1 bytes shows a longer stream as a length mismatch, also for data_len 0
  // (where zlib's uncompress would otherwise inflate into a scratch byte and report 0 bytes).
  uLongf inflated = uLongf{data_len} + 1;
  int rc = uncompress(reinterpret_cast<Bytef*>(receive.data()), &inflated,
                      reinterpret_cast<const Bytef*>(packing.data()), packed_len);
  if (rc != Z_OK || inflated != data_len) return FrameStatus::inflate_failed;
  return FrameStatus::ok;
}

}  // namespace vexo
