// The grid lists' item interface: the SetItemText forms, text capacities, numeric keys parsed from
// texts (万 and 亿, saturated), and column sums and averages checked against Python's formatting.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "ui/windowbase/modules/tests/list_test_util.h"

namespace {

using wb_test::AnyGrid;
using wb_test::set_columns;
using wb_test::text_at;

// The row is a display position, which _rowIndex turns into a data row; it must exist, as nothing
// checks it. The bytes are copied out because cells may start at odd offsets, where an int32_t
// pointer would be misaligned.
int32_t key32(const vexoListGrid& g, int row, int column) {
  int32_t v;
  std::memcpy(&v, g.CellOf(g._rowIndex[row], column)->numericKey, 4);
  return v;
}

// Meant for a column sorted by vexoListWnd_SortByInt64, whose key takes all eight bytes. The sort
// callback decides how the key is stored, so the reader has to match the column.
int64_t key64(const vexoListGrid& g, int row, int column) {
  int64_t v;
  std::memcpy(&v, g.CellOf(g._rowIndex[row], column)->numericKey, 8);
  return v;
}

// Reads the same eight bytes as key64 but as a double; on an integer column the bits would make a
// meaningless number.
double keyd(const vexoListGrid& g, int row, int column) {
  double v;
  std::memcpy(&v, g.CellOf(g._rowIndex[row], column)->numericKey, 8);
  return v;
}

class GridItems : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    set_columns(g.grid(), {12, 20, 20, 20});
    // The sort callback gives each column its key type: 32-bit in column 1, 64-bit in column 2,
    // double in column 3. They are set before any text is written, so the texts are parsed to the
    // right type.
    g->SetColumnSortCallBack(0, 1, vexoListWnd_SortByLong);
    g->SetColumnSortCallBack(0, 2, vexoListWnd_SortByInt64);
    g->SetColumnSortCallBack(0, 3, vexoListWnd_SortByDouble);
    for (int r = 0; r < 3; ++r) ASSERT_EQ(g.InsertItem(r, 0), 1);
  }
  // The parameter picks the class, true for List and false for vexoListWnd. It can be read in a
  // member initialiser because gtest sets it before it constructs the fixture.
  AnyGrid g = AnyGrid::make(GetParam());
};

INSTANTIATE_TEST_SUITE_P(BothClasses, GridItems, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "List" : "vexoListWnd"; });

TEST_P(GridItems, TextFormsKeepOrClearColours) {
  g->SetItemText(0, 0, 0x0000FF, 0x00FF00, u"a");
  const tagListCell* cell = g->CellOf(0, 0);
  // The unary plus hands the macro a copy of the value, since it takes its arguments by reference
  // and a packed field cannot be bound to one.
  EXPECT_EQ(+cell->textColor, 0x0000FFu);
  EXPECT_EQ(+cell->backColor, 0x00FF00u);
  g->SetItemText(0, 0, 0, u"b");  // colour 0 keeps the colour
  EXPECT_EQ(+cell->textColor, 0x0000FFu);
  g->SetItemText(0, 0, u"c");
  EXPECT_EQ(+cell->textColor, 0x0000FFu);
  g->SetItemText(0, 0, 0x123456, 0, u"d");  // background 0: cleared by the window grid, kept by List
  EXPECT_EQ(+cell->textColor, 0x123456u);
  EXPECT_EQ(+cell->backColor, GetParam() ? 0x00FF00u : 0u);
  EXPECT_EQ(text_at(g.grid(), 0, 0), u"d");
  // The window grid's background is already 0 here, so it gets a colour first; otherwise the reset
  // below would prove nothing for that class.
  g->SetItemColor(0, 0, 0, 0x111111);
  EXPECT_EQ(+cell->textColor, 0x123456u);
  g->ResetItemBackColor(0, 0, 0);
  EXPECT_EQ(+cell->backColor, 0u);
  g->SetItemFormat(0, 0, 0, 0, u"%d-%s", 42, u"x");
  EXPECT_EQ(text_at(g.grid(), 0, 0), u"42-x");
  g->SetItemFormat(0, 0, 0, 0, u"%s", u"abcdefghijklmnopqrstuvwxyz");
  // Formatted text obeys the same limit: capacity 12 leaves 11 letters, a to k, and the
  // terminator.
  EXPECT_EQ(text_at(g.grid(), 0, 0), u"abcdefghijk");
  // Out of range: nothing, and null texts.
  g->SetItemText(3, 0, u"x");
  g->SetItemText(0, 4, u"x");
  EXPECT_EQ(g->GetItemText(3, 0), nullptr);
  EXPECT_EQ(g->GetItemText(-1, 0), nullptr);
  EXPECT_EQ(g->GetItemText(0, 4), nullptr);
}

TEST_P(GridItems, TextsAreCutToTheCapacity) {
  g->SetItemText(0, 0, u"0123456789012345678901234567890123456789");  // 40 characters, capacity 12
  EXPECT_EQ(text_at(g.grid(), 0, 0), u"01234567890");
  EXPECT_EQ(+g->CellOf(0, 0)->textLength, 11);
  g->SetItemExportText(0, 0, u"export text that is long");
  EXPECT_EQ(std::u16string(g->GetItemExportText(0, 0)), u"export text");
  // An empty export text makes GetItemExportText fall back to the shown text, even one that is set
  // afterwards.
  g->SetItemExportText(1, 0, u"");
  g->SetItemText(1, 0, u"shown");
  EXPECT_EQ(std::u16string(g->GetItemExportText(1, 0)), u"shown");
  // The neighbouring cell is untouched.
  EXPECT_EQ(text_at(g.grid(), 0, 1), u"");
  // A surrogate pair is not split by the cut.
  g->SetItemText(2, 0, u"0123456789\U0001F600");
  // Ten digits and the pair need 12 units where 11 fit. Cutting at 11 would leave half a
  // character, so the whole pair goes and 10 units stay.
  EXPECT_EQ(text_at(g.grid(), 2, 0), u"0123456789");
}

TEST_P(GridItems, NumericKeysParseUnitsAndSaturate) {
  struct Case {
    int column;
    const char* text;
    int64_t expected;  // key of a Long or Int64 column
  };
  // Commas are skipped and the unit multiplies the number, so "1,234万" is 1234 x 10,000. An
  // integer column stops at the decimal point, so "1.5万" becomes 1 x 10,000.
  const Case cases[] = {
      {1, "1,234万", 12340000},
      {1, "-56", -56},
      {1, "万", 0},
      {1, "30亿", INT32_MAX},      // 3,000,000,000 does not fit: saturated
      {1, "-30亿", INT32_MIN},
      {1, "abc", 0},
      {2, "12亿", 1200000000},
      {2, "99999999999999999999", INT64_MAX},
      {2, "-99999999999亿", INT64_MIN},
      {2, "1.5万", 10000},         // the leading integer
  };
  for (const Case& c : cases) {
    g->SetItemText(0, c.column, wb_test::u16(c.text).c_str());
    if (c.column == 1) EXPECT_EQ(key32(g.grid(), 0, 1), c.expected) << c.text;
    else EXPECT_EQ(key64(g.grid(), 0, 2), c.expected) << c.text;
  }
  g->SetItemText(0, 3, u"1.5万");
  // The double column keeps the fraction before the unit is applied: 1.5 x 10,000.
  EXPECT_DOUBLE_EQ(keyd(g.grid(), 0, 3), 15000.0);
  g->SetItemText(0, 3, u"-2.25");
  EXPECT_DOUBLE_EQ(keyd(g.grid(), 0, 3), -2.25);
  // A given value takes the column's type.
  g->SetItemText(0, 1, 0, u"big", int64_t{5000000000});
  // The value wins over the text, as "big" would parse to 0. It is above 2,147,483,647 and is
  // therefore saturated like a parsed one.
  EXPECT_EQ(key32(g.grid(), 0, 1), INT32_MAX);
  g->SetItemText(0, 3, 0, u"v", int64_t{7});
  EXPECT_DOUBLE_EQ(keyd(g.grid(), 0, 3), 7.0);
  g->SetItemText(0, 2, 0, u"v", 1e30);
  EXPECT_EQ(key64(g.grid(), 0, 2), INT64_MAX);
}

TEST_P(GridItems, SumsAndAveragesMatchPythonWithinTheBuffer) {
  struct Case {
    int column;
    std::vector<const char*> texts;
  };
  // The sums 9999.5 and 10000.5 lie on either side of the change of format and give "9999.5000"
  // and "1.00万". The sum near -1e300 is clamped to the smallest 64-bit integer before it is
  // abbreviated.
  const Case cases[] = {
      {1, {"1,234", "20万", "-10"}},
      {2, {"12亿", "3亿", "1"}},
      {3, {"9999", "0.5", "0"}},
      {3, {"10000", "0.5", "0"}},
      {3, {"-1e300", "1", "2"}},
      {3, {"3.25", "-1.5", "2"}},
  };
  // Python formats the same sums by the same rules: integers and large doubles through the
  // 万/亿 abbreviation of the integer part, doubles up to 10,000 with four decimals.
  const std::string script = R"(
import sys
def abbrev(v):
    s = '-' if v < 0 else ''
    m = abs(v)
    if m < 10000: return s + '%d' % m
    if m < 10000000: return s + '%.02f万' % (m / 10000.0)
    return s + '%.02f亿' % (m / 100000000.0)
def dbl(v):
    if abs(v) > 10000.00001: return abbrev(max(min(int(v), 2**63 - 1), -2**63))
    return '%0.4f' % v
kind, *vals = sys.argv[1:]
if kind == 'i':
    xs = [int(x) for x in vals]
    print(abbrev(sum(xs)) + '|' + dbl(sum(xs) / len(xs)))
else:
    xs = [float(x) for x in vals]
    print(dbl(sum(xs)) + '|' + dbl(sum(xs) / len(xs)))
)";
  for (const Case& c : cases) {
    std::vector<std::string> args = {c.column == 3 ? "d" : "i"};
    for (int r = 0; r < 3; ++r) {
      g->SetItemText(r, c.column, wb_test::u16(c.texts[static_cast<size_t>(r)]).c_str());
      // Python gets the parsed key, 200000 for "20万", because it cannot read the units. The first
      // case then sums to 201224, shown as "20.12万".
      if (c.column == 1) args.push_back(std::to_string(key32(g.grid(), r, 1)));
      else if (c.column == 2) args.push_back(std::to_string(key64(g.grid(), r, 2)));
      else args.push_back(c.texts[static_cast<size_t>(r)]);
    }
    std::string expected = wb_test::python(script, args);
    // Drops the line break that Python's print adds.
    expected.pop_back();
    WCHAR sum[64], average[64];
    g->GetSumColumn(c.column, sum, 64);
    g->GetAverageColume(c.column, average, 64);
    EXPECT_EQ(wb_test::utf8(sum) + "|" + wb_test::utf8(average), expected) << c.texts[0];
  }
  // A small buffer gets the start of the text, terminated, never more.
  WCHAR small[5];
  // The filler makes a write past the given size visible. Column 3 still holds the last case,
  // whose sum "3.7500" is too long for 4 characters.
  std::fill(std::begin(small), std::end(small), u'#');
  g->GetSumColumn(3, small, 4);
  EXPECT_EQ(small[3], 0);
  EXPECT_EQ(small[4], u'#');
  // Text columns: the sum leaves the buffer, the average empties it.
  WCHAR untouched[8] = u"keep";
  g->GetSumColumn(0, untouched, 8);
  EXPECT_EQ(std::u16string(untouched), u"keep");
  g->GetAverageColume(0, untouched, 8);
  EXPECT_EQ(std::u16string(untouched), u"");
  // Hidden and fixed rows do not count.
  g->ShowRow(0, TRUE);
  g->SetFixedRowBottom(1);
  WCHAR one[32];
  g->GetSumColumn(3, one, 32);
  EXPECT_EQ(std::u16string(one), u"-1.5000");
}

TEST(GridItemsChoose, ChooseEntriesAreAddedInOrderAndMasksNarrowTheRows) {
  vexoListWnd g;
  set_columns(g, {8, 8});
  EXPECT_EQ(vexoListWnd_ChooseSimple(nullptr), 0);
  const char16_t* years[] = {u"2001", u"2002", u"2003", u"2004"};
  const char16_t* kinds[] = {u"A01", u"A01", u"B03", u"B03"};
  for (int r = 0; r < 4; ++r) {
    ASSERT_EQ(g.InsertItem(r, 0), 1);
    g.SetItemText(r, 0, years[r]);
    g.SetItemText(r, 1, kinds[r]);
  }
  // vexoListWnd_ChooseSimple accepts 2001 and 2003 but not 2002 or 2004, which the row counts
  // below rely on.
  EXPECT_EQ(vexoListWnd_ChooseSimple(g.CellOf(2, 0)), 1);  // 2003
  EXPECT_EQ(vexoListWnd_ChooseSimple(g.CellOf(1, 0)), 0);  // 2002
  // A choose callback returns 1 to keep the row and 0 to drop it, and has to cope with a null
  // cell. This one keeps the two "A01" rows.
  auto not_b = [](const void* cell) {
    return static_cast<const tagListCell*>(cell) && list_cell_text(static_cast<const tagListCell*>(cell))[0] != u'B' ? 1 : 0;
  };
  g.SetChooseColumn(0, 0, 0, u"01 or 03", vexoListWnd_ChooseSimple);
  g.SetChooseColumn(0, 0, 2, u"gap", vexoListWnd_ChooseSimple);  // index above the count: ignored
  EXPECT_EQ(+g.Column(0, 0)->chooseCount, 1);
  g.SetChooseColumn(0, 1, 0, u"not B", not_b);
  // Bit 0 of the mask switches on entry 0. Writing the mask filters nothing until OnChoose runs.
  g.Column(0, 0)->chooseMask = 1;
  g.OnChoose(0, 0);
  EXPECT_EQ(g._numShowRow, 2);  // 2001, 2003
  g.Column(0, 1)->chooseMask = 1;
  // The masks of both columns apply together, whichever column is passed: column 0 keeps rows 0
  // and 2, column 1 keeps rows 0 and 1, so row 0 remains.
  g.OnChoose(0, 0);
  EXPECT_EQ(g._numShowRow, 1);  // 2001
  EXPECT_EQ(g.RowHead(0)->included, 1);
  // A mask of 0 means no filter on that column, so both must be cleared to bring back all four
  // rows.
  g.Column(0, 0)->chooseMask = 0;
  g.Column(0, 1)->chooseMask = 0;
  g.OnChoose(0, 0);
  EXPECT_EQ(g._numShowRow, 4);
  // OnDoChoose applies the callback directly, with no mask set, and keeps the two "A01" rows.
  g.OnDoChoose(1, 0, not_b);
  EXPECT_EQ(g._numShowRow, 2);
  EXPECT_EQ(list_choose_name(g.Column(0, 1)->choose[0]), u"not B");
}

}  // namespace
