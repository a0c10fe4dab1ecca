// The frame reader over buffers: well-formed frames of every form, and each way a frame can lie
// about its lengths or its body.
#include "link/socketcomm/frame_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/socketcomm/vexo_socket.h"

namespace {

using vexo::FrameStatus;

std::string head_bytes(uint32_t command, uint32_t data_len, uint32_t packed_len, uint32_t hwnd) {
  tagNetPacketHead head{command, data_len, packed_len, hwnd};
  return std::string(reinterpret_cast<const char*>(&head), sizeof head);
}

std::string deflate(const std::string& body) {
  uLongf n = compressBound(body.size());
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(body.data()),
            body.size(), 9);
  out.resize(n);
  return out;
}

std::string plain_frame(const std::string& body, uint32_t hwnd = 0) {
  return head_bytes(0x20003, static_cast<uint32_t>(body.size()), 0, hwnd) + body;
}

std::string packed_frame(const std::string& body, uint32_t data_len) {
  std::string packed = deflate(body);
  return head_bytes(0x20003, data_len, static_cast<uint32_t>(packed.size()), 7) + packed;
}

struct Read {
  FrameStatus status;
  tagNetPacketHead head;
  std::string body;  // data_len bytes on ok
};

Read read_one(const std::string& bytes, uint32_t min_capacity = 0, uint32_t max_body = kMaxFrameBody) {
  auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
  vexo::BufferFrameSource source(begin, begin + bytes.size());
  vexo_memory packing, receive;
  Read r{};
  r.status = vexo::read_frame(source, packing, receive, min_capacity, max_body, r.head);
  if (r.status == FrameStatus::ok) r.body.assign(receive.data(), r.head.data_len);
  return r;
}

TEST(FrameReader, ReadsEveryWellFormedForm) {
  const std::string body = "snapshot records " + std::string(300, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    std::string body;
  } cases[] = {
      {"plain", plain_frame(body, 0x1234), body},
      {"compressed", packed_frame(body, static_cast<uint32_t>(body.size())), body},
      {"empty plain", plain_frame(""), ""},
      {"empty compressed", packed_frame("", 0), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read r = read_one(c.bytes);
    ASSERT_EQ(r.status, FrameStatus::ok);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(+r.head.data_len, c.body.size());
  }
  EXPECT_EQ(+read_one(plain_frame(body, 0x1234)).head.reply_hwnd, 0x1234u);
}

TEST(FrameReader, PadsTheBodyWithZerosUpToTheMinimumCapacity) {
  const std::string bytes = packed_frame("abc", 3);
  auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
  vexo::BufferFrameSource source(begin, begin + bytes.size());
  vexo_memory packing, receive;
  // The buffer is dirty from an earlier, longer message: sizing clears it.
  receive.Copy(std::string(600, 'z').data(), 600);
  tagNetPacketHead head{};
  ASSERT_EQ(vexo::read_frame(source, packing, receive, 557, kMaxFrameBody, head), FrameStatus::ok);
  EXPECT_EQ(std::string(receive.data(), 3), "abc");
  EXPECT_EQ(std::string(receive.data() + 3, 554), std::string(554, '\0'));
}

TEST(FrameReader, RefusesFramesThatLie) {
  const std::string body(1000, 'q');
  std::string packed = deflate(body);
  std::string garbage = packed;
  garbage[garbage.size() / 2] ^= 0x55;
  struct Case {
    const char* what;
    std::string bytes;
    FrameStatus status;
  } cases[] = {
      {"data_len 0xFFFFFFF0, plain", head_bytes(1, 0xFFFFFFF0u, 0, 0) + "abc", FrameStatus::too_large},
      {"data_len 0xFFFFFFF0, packed", head_bytes(1, 0xFFFFFFF0u, 20, 0) + packed, FrameStatus::too_large},
      {"packed_len 0xFFFFFFFF", head_bytes(1, 10, 0xFFFFFFFFu, 0) + packed, FrameStatus::too_large},
      {"data_len just above the bound", head_bytes(1, kMaxFrameBody + 1, 0, 0), FrameStatus::too_large},
      {"packed_len beyond any stream of data_len", head_bytes(1, 10, 200, 0) + std::string(200, 'x'),
       FrameStatus::bad_lengths},
      {"packed_len larger than the body sent", head_bytes(1, 1000, static_cast<uint32_t>(packed.size() + 5), 0) + packed,
       FrameStatus::short_read},
      {"plain body cut short", head_bytes(1, 100, 0, 0) + std::string(60, 'x'), FrameStatus::short_read},
      {"header cut short", head_bytes(1, 0, 0, 0).substr(0, 9), FrameStatus::short_read},
      {"inflates to one byte more than data_len", head_bytes(1, 999, static_cast<uint32_t>(packed.size()), 0) + packed,
       FrameStatus::inflate_failed},
      {"inflates to one byte less than data_len", head_bytes(1, 1001, static_cast<uint32_t>(packed.size()), 0) + packed,
       FrameStatus::inflate_failed},
      {"a stream where data_len is 0", head_bytes(1, 0, static_cast<uint32_t>(deflate("x").size()), 0) + deflate("x"),
       FrameStatus::inflate_failed},
      {"corrupt stream", head_bytes(1, 1000, static_cast<uint32_t>(garbage.size()), 0) + garbage,
       FrameStatus::inflate_failed},
      {"no zlib stream at all", head_bytes(1, 5, 5, 0) + "hello", FrameStatus::inflate_failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_one(c.bytes).status, c.status);
  }
}

TEST(FrameReader, ReadsFramesBackToBackAndReusesItsBuffers) {
  const std::string stream = packed_frame("first", 5) + plain_frame("") + plain_frame("third");
  auto* begin = reinterpret_cast<const uint8_t*>(stream.data());
  vexo::BufferFrameSource source(begin, begin + stream.size());
  vexo_memory packing, receive;
  std::vector<std::string> bodies;
  tagNetPacketHead head{};
  const int64_t blocks_before = vexo_memory_blocks_in_use();
  while (!source.at_end()) {
    ASSERT_EQ(vexo::read_frame(source, packing, receive, 0, kMaxFrameBody, head), FrameStatus::ok);
    bodies.emplace_back(receive.data(), head.data_len);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"first", "", "third"}));
  EXPECT_LE(vexo_memory_blocks_in_use() - blocks_before, 2);
}

}  // namespace
