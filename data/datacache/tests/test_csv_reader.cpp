// The CSV reader against Python's csv module: files written by csv.writer with empty fields,
// quotes, separators inside fields and Chinese text read back field by field, plus the bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/datacache/csv_reader.h"
#include "platform/testing/test_text.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "testing/support.h"

namespace {

using vexo::testing::run_python;
using vexo::testing::TempDir;
using vexo::testing::write_file;

using vexo::testing::u16;

// Our rows as Python literals of UTF-8 text: one line per row, fields joined by U+001F.
std::string rows_as_text(const std::vector<tagCSVCommonData>& rows, int32_t count) {
  std::string out;
  for (int32_t r = 0; r < count; ++r) {
    int32_t last = vexo::kCsvFields;
    while (last > 0 && rows[r].field[last - 1][0] == 0) --last;
    for (int32_t f = 0; f < last; ++f) {
      if (f > 0) out += '\x1F';
      out += vexo::u16_to_utf8(vexo::gbk_to_u16(vexo::text_field(rows[r].field[f])).value()).value();
    }
    out += '\n';
  }
  return out;
}

TEST(CsvReader, SpecExampleKeepsTheEmptyField) {
  TempDir dir;
  const std::string file = dir.file("two.csv");
  write_file(file, "a,b\r\n\r\nc,,d\r\n");
  std::vector<tagCSVCommonData> rows(4);
  ASSERT_EQ(vexoReadCSVFile(u16(file).c_str(), rows.data(), 4), 2);
  EXPECT_EQ(rows_as_text(rows, 2), "a\x1F" "b\nc\x1F\x1F" "d\n");
}

TEST(CsvReader, AgreesWithPythonCsvOnAWrittenCorpus) {
  TempDir dir;
  const std::string file = dir.file("corpus.csv");
  // Python writes the corpus with csv.writer (quotes where needed, CR LF line ends), then reads
  // it back with csv.reader and prints the rows it sees (blank rows left out) in our form.
  const auto python = run_python(R"(
import csv, sys
rows = [
    ['600000', '浦发银行', '', '10.50', ''],
    ['', '', ''],
    ['a,b', 'say "hi"', '', 'semi;colon', '两行\r\n文本'],
    ['"', '""', ' lead', 'trail ', '中,文'],
    [],
    ['only'],
    ['x'] * 25,
    ['长' * 30, 'z' * 60],
]
with open(sys.argv[1], 'w', encoding='utf-8', newline='') as f:
    csv.writer(f).writerows(rows)
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    for row in csv.reader(f):
        if not row:
            continue
        cut = []
        for field in row[:20]:
            b = field.encode('gbk')[:49]
            cut.append(b.decode('gbk', errors='ignore'))
        while cut and cut[-1] == '':
            cut.pop()
        sys.stdout.write('\x1f'.join(cut) + '\n')
)", {file});
  ASSERT_EQ(python.exit_code, 0);
  std::vector<tagCSVCommonData> rows(16);
  const int32_t count = vexoReadCSVFile(u16(file).c_str(), rows.data(), 16);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(rows_as_text(rows, count), python.out);
}

TEST(CsvReader, BoundsAndRefusals) {
  TempDir dir;
  std::vector<tagCSVCommonData> rows(3);
  EXPECT_EQ(vexoReadCSVFile(u16(dir.file("missing.csv")).c_str(), rows.data(), 3), 0);
  write_file(dir.file("empty.csv"), "");
  EXPECT_EQ(vexoReadCSVFile(u16(dir.file("empty.csv")).c_str(), rows.data(), 3), 0);
  write_file(dir.file("gbk.csv"), "\xC6\xD6\xB7\xA2,1\r\n");  // GBK bytes are not UTF-8
  EXPECT_EQ(vexoReadCSVFile(u16(dir.file("gbk.csv")).c_str(), rows.data(), 3), 0);

  // More rows than the table holds: the table is filled and nothing beyond it is written.
  write_file(dir.file("many.csv"), "1\n2\n3\n4\n5\n");
  std::vector<tagCSVCommonData> guarded(4);
  guarded[3].field[0][0] = 'G';
  EXPECT_EQ(vexoReadCSVFile(u16(dir.file("many.csv")).c_str(), guarded.data(), 3), 3);
  EXPECT_EQ(guarded[3].field[0][0], 'G');
  EXPECT_EQ(vexoReadCSVFile(u16(dir.file("many.csv")).c_str(), rows.data(), 0), 0);
  EXPECT_EQ(vexoReadCSVFile(u16(dir.file("many.csv")).c_str(), nullptr, 3), 0);

  // A file longer than the bound is read up to its last whole line within it.
  std::string big;
  const std::string line = std::string(99, 'r') + "\n";
  while (big.size() + line.size() <= static_cast<std::size_t>(vexo::kCsvMaxBytes)) big += line;
  const std::size_t whole_lines = big.size() / line.size();
  big += std::string(5000, 's');  // the line that crosses the bound
  write_file(dir.file("big.csv"), big);
  std::vector<tagCSVCommonData> table(whole_lines + 10);
  EXPECT_EQ(vexoReadCSVFile(u16(dir.file("big.csv")).c_str(), table.data(),
                            static_cast<int32_t>(table.size())),
            static_cast<int32_t>(whole_lines));
}

}  // namespace
