// Fuzz target: the frame reader over arbitrary bytes, frame after frame until the input ends or
// a frame is refused. A smaller bound than the link's keeps each run fast; the checks are the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/socketcomm/frame_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::BufferFrameSource source(data, data + size);
  vexo_memory packing;
  vexo_memory receive;
  const uint32_t min_capacity = size > 0 ? data[0] * 4u : 0;
  while (!source.at_end()) {
    tagNetPacketHead head{};
    if (vexo::read_frame(source, packing, receive, min_capacity, 1u << 20, head) !=
        vexo::FrameStatus::ok) {
      break;
    }
    // The whole body and the zero room behind it are readable.
    const uint32_t room = head.data_len > min_capacity ? head.data_len : min_capacity;
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < room; ++i) sum = sum + static_cast<uint8_t>(receive.data()[i]);
    for (uint32_t i = head.data_len; i < room; ++i) {
      if (receive.data()[i] != 0) __builtin_trap();
    }
  }
  return 0;
}
