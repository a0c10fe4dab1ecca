// Byte format of the cross-process window requests (internal to libvexoplatform; the layout is
// drawn in platform/ipc.h). Encoders build a whole request (header and body); decoders take
// (begin, end) of a body that came from another process and accept it only when every field
// lies inside it, strings are at most kMaxName characters and nothing is left over.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace vexo::ipc_wire {

constexpr uint32_t kMagic = 0x50495856;  // "VXIP"
constexpr uint32_t kFind = 1;
constexpr uint32_t kCopyData = 2;
constexpr uint32_t kMaxBody = 16u << 20;
constexpr uint32_t kMaxName = 1024;
constexpr size_t kHeaderSize = 12;
constexpr size_t kCopyDataFixed = 32;  // COPYDATA body before its bytes

struct FindRequest {
  bool has_class = false;  // false: any class
  std::u16string class_name;
  bool has_title = false;  // false: any title
  std::u16string title;
};

struct CopyDataRequest {
  uint32_t target = 0;      // window handle in the receiving process
  uint32_t timeout_ms = 0;
  uint64_t wparam = 0;
  bool wparam_is_window = false;
  uint64_t data = 0;        // COPYDATASTRUCT::dwData
  uint32_t size = 0;        // COPYDATASTRUCT::cbData
  const uint8_t* bytes = nullptr;  // size bytes inside the decoded body
};

// Null names encode "any". A name longer than kMaxName is cut to kMaxName characters.
std::string encode_find(LPCWSTR class_name, LPCWSTR title);
// Require: size <= kMaxBody - kCopyDataFixed and bytes non-null when size > 0.
std::string encode_copydata(const CopyDataRequest& r);

// Reads the 12-byte header at begin; false unless the magic is right, the type known and the
// body length at most kMaxBody.
bool decode_header(const uint8_t* begin, const uint8_t* end, uint32_t* type, uint32_t* body_length);
bool decode_find(const uint8_t* begin, const uint8_t* end, FindRequest* out);
bool decode_copydata(const uint8_t* begin, const uint8_t* end, CopyDataRequest* out);

}  // namespace vexo::ipc_wire
