// The readers of the upgrade download: chunks of cmd_filedown, the package list and its entries.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/shell/upgrade_packets.h"

namespace {

using namespace vexo::shell;

// Builds an answer with a 145-byte header: status at 0, total at 132, offset at 136, the "more"
// flag at 140 and the length at 141, with the data behind it. memcpy is used because the length
// lies on an odd address. The length is separate from data.size(), so a case can claim more or
// less than it carries.
std::string chunk(int32_t status, int32_t total, int32_t offset, bool more, int32_t length, const std::string& data) {
  std::string answer(145, '\0');
  std::memcpy(answer.data(), &status, 4);
  std::memcpy(answer.data() + 132, &total, 4);
  std::memcpy(answer.data() + 136, &offset, 4);
  answer[140] = more ? 1 : 0;
  std::memcpy(answer.data() + 141, &length, 4);
  return answer + data;
}

TEST(DownloadChunk, OnlyChunksThatContinueTheFileInsideItsBoundsAreTaken) {
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    // The result of the last chunk only; earlier results in a case are overwritten.
    ChunkResult last;
    std::string bytes;
  } cases[] = {
      {"one chunk", {chunk(0, 3, 0, false, 3, "abc")}, ChunkResult::done, "abc"},
      {"two chunks", {chunk(0, 5, 0, true, 3, "abc"), chunk(0, 5, 3, false, 2, "de")}, ChunkResult::done, "abcde"},
      {"an empty file", {chunk(0, 0, 0, false, 0, "")}, ChunkResult::done, ""},
      {"status not 0", {chunk(8, 3, 0, false, 3, "abc")}, ChunkResult::failed, ""},
      {"short of the total", {chunk(0, 4, 0, false, 3, "abc")}, ChunkResult::failed, "abc"},
      {"a wrong offset", {chunk(0, 5, 0, true, 3, "abc"), chunk(0, 5, 2, false, 2, "de")}, ChunkResult::failed, "abc"},
      {"a length past the answer", {chunk(0, 5, 0, false, 5, "abc")}, ChunkResult::failed, ""},
      {"a negative length", {chunk(0, 3, 0, false, -1, "abc")}, ChunkResult::failed, ""},
      {"past the total", {chunk(0, 2, 0, false, 3, "abc")}, ChunkResult::failed, ""},
      {"a total above the limit", {chunk(0, 101, 0, false, 3, "abc")}, ChunkResult::failed, ""},
      {"a negative total", {chunk(0, -5, 0, false, 0, "")}, ChunkResult::failed, ""},
      {"the total changes", {chunk(0, 5, 0, true, 3, "abc"), chunk(0, 6, 3, false, 3, "def")}, ChunkResult::failed, "abc"},
      {"a short header", {std::string(144, '\0')}, ChunkResult::failed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadProgress progress;
    ChunkResult result = ChunkResult::failed;
    // The progress carries the total and the bytes from chunk to chunk, and 100 is the largest
    // total accepted, which is why 101 fails.
    for (const std::string& answer : c.chunks) result = TakeDownloadChunk(answer, 100, progress);
    EXPECT_EQ(result, c.last);
    // A refused chunk adds nothing: after "abc", a chunk at offset 2 instead of 3 leaves "abc". An
    // accepted chunk stays even if the file then ends short, as with 3 of 4 bytes.
    EXPECT_EQ(progress.bytes, c.bytes);
  }
}

TEST(PackageList, EntriesOfFourFieldsWithSafeFileNames) {
  // A 4-byte count goes in front of the text, given separately so that it can disagree with the
  // text's real length.
  auto answer = [](const std::string& text, int32_t n) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &n, 4);
    return bytes + text;
  };
  EXPECT_EQ(ParsePackageList(answer("a;;b;", 5)), (std::vector<std::string>{"a", "b"}));
  // The count bounds the reading: with 1, only the "a" of "a;b" is seen.
  EXPECT_EQ(ParsePackageList(answer("a;b", 1)), (std::vector<std::string>{"a"}));
  EXPECT_FALSE(ParsePackageList(answer("abc", 4)));
  EXPECT_FALSE(ParsePackageList(answer("abc", 0)));
  EXPECT_FALSE(ParsePackageList(answer("abc", -1)));
  EXPECT_FALSE(ParsePackageList("ab"));

  // The second field is UTF-8 and comes back as UTF-16; the other three stay as bytes.
  const std::optional<PackageEntry> entry = ParsePackageEntry("comm,\xe9\x80\x9a\xe8\xae\xaf,2.5,comm.zip");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "comm");
  EXPECT_EQ(entry->display, u"通讯");
  EXPECT_EQ(entry->version, "2.5");
  EXPECT_EQ(entry->file, "comm.zip");
  // Too few fields, too many, an empty name, and then a name, a version of 10 characters and a
  // file name of 30 that are each too long.
  for (const char* bad : {"a,b,c", "a,b,c,d,e", ",b,c,d", "aaaaaaaaaaaaaaaaaaaa,b,c,d", "a,b,1234567890,d",
                          "a,b,c,123456789012345678901234567890"}) {
    EXPECT_FALSE(ParsePackageEntry(bad)) << bad;
  }
  // Both kinds of slash, the colon and two dots in a row are refused, even inside a name such as
  // "x..zip".
  for (const char* unsafe : {"", "../x.zip", "a/b.zip", "a\\b.zip", "c:x.zip", "x..zip"}) {
    EXPECT_FALSE(PackageFileNameSafe(unsafe)) << unsafe;
  }
  EXPECT_TRUE(PackageFileNameSafe("comm.zip"));
}

}  // namespace
