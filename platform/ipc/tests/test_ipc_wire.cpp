// Decoding of cross-process window requests: what round-trips, and what a peer's bad bytes give.
#include <gtest/gtest.h>

#include <string>

#include "platform/ipc/internal/ipc_wire.h"

namespace {

using vexo::ipc_wire::CopyDataRequest;
using vexo::ipc_wire::FindRequest;
using vexo::ipc_wire::decode_copydata;
using vexo::ipc_wire::decode_find;
using vexo::ipc_wire::decode_header;
using vexo::ipc_wire::encode_copydata;
using vexo::ipc_wire::encode_find;
using vexo::ipc_wire::kCopyDataFixed;
using vexo::ipc_wire::kFind;
using vexo::ipc_wire::kHeaderSize;
using vexo::ipc_wire::kMaxName;

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string body_of(const std::string& request) { return request.substr(kHeaderSize); }

TEST(IpcWire, RequestsRoundTrip) {
  std::string find = encode_find(nullptr, u"历史数据下载");
  uint32_t type = 0, length = 0;
  ASSERT_TRUE(decode_header(u8(find), u8(find) + kHeaderSize, &type, &length));
  EXPECT_EQ(type, kFind);
  EXPECT_EQ(length, find.size() - kHeaderSize);
  FindRequest f;
  std::string fb = body_of(find);
  ASSERT_TRUE(decode_find(u8(fb), u8(fb) + fb.size(), &f));
  EXPECT_FALSE(f.has_class);
  EXPECT_TRUE(f.has_title);
  EXPECT_EQ(f.title, u"历史数据下载");

  std::string block(2064, 'x');
  CopyDataRequest c{0x40100005, 3000, 0x40100007, true, 9, 2064, u8(block)};
  std::string cb = body_of(encode_copydata(c));
  EXPECT_EQ(cb.size(), kCopyDataFixed + 2064);
  CopyDataRequest back;
  ASSERT_TRUE(decode_copydata(u8(cb), u8(cb) + cb.size(), &back));
  EXPECT_EQ(back.target, c.target);
  EXPECT_EQ(back.timeout_ms, 3000u);
  EXPECT_EQ(back.wparam, c.wparam);
  EXPECT_TRUE(back.wparam_is_window);
  EXPECT_EQ(back.data, 9u);
  ASSERT_EQ(back.size, 2064u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.bytes), back.size), block);
}

TEST(IpcWire, MalformedInputIsRefused) {
  const std::string find = body_of(encode_find(u"Class", u"Title"));
  const std::string copy = body_of(encode_copydata(CopyDataRequest{1, 2, 3, false, 4, 4, u8(std::string("abcd"))}));
  std::string long_name(8 + 2 * (kMaxName + 1), '\0');
  long_name[0] = static_cast<char>((kMaxName + 1) & 0xFF);
  long_name[1] = static_cast<char>((kMaxName + 1) >> 8);
  std::string huge_size = copy;
  huge_size[28] = '\xFF';  // cbData far past the end
  std::string bad_flag = copy;
  bad_flag[16] = 2;  // wParam-is-window must be 0 or 1
  struct Case {
    const char* what;
    std::string body;
    bool is_find;
  } cases[] = {
      {"empty find", "", true},
      {"find cut inside a name", find.substr(0, find.size() - 1), true},
      {"find with trailing bytes", find + "z", true},
      {"name longer than the limit", long_name, true},
      {"name length past the end", std::string("\x05\x00\x00\x00\x41\x00", 6), true},
      {"empty copydata", "", false},
      {"copydata cut in the fixed part", copy.substr(0, 20), false},
      {"copydata cut in the bytes", copy.substr(0, copy.size() - 1), false},
      {"copydata with trailing bytes", copy + "z", false},
      {"cbData past the end", huge_size, false},
      {"bad window flag", bad_flag, false},
  };
  for (const Case& c : cases) {
    const uint8_t* b = u8(c.body);
    if (c.is_find) {
      FindRequest r;
      EXPECT_FALSE(decode_find(b, b + c.body.size(), &r)) << c.what;
    } else {
      CopyDataRequest r;
      EXPECT_FALSE(decode_copydata(b, b + c.body.size(), &r)) << c.what;
    }
  }

  std::string header = encode_find(nullptr, nullptr).substr(0, kHeaderSize);
  uint32_t type, length;
  EXPECT_TRUE(decode_header(u8(header), u8(header) + header.size(), &type, &length));
  std::string bad_magic = header, bad_type = header, too_long = header;
  bad_magic[0] = 'x';
  bad_type[4] = 9;
  too_long[11] = 0x7F;
  for (const std::string& h : {bad_magic, bad_type, too_long, header.substr(0, 11)}) {
    EXPECT_FALSE(decode_header(u8(h), u8(h) + h.size(), &type, &length));
  }
}

}  // namespace
