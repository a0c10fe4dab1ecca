// Fuzz target for the decoders of cross-process window requests: the first byte picks the
// decoder, the rest is the body another process sent. A body that decodes must encode back to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ipc/internal/ipc_wire.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vexo::ipc_wire;
  if (size == 0) return 0;
  const uint8_t* begin = data + 1;
  const uint8_t* end = data + size;
  switch (data[0] % 3) {
    case 0: {
      uint32_t type, length;
      if (decode_header(begin, end, &type, &length)) check(length <= kMaxBody);
      break;
    }
    case 1: {
      FindRequest r;
      if (decode_find(begin, end, &r)) {
        check(r.class_name.size() <= kMaxName && r.title.size() <= kMaxName);
        std::string again = encode_find(r.has_class ? r.class_name.c_str() : nullptr,
                                        r.has_title ? r.title.c_str() : nullptr);
        // Names with a NUL inside are cut by the encoder; others round-trip.
        if (r.class_name.find(u'\0') == std::u16string::npos && r.title.find(u'\0') == std::u16string::npos) {
          check(again.compare(kHeaderSize, std::string::npos, reinterpret_cast<const char*>(begin),
                              static_cast<size_t>(end - begin)) == 0);
        }
      }
      break;
    }
    default: {
      CopyDataRequest r;
      if (decode_copydata(begin, end, &r)) {
        check(r.bytes + r.size == end);
        std::string again = encode_copydata(r);
        check(again.compare(kHeaderSize, std::string::npos, reinterpret_cast<const char*>(begin),
                            static_cast<size_t>(end - begin)) == 0);
      }
      break;
    }
  }
  return 0;
}
