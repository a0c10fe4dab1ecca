// Reading records out of byte ranges and the 8-bit text fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shared/net_records.h"
#include "shared/record_io.h"

namespace {

TEST(ReadRecord, RefusesShortOrBrokenRanges) {
  std::vector<unsigned char> bytes(sizeof(tagNetPacketHead) + 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i + 1);
  const unsigned char* begin = bytes.data();

  const tagNetPacketHead untouched{0xDEAD, 1, 2, 3};
  const struct {
    const char* what;
    const void* begin;
    const void* end;
  } refused[] = {
      {"empty", begin, begin},
      {"one byte short", begin, begin + sizeof(tagNetPacketHead) - 1},
      {"end before begin", begin + sizeof(tagNetPacketHead), begin},
      {"null begin", nullptr, begin + 16},
      {"null end", begin, nullptr},
  };
  for (const auto& c : refused) {
    tagNetPacketHead head = untouched;
    EXPECT_FALSE(vexo::read_record(c.begin, c.end, head)) << c.what;
    EXPECT_EQ(std::memcmp(&head, &untouched, sizeof head), 0) << c.what;
  }

  // Exactly the record's size, and a record at an odd address inside a longer range.
  tagNetPacketHead head{};
  ASSERT_TRUE(vexo::read_record(begin, begin + sizeof head, head));
  EXPECT_EQ(+head.command, 0x04030201u);
  EXPECT_EQ(+head.reply_hwnd, 0x100F0E0Du);
  ASSERT_TRUE(vexo::read_record(begin + 3, begin + bytes.size(), head));
  EXPECT_EQ(+head.command, 0x07060504u);
  EXPECT_FALSE(vexo::read_record(begin + 4, begin + bytes.size(), head));
}

// A short body read under AddressSanitizer: the exact-size heap block has no slack, so a read
// past its end would be reported.
TEST(ReadRecord, NeverTouchesBytesPastTheEnd) {
  for (std::size_t size = 0; size <= sizeof(tagUserLogonAnswer); size += 37) {
    std::vector<char> body(size, '\x5A');
    tagUserLogonAnswer answer{};
    EXPECT_EQ(vexo::read_record(body.data(), body.data() + body.size(), answer),
              size >= sizeof answer);
  }
}

TEST(TextField, ReadsUpToTheTerminatorOrTheFieldEnd) {
  tagSubscribeItem item{};
  std::memcpy(item.code, "600000", 6);
  EXPECT_EQ(vexo::text_field(item.code), "600000");
  std::memset(item.code, '7', sizeof item.code);  // no terminator at all
  item.version = 0x31313131;                      // "1111" right behind the field
  EXPECT_EQ(vexo::text_field(item.code), std::string(15, '7'));
}

TEST(TextField, StoresTerminatedAndNeverSplitsAGbkCharacter) {
  const struct {
    std::string text;
    std::string stored;
  } cases[] = {
      {"", ""},
      {"IF2406", "IF2406"},
      {"0123456789abcdefghij", "0123456789ab"},               // 12 bytes of a 13-byte field
      {"\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0"},
      {"ab\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0\xC6\xD6", "ab\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0\xC6\xD6"},
      // 13 bytes: the last character would need the terminator's byte and is left out whole.
      {"abc\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0\xC6\xD6", "abc\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0"},
  };
  for (const auto& c : cases) {
    tagSubscribeOrderItem item;
    std::memset(&item, 0xEE, sizeof item);
    vexo::set_text_field(item.key, c.text);
    EXPECT_EQ(vexo::text_field(item.key), c.stored) << c.text;
    for (std::size_t i = c.stored.size(); i < sizeof item.key; ++i) EXPECT_EQ(item.key[i], 0) << i;
    EXPECT_EQ(item.operation, 0xEE);  // the next field is untouched
  }
}

}  // namespace
