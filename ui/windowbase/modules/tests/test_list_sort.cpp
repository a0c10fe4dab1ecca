// The grid lists' sort: 10,000 rows filled from the market-data cache sorted by every comparator
// both ways, compared with Python's stable sorted() (names by ICU's zh collator at secondary
// strength); the comparators' own cases; fixed rows, focus and children; and a comparator that
// answers at random never makes the sort read outside the rows.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "base/mathbase/format.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "shared/record_io.h"
#include "testing/support.h"
#include "ui/windowbase/modules/tests/list_test_util.h"

namespace {

using wb_test::set_columns;
using wb_test::text_at;

TEST(GridComparators, AnswerByTheirRules) {
  auto d = [](double a, double b) { return vexoListWnd_SortByDouble(&a, &b); };
  EXPECT_EQ(d(0.0000001, 0.0000005), 0);
  EXPECT_EQ(d(1.5, 1.4), 1);
  EXPECT_EQ(d(1.4, 1.5), -1);
  auto l = [](int32_t a, int32_t b) { return vexoListWnd_SortByLong(&a, &b); };
  EXPECT_EQ(l(-1, 0), -1);
  EXPECT_EQ(l(INT32_MAX, INT32_MIN), 1);
  EXPECT_EQ(l(5, 5), 0);
  auto q = [](int64_t a, int64_t b) { return vexoListWnd_SortByInt64(&a, &b); };
  EXPECT_EQ(q(int64_t{1} << 32, (int64_t{1} << 32) - 1), 1);
  EXPECT_EQ(q(-1, 0), -1);
  EXPECT_EQ(vexoListWnd_SortByString(u"abc", u"ABC"), 0);  // case is ignored
  EXPECT_LT(vexoListWnd_SortByString(u"abc", u"abd"), 0);
  EXPECT_LT(vexoListWnd_SortByString(u"安", u"中"), 0);  // by pinyin: an before zhong
}

// One instrument of the code list with its snapshot, as the grid shows it.
struct Instrument {
  std::u16string code, name, volume;
  double price;
  int32_t last;  // the price in hundredths
};

// A GBK code list of `count` instruments with Chinese names (some with Latin letters in either
// case) and snapshots, put into a published market-data cache and read back from it.
std::vector<Instrument> instruments_from_cache(int count) {
  static const char16_t kChars[] = u"中国银行平安招商工业建设农业交通浦发民生兴业光大华夏电力科技医药能源";
  static const char16_t* kLatin[] = {u"ST", u"st", u"A", u"a", u""};
  std::mt19937 rng(20261217);
  std::vector<tagStockBaseIndex> codes(static_cast<size_t>(count));
  std::vector<tagMARKETDATABase> snaps(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    tagStockBaseIndex& r = codes[static_cast<size_t>(i)];
    std::memset(&r, 0, sizeof r);
    r.key = vexo::make_stock_key(0, 0, 2);
    const std::string code = std::to_string(600000 + (i * 7919) % 100000);
    std::u16string name = kLatin[rng() % 5];
    for (int k = 0, n = 2 + static_cast<int>(rng() % 3); k < n; ++k) name += kChars[rng() % (std::size(kChars) - 1)];
    vexo::set_text_field(r.code, code);
    vexo::set_text_field(r.name, vexo::u16_to_gbk(name).value());
    r.multiplier = 1;
    tagMARKETDATABase& s = snaps[static_cast<size_t>(i)];
    std::memset(&s, 0, sizeof s);
    s.last = static_cast<int32_t>(rng() % 5000) + 100;  // hundredths: many equal prices
    const int64_t volumes[] = {static_cast<int64_t>(rng() % 9999), static_cast<int64_t>(rng() % 9000000) + 10000,
                               static_cast<int64_t>(rng() % 90000000000LL) + 10000000};
    s.volume = volumes[rng() % 3];
  }
  auto quote = std::make_unique<vexoQuoteData>();
  quote->SetStockCodeList(0, codes.data(), count, count);
  quote->SetMarketSnapShot(0, snaps.data(), count, count);
  std::vector<Instrument> out;
  for (int i = 0; i < count; ++i) {
    tagStockBaseIndex r;
    tagMARKETDATABase s;
    EXPECT_NE(quote->GetStockByIndex(0, i, r), -1);
    EXPECT_EQ(quote->GetMarketSnapShotByIndex(0, i, s), 1);
    WCHAR volume[32];
    vexoFormatString2(volume, 32, s.volume);
    out.push_back({vexo::gbk_to_u16(vexo::text_field(r.code)).value(), vexo::gbk_to_u16(vexo::text_field(r.name)).value(),
                   volume, s.last / 100.0, s.last});
  }
  return out;
}

class GridSortLarge : public ::testing::Test {
 protected:
  static constexpr int kRows = 10000;
  void SetUp() override {
    rows_ = instruments_from_cache(kRows);
    set_columns(grid_, {12, 20, 12, 16, 12});
    grid_.SetColumnSortCallBack(0, 0, vexoListWnd_SortByString);
    grid_.SetColumnSortCallBack(0, 1, vexoListWnd_SortByString);
    grid_.SetColumnSortCallBack(0, 2, vexoListWnd_SortByDouble);
    grid_.SetColumnSortCallBack(0, 3, vexoListWnd_SortByInt64);
    grid_.SetColumnSortCallBack(0, 4, vexoListWnd_SortByLong);
    // The rows and two fixed total rows at the bottom.
    for (int i = 0; i < kRows + 2; ++i) {
      ASSERT_EQ(grid_.InsertItem(i, 0), 1);
      grid_.SetItemData(i, i);
      if (i >= kRows) {
        grid_.SetItemText(i, 0, u"合计");
        continue;
      }
      const Instrument& in = rows_[static_cast<size_t>(i)];
      grid_.SetItemText(i, 0, in.code.c_str());
      grid_.SetItemText(i, 1, in.name.c_str());
      grid_.SetItemText(i, 2, 0, vexo::format(u"%.2f", in.price).c_str(), in.price);
      grid_.SetItemText(i, 3, in.volume.c_str());
      grid_.SetItemText(i, 4, wb_test::u16(std::to_string(in.last)).c_str());
    }
    grid_.SetFixedRowBottom(2);
    const std::string path = dir_.file("rows.txt");
    std::ofstream file(path, std::ios::binary);
    for (const Instrument& in : rows_) {
      file << wb_test::utf8(in.code) << "\t" << wb_test::utf8(in.name) << "\t" << vexo::format_a("%.17g", in.price)
           << "\t" << wb_test::utf8(in.volume) << "\t" << in.last << "\n";
    }
    file.close();
    // Python's stable sorted() of the same keys: names and codes by ICU's zh collator at
    // secondary strength, prices as floats, volumes by their leading integer times 万 or 亿.
    const std::string script = R"(
import sys, re, icu
coll = icu.Collator.createInstance(icu.Locale('zh'))
coll.setStrength(icu.Collator.SECONDARY)
rows = [l.rstrip('\n').split('\t') for l in open(sys.argv[1], encoding='utf-8')]
def volume(t):
    t = t.replace(',', '')
    mult = 10000 if len(t) >= 2 and t[-1] == '万' else 100000000 if len(t) >= 2 and t[-1] == '亿' else 1
    m = re.match(r'\s*([+-]?\d*)', t).group(1)
    return int(m) * mult if m not in ('', '+', '-') else 0
keys = [lambda r: coll.getSortKey(r[0]), lambda r: coll.getSortKey(r[1]), lambda r: float(r[2]), lambda r: volume(r[3]),
        lambda r: int(r[4])]
for k in keys:
    for rev in (False, True):
        order = sorted(range(len(rows)), key=lambda i: k(rows[i]), reverse=rev)
        print(' '.join(map(str, order)))
)";
    std::istringstream lines(wb_test::python(script, {path}));
    for (std::string line; std::getline(lines, line);) expected_.push_back(line);
    ASSERT_EQ(expected_.size(), 10u);
  }

  std::string shown_order() const {
    std::string s;
    for (int p = 0; p < kRows; ++p) s += (p ? " " : "") + std::to_string(grid_.GetItemData(p));
    return s;
  }

  vexo::testing::TempDir dir_;
  std::vector<Instrument> rows_;
  vexoListWnd grid_;
  std::vector<std::string> expected_;
};

TEST_F(GridSortLarge, EveryComparatorBothWaysEqualsPythonsStableSort) {
  for (int column = 0; column < 5; ++column) {
    for (int descending = 0; descending < 2; ++descending) {
      // Sorting from the original order each time, as Python does.
      const int focus_id = 1234 + column;
      grid_._rowFocus = -1;
      for (int p = 0; p < kRows; ++p) {
        if (grid_.GetItemData(p) == focus_id) grid_._rowFocus = p;
      }
      vexoListSortProc proc = grid_.Column(0, column)->sortProc;
      grid_.OnSort(column, 0, proc, descending ? FALSE : TRUE);
      EXPECT_EQ(shown_order(), expected_[static_cast<size_t>(column * 2 + descending)])
          << "column " << column << (descending ? " down" : " up");
      ASSERT_GE(grid_._rowFocus, 0);
      EXPECT_EQ(grid_.GetItemData(grid_._rowFocus), focus_id);
      EXPECT_EQ(grid_.GetItemData(kRows), kRows);  // the fixed rows stay last
      EXPECT_EQ(grid_.GetItemData(kRows + 1), kRows + 1);
      EXPECT_EQ(grid_._sortColumn, column);
      // Back to the original order for the next round: sort by the item data.
      for (int p = 0; p < kRows; ++p) grid_.SetItemText(p, 3, 0, text_at(grid_, p, 3).c_str(), grid_.GetItemData(p));
      grid_.OnSort(3, 0, vexoListWnd_SortByInt64, TRUE);
      for (int p = 0; p < kRows; ++p) grid_.SetItemText(p, 3, text_at(grid_, p, 3).c_str());
      ASSERT_EQ(grid_.GetItemData(0), 0);
      ASSERT_EQ(grid_.GetItemData(kRows - 1), kRows - 1);
    }
  }
}

TEST(GridSort, ChildrenStayUnderTheirParentAndKeepItAsTheirParent) {
  vexoListWnd g;
  set_columns(g, {8});
  const char16_t* texts[] = {u"m", u"c", u"x", u"a", u"b", u"z", u"d"};
  for (int r = 0; r < 7; ++r) {
    ASSERT_EQ(g.InsertItem(r, 0), 1);
    g.SetItemText(r, 0, texts[r]);
  }
  ASSERT_EQ(g.BindParentItem(0), 1);      // m
  ASSERT_EQ(g.BindChildItem(0, 5), 1);    // z under m
  ASSERT_EQ(g.BindChildItem(0, 3), 1);    // a under m
  ASSERT_EQ(g.BindParentItem(5), 1);      // order m a z c x b d: position 5 is b
  ASSERT_EQ(g.BindChildItem(4, 6), 1);    // d under b
  g.OnSort(0, 0, vexoListWnd_SortByString, TRUE);
  std::u16string shown;
  for (int p = 0; p < 7; ++p) shown += text_at(g, p, 0);
  EXPECT_EQ(shown, u"bdcmazx");
  for (int p = 0; p < 7; ++p) {
    const tagListDIndex* head = g.RowAt(p);
    if (head->indexType == __index_type_child__) {
      EXPECT_EQ(text_at(g, head->parent, 0), p < 2 ? u"b" : u"m") << p;
    }
  }
  wb_test::expect_invariants(g, "sorted tree");
}

// A comparator that answers at random, and checks every key it is given.
struct KeyWatch {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
  int stride = 0, offset = 0;
  int bad = 0, calls = 0;
  std::mt19937 rng{5};
} g_watch;

int random_comparator(const void* a, const void* b) {
  for (const void* key : {a, b}) {
    const auto* k = static_cast<const uint8_t*>(key);
    const bool in_rows = k >= g_watch.begin && k < g_watch.end && (k - g_watch.begin) % g_watch.stride == g_watch.offset;
    g_watch.bad += in_rows ? 0 : 1;
  }
  ++g_watch.calls;
  return static_cast<int>(g_watch.rng() % 3) - 1;
}

TEST(GridSort, ARandomComparatorNeverLeadsOutsideTheRows) {
  for (bool is_windowless : {false, true}) {
    wb_test::AnyGrid g = wb_test::AnyGrid::make(is_windowless);
    set_columns(g.grid(), {6, 6});
    for (int r = 0; r < 3000; ++r) {
      ASSERT_EQ(g.InsertItem(r, 0), 1);
      g->SetItemText(r, 1, wb_test::u16(std::to_string(r % 17)).c_str());
      g->SetItemData(r, r);
    }
    g->SetFixedRowBottom(3);
    g_watch = KeyWatch{};
    g_watch.begin = g->_rowBuffer;
    g_watch.end = g->_rowBuffer + static_cast<int64_t>(g->_numRow) * g->RowStride();
    g_watch.stride = g->RowStride();
    g_watch.offset = g->Column(0, 1)->cellOffset + kListKeyText;
    for (int round = 0; round < 5; ++round) g->OnSort(1, 0, random_comparator, round % 2);
    EXPECT_GT(g_watch.calls, 3000);
    EXPECT_EQ(g_watch.bad, 0);
    wb_test::expect_invariants(g.grid(), "random comparator");
    EXPECT_EQ(g->GetItemData(2997), 2997);
  }
}

}  // namespace
