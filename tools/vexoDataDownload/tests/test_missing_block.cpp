// The download program's check of the missing-data blocks it is handed.
#include "tools/vexoDataDownload/missing_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vexo::download {
namespace {

tagMissingDataBlock block(const char* codes, int32_t frequency, int32_t from, int32_t to) {
  tagMissingDataBlock b;
  std::memset(&b, 0, sizeof b);
  b.m_hWnd = 77;
  b.m_nFrequency = frequency;
  std::strncpy(b.m_szCodes, codes, sizeof(b.m_szCodes) - 1);
  b.m_nFromDate = from;
  b.m_nToDate = to;
  return b;
}

TEST(MissingBlock, AcceptsWellFormedBlocksAndRefusesTheRest) {
  const tagMissingDataBlock good = block("SH600000,SZ000001,", 1, 20231225, 20231227);
  auto parsed = parse_missing_block(&good, sizeof good);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->window, 77);
  EXPECT_EQ(parsed->frequency, 1);
  EXPECT_EQ(parsed->names, (std::vector<std::string>{"SH600000", "SZ000001"}));
  EXPECT_EQ(parsed->from, 20231225);
  EXPECT_EQ(parsed->to, 20231227);

  struct Case {
    const char* what;
    tagMissingDataBlock b;
    uint32_t size;
  };
  tagMissingDataBlock unterminated = good;
  std::memset(unterminated.m_szCodes, 'A', sizeof(unterminated.m_szCodes));
  const Case refused[] = {
      {"short", good, sizeof(good) - 1},
      {"daily bars", block("SH600000,", 100, 20231225, 20231227), sizeof good},
      {"dates out of order", block("SH600000,", 0, 20231227, 20231225), sizeof good},
      {"no date", block("SH600000,", 0, 0, 20231225), sizeof good},
      {"no instrument", block(",,", 0, 20231225, 20231227), sizeof good},
      {"a folder in a name", block("SH../x,", 0, 20231225, 20231227), sizeof good},
      {"unterminated list", unterminated, sizeof good},
  };
  for (const Case& c : refused) EXPECT_FALSE(parse_missing_block(&c.b, c.size)) << c.what;
  EXPECT_FALSE(parse_missing_block(nullptr, sizeof good));
}

}  // namespace
}  // namespace vexo::download
