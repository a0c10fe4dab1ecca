/*
 * Checks a cache file that keeps one data block per calendar day of a single year. A store appends
 * the block and points the day's slot at it; a read follows the slot back to the bytes. The layout
 * the tests rely on is two 32-bit years, then 372 pairs of 32-bit start and end offsets, then the
 * blocks from byte 2984. Python scripts parse and build such files on their own, so a mistake
 * shared by writer and reader would still show. A result of 1 is success, 0 a refusal, and -1 a
 * store that could not open its file.
 */
#include "base/mathbase/day_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/support.h"

namespace {

using vexo::testing::read_file;
using vexo::testing::run_python;
using vexo::testing::TempDir;
using vexo::testing::write_file;

// Slot table handed over by the store helper; all zero, so a new file starts with no day set.
const std::vector<uint8_t> kNoSlots(vexo::daycache::kSlotTableBytes, 0);

// Widens byte by byte, which is right only for ASCII; a multi-byte UTF-8 path would turn into
// other characters.
std::u16string cache_wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The size travels separately from the pointer, so a block may hold zero bytes or be empty.
int32_t store(const std::string& path, int32_t date, const std::string& data) {
  return vexoCacheDataForPersistent(cache_wide(path).c_str(), date, kNoSlots.data(),
                                    reinterpret_cast<const uint8_t*>(data.data()),
                                    static_cast<uint32_t>(data.size()));
}

struct ReadResult {
  int32_t result;
  std::string data;
};

// Puts 16 guard bytes of 0xEE behind the size it reports, so a write past bufferSize is caught.
// The length starts at 12345, a value the reader has to replace: with 0 on a result other than 1,
// with the block size on success. The returned string is cut to that length.
ReadResult load(const std::string& path, int32_t date, uint32_t bufferSize = 4096) {
  std::vector<uint8_t> buffer(bufferSize + 16, 0xEE);
  uint32_t length = 12345;
  int32_t r = vexoReadDataFromPersistent(cache_wide(path).c_str(), date, buffer.data(), bufferSize, &length);
  for (size_t i = bufferSize; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << "written past the buffer";
  if (r != 1) {
    EXPECT_EQ(length, 0u);
  }
  return {r, std::string(reinterpret_cast<char*>(buffer.data()), length)};
}

// Parses the file with Python's struct module and checks the header, that exactly the given
// slots are set, and each slot's block. `expect` lines: "year size" then "slot start end hex".
const char* kCheckScript = R"PY(
import struct, sys
path = sys.argv[1]
lines = sys.stdin.read().split("\n")
year, size = map(int, lines[0].split())
data = open(path, "rb").read()
assert len(data) == size, ("size", len(data), size)
y1, y2 = struct.unpack_from("<ii", data, 0)
assert (y1, y2) == (year, year), ("year", y1, y2)
want = {}
for line in lines[1:]:
    if line:
        slot, start, end, block = line.split(" ") + [""] * (4 - len(line.split(" ")))
        want[int(slot)] = (int(start), int(end), bytes.fromhex(block))
for slot in range(1, 373):
    start, end = struct.unpack_from("<II", data, slot * 8)
    if slot in want:
        s, e, block = want[slot]
        assert (start, end) == (s, e), ("slot", slot, start, end)
        assert data[start:end] == block, ("block", slot)
    else:
        assert (start, end) == (0, 0), ("stray slot", slot, start, end)
print("ok")
)PY";

// High nibble first, as Python's bytes.fromhex expects: "a" becomes 61. The loop variable is
// unsigned so that bytes from 0x80 up do not become negative indexes.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A failed assert ends Python with a non-zero exit code before it prints ok, so both expectations
// catch a mismatch.
void pythonCheck(const std::string& path, const std::string& expect) {
  vexo::testing::RunResult r = run_python(kCheckScript, {path}, expect);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "ok\n");
}

TEST(DayCache, WrittenFileParsedByPython) {
  TempDir dir;
  std::string path = dir.file("2014.cache");
  const std::string first = "first block";
  // The explicit length keeps the zero byte and what follows it; built from the literal alone, the
  // string would end after 6 characters.
  const std::string second = std::string("second\0block", 12);

  ASSERT_EQ(store(path, 20140301, first), 1);
  // Blocks start at 2984: 8 header bytes plus 372 slots of 8. The 11-byte block therefore ends at
  // 2995, and March 1st uses slot (3 - 1) * 31 + 1 = 63.
  uint32_t end1 = 2984 + static_cast<uint32_t>(first.size());
  pythonCheck(path, "2014 " + std::to_string(end1) + "\n63 2984 " + std::to_string(end1) + " " + hex(first));

  // Storing the day again appends a block and repoints its slot; the old block stays.
  ASSERT_EQ(store(path, 20140301, second), 1);
  uint32_t end2 = end1 + static_cast<uint32_t>(second.size());
  pythonCheck(path, "2014 " + std::to_string(end2) + "\n63 " + std::to_string(end1) + " " +
                        std::to_string(end2) + " " + hex(second));
  EXPECT_EQ(read_file(path).substr(2984, first.size()), first);

  // First and last slot of the year, and an empty block.
  ASSERT_EQ(store(path, 20140101, "a"), 1);
  // December 31st is slot 11 * 31 + 31 = 372. Its empty block has start and end both at 3008,
  // which keeps it apart from an unset slot with 0 and 0.
  ASSERT_EQ(store(path, 20141231, ""), 1);
  pythonCheck(path, "2014 " + std::to_string(end2 + 1) + "\n63 " + std::to_string(end1) + " " +
                        std::to_string(end2) + " " + hex(second) + "\n1 " + std::to_string(end2) +
                        " " + std::to_string(end2 + 1) + " 61\n372 " + std::to_string(end2 + 1) +
                        " " + std::to_string(end2 + 1));

  EXPECT_EQ(load(path, 20140301).data, second);
  EXPECT_EQ(load(path, 20140301).result, 1);
  EXPECT_EQ(load(path, 20140101).data, "a");
  ReadResult empty = load(path, 20141231);
  EXPECT_EQ(empty.result, 1);
  EXPECT_EQ(empty.data, "");
  // A day that was not stored also reads as success with no data, so the result alone does not
  // tell it from a stored empty block.
  ReadResult noData = load(path, 20140302);
  EXPECT_EQ(noData.result, 1);
  EXPECT_EQ(noData.data, "");
  // The file holds 2014: another year reads nothing and stores nothing.
  EXPECT_EQ(load(path, 20130301).result, 0);
  std::string before = read_file(path);
  EXPECT_EQ(store(path, 20150301, "x"), 0);
  EXPECT_EQ(read_file(path), before);
}

// A file built by Python: blocks in any order, dead space, a slot table of its own.
const char* kBuildScript = R"PY(
import struct, sys
path = sys.argv[1]
blocks = {1: b"jan-first", 63: b"march", 372: b"\x00\x01\x02" * 100}
table = bytearray(2976)
body = b"dead space"
offset = 2984 + len(body)
for slot in sorted(blocks, reverse=True):
    struct.pack_into("<II", table, (slot - 1) * 8, offset, offset + len(blocks[slot]))
    body += blocks[slot]
    offset += len(blocks[slot])
open(path, "wb").write(struct.pack("<ii", 2015, 2015) + table + body)
)PY";

TEST(DayCache, ReadsAFileBuiltByPython) {
  TempDir dir;
  std::string path = dir.file("2015.cache");
  ASSERT_EQ(run_python(kBuildScript, {path}).exit_code, 0);
  EXPECT_EQ(load(path, 20150101).data, "jan-first");
  EXPECT_EQ(load(path, 20150301).data, "march");
  std::string pattern;
  for (int i = 0; i < 100; ++i) pattern += std::string("\x00\x01\x02", 3);
  ReadResult last = load(path, 20151231);
  EXPECT_EQ(last.result, 1);
  EXPECT_EQ(last.data, pattern);

  // The caller's buffer is too small for the block: refused, nothing written past it.
  EXPECT_EQ(load(path, 20151231, 299).result, 0);
  // The block is 100 * 3 = 300 bytes, so a buffer of exactly that size is enough.
  EXPECT_EQ(load(path, 20151231, 300).result, 1);

  // Our writer carries on with the file.
  ASSERT_EQ(store(path, 20150301, "march again"), 1);
  EXPECT_EQ(load(path, 20150301).data, "march again");
  EXPECT_EQ(load(path, 20150101).data, "jan-first");
}

TEST(DayCache, OutOfRangeDatesAreRefused) {
  TempDir dir;
  std::string path = dir.file("dates.cache");
  // Months 0, 13 and 99 and days 0, 32 and 99 fall outside the grid of 12 months by 31 days.
  // 2014030 is a digit short and splits into year 201, month 40, day 30.
  for (int32_t date : {20140001, 20141301, 20149901, 20140100, 20140132, 20140199, 0, -20140301, 2014030}) {
    SCOPED_TRACE(date);
    EXPECT_EQ(store(path, date, "x"), 0);
    EXPECT_EQ(load(path, date).result, 0);
  }
  EXPECT_EQ(read_file(path), "") << "a refused date creates no file";
  // February 31st has its slot like every 31st.
  EXPECT_EQ(store(path, 20140231, "x"), 1);
  EXPECT_EQ(load(path, 20140231).data, "x");
}

TEST(DayCache, DamagedFilesAreRefusedAndKept) {
  TempDir dir;
  std::string good = dir.file("good.cache");
  ASSERT_EQ(store(good, 20140301, "0123456789"), 1);
  const std::string bytes = read_file(good);

  struct Case {
    const char* what;
    std::string content;
  };
  std::string oneZero = bytes;
  // Slot n sits at byte n * 8, because the 8-byte header takes the room of a slot 0.
  oneZero.replace(63 * 8, 4, std::string(4, '\0'));  // start 0, end set
  std::string pastEnd = bytes;
  // Offsets are little-endian, so this changes the low byte of the end: 2994 (0x0BB2) becomes 3071
  // (0x0BFF), while the file is 2994 bytes long.
  pastEnd[63 * 8 + 4] = static_cast<char>(0xFF);  // end beyond the file
  const std::vector<Case> cases = {
      {"truncated header", bytes.substr(0, 2983)},
      {"one-byte file", bytes.substr(0, 1)},
      {"truncated block", bytes.substr(0, bytes.size() - 1)},
      {"slot with one offset", oneZero},
      {"block beyond the end", pastEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.file("damaged.cache");
    write_file(path, c.content);
    EXPECT_EQ(load(path, 20140301).result, 0);
  }
  // A store into a damaged header or slot writes nothing.
  for (const Case& c : {cases[0], cases[1], cases[3]}) {
    SCOPED_TRACE(c.what);
    std::string path = dir.file("damaged.cache");
    write_file(path, c.content);
    EXPECT_EQ(store(path, 20140301, "new"), 0);
    EXPECT_EQ(read_file(path), c.content);
  }
}

TEST(DayCache, OpenFailures) {
  TempDir dir;
  std::string missing = dir.file("no-such-folder/2014.cache");
  EXPECT_EQ(store(missing, 20140301, "x"), -1);
  EXPECT_EQ(load(missing, 20140301).result, 0);
  EXPECT_EQ(load(dir.file("absent.cache"), 20140301).result, 0);
  // A null path counts as a failed open for the writer (-1), while the reader answers 0 as for a
  // missing file.
  EXPECT_EQ(vexoCacheDataForPersistent(nullptr, 20140301, kNoSlots.data(), nullptr, 0), -1);
  uint32_t length = 0;
  EXPECT_EQ(vexoReadDataFromPersistent(cache_wide(dir.file("absent.cache")).c_str(), 20140301, nullptr, 0, nullptr), 0);
  EXPECT_EQ(vexoReadDataFromPersistent(nullptr, 20140301, nullptr, 0, &length), 0);
}

TEST(DayCache, WindowsSeparatorsAndNewFileSlotTable) {
  TempDir dir;
  std::u16string name = cache_wide(dir.path()) + u"\\2016.cache";
  // The caller's slot table is written as it is for a new file.
  std::vector<uint8_t> slots(vexo::daycache::kSlotTableBytes, 0);
  const std::string data = "abc";
  ASSERT_EQ(vexoCacheDataForPersistent(name.c_str(), 20160215, slots.data(),
                                       reinterpret_cast<const uint8_t*>(data.data()), 3), 1);
  // Reading through the ordinary path proves that the backslash was taken as a separator and not
  // as part of the file name. February 15th is slot 31 + 15 = 46, and the three bytes end at 2987.
  pythonCheck(dir.file("2016.cache"), "2016 2987\n46 2984 2987 616263");
}

// Each thread fills its own month, so the 112 slots are distinct but the file, its creation and
// its growing end are shared. A lost slot update would read back as empty text, and overlapping
// appends as another day's text.
TEST(DayCache, ConcurrentWritersKeepEveryDay) {
  TempDir dir;
  std::string path = dir.file("2017.cache");
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // The thread number is copied because the loop changes it while the threads run; the path is
    // shared by reference and outlives them thanks to the joins.
    writers.emplace_back([&, t] {
      for (int day = 1; day <= 28; ++day) {
        int32_t date = 20170000 + (t + 1) * 100 + day;
        EXPECT_EQ(store(path, date, "day " + std::to_string(date)), 1);
      }
    });
  }
  for (std::thread& w : writers) w.join();
  for (int t = 0; t < 4; ++t) {
    for (int day = 1; day <= 28; ++day) {
      int32_t date = 20170000 + (t + 1) * 100 + day;
      EXPECT_EQ(load(path, date).data, "day " + std::to_string(date));
    }
  }
}

}  // namespace
