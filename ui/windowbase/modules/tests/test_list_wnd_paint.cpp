// What the grid list window paints: the terminal's account-list set-up over quote records,
// checked by an independent Python peer (PIL for the picture, Pango for the text widths), the
// partial-row rule, and merged header and data blocks under a scrolled page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/text/text.h"
#include "shared/market_records.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/list_wnd.h"
#include "ui/windowbase/modules/tests/list_test_util.h"
#include "ui/windowbase/modules/tests/list_wnd_test_util.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

using wb_test::px;

// Whether two 0x00RRGGBB colours differ by at most 40 in each channel (text edges blend).
bool near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 40 || d < -40) return false;
  }
  return true;
}

const char16_t* const kNames[] = {u"浦发银行", u"白云机场", u"东风汽车", u"中国国贸", u"首创股份", u"上海机场"};

// A quote as the cache keeps it: the instrument and its last snapshot.
struct Quote {
  tagStockBaseIndex base{};
  tagMARKETDATABase tick{};
};

Quote make_quote(int i) {
  Quote q;
  q.base.key = vexo::make_stock_key(0, 0, 2);
  std::snprintf(q.base.code, sizeof q.base.code, "%06d", 600000 + i);
  const std::u16string code = *vexo::utf8_to_u16(q.base.code);
  std::memcpy(q.base.wcode, code.data(), code.size() * 2);
  const std::u16string name = kNames[i % 6];
  std::memcpy(q.base.wname, name.data(), name.size() * 2);
  q.base.pre_close = 1000 + 7 * i;
  q.tick.pre_close = q.base.pre_close;
  q.tick.last = q.base.pre_close + (i % 3 == 0 ? 12 : i % 3 == 1 ? -9 : 0);
  q.tick.volume = i % 2 ? int64_t{123456789} * (i + 1) : int64_t{34567} * (i + 1);
  return q;
}

std::u16string volume_text(int64_t v) {
  if (v >= 100000000) return vexo::format(u"%.2f亿", static_cast<double>(v) / 1e8);
  if (v >= 10000) return vexo::format(u"%.2f万", static_cast<double>(v) / 1e4);
  return vexo::format(u"%lld", static_cast<long long>(v));
}

class ListPaint : public wb_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    vexoui_InitInstance();
  }
  void TearDown() override {
    list.reset();
    vexoui_ExitInstance();
    ScreenTest::TearDown();
  }
  void create(int w, int h) {
    ASSERT_TRUE(owner.Make(w, h));
    list = std::make_unique<vexoListWnd>();
    ASSERT_TRUE(list->List_Create(WS_VISIBLE, RECT{0, 0, w, h}, &owner, 0x8801));
  }
  std::string save(const std::string& name) {
    const std::string path = wb_test::picture_dir() + "/" + name;
    EXPECT_TRUE(vexo::testing::save_window_png(owner.m_hWnd, wb_test::u16(path)));
    return path;
  }

  wb_test::Recorder owner;
  std::unique_ptr<vexoListWnd> list;
};

std::string json_text(const std::u16string& t) {
  std::string out = "\"";
  for (char c : wb_test::utf8(t)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string box(int l, int t, int r, int b) {
  return "[" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b) + "]";
}

TEST_F(ListPaint, TheTerminalsQuoteListShowsEveryPartWhereItBelongs) {
  constexpr int W = 700, H = 560;
  create(W, H);
  // The account windows' set-up.
  vexoListWnd& g = *list;
  g.List_SetBorderColor(0x808080, FALSE);
  g.List_SetBkColor(0x101010, 0x1E1E1E, FALSE);
  g.List_SetTitleColor(0x606060, 0x282828, FALSE);
  g.List_SetTitleFont(u"微软雅黑", 20, FALSE);
  g.List_SetFont(u"微软雅黑", 19, FALSE);
  g.List_SetFocusColor(0x5A2A1A, FALSE);
  g._rowOffset = 0;
  g._heightTitle = g._heightData = 30;
  g._hNotifyWnd = owner.m_hWnd;
  g._traceColumn = g._traceRow = g._titleBorder = 0;
  g._gridRow = 1;  // the account lists switch the row lines off; on here to check them too
  g._sortColumn = g._sortLevel = 0;
  g._sortAscending = 1;
  g.List_SetScrollbarStyle(1);
  ASSERT_EQ(g.InitInstance(4, 1, 32, 256), 1);
  const COLORREF head = 0xD0D0D0;
  g.SetColumn(0, 0, u"代码", head, 0, 90, 16, FALSE, nullptr, 1, 0, nullptr, 0);
  g.SetColumn(0, 1, u"名称", head, 0, 120, 16, FALSE, nullptr, 1, 1, nullptr, 0);
  g.SetColumn(0, 2, u"最新", head, 2, 120, 16, FALSE, nullptr, 1, 2, nullptr, 1);
  g.SetColumn(0, 3, u"成交量", head, 2, 140, 16, FALSE, nullptr, 1, 3, nullptr, 0);
  std::vector<Quote> quotes;
  for (int i = 0; i < 60; ++i) {
    quotes.push_back(make_quote(i));
    const Quote& q = quotes.back();
    ASSERT_EQ(g.InsertItem(i, 0), 1);
    g.SetItemData(i, i);
    const int32_t last = q.tick.last, pre = q.base.pre_close;
    const COLORREF colour = last > pre ? uwpEnv.colorUp : last < pre ? uwpEnv.colorDown : uwpEnv.colorFlat;
    const char16_t* marker = last > pre ? u"↑" : last < pre ? u"↓" : u"---";
    g.SetItemText(i, 0, uwpEnv.codeTextColor, q.base.wide_code().c_str());
    g.SetItemText(i, 1, uwpEnv.nameTextColor, q.base.wide_name().c_str());
    g.SetItemText(i, 2, colour, (vexo::format(u"%.2f", last / 100.0) + marker).c_str(), last / 100.0);
    g.SetItemText(i, 3, uwpEnv.volumeTextColor, volume_text(q.tick.volume).c_str());
  }
  g._rowFocus = 2;
  owner.overdraw = RECT{600, 500, 640, 520};
  g.MoveWindow(0, 0, W, H);
  vexo::testing::run_until_idle();
  ASSERT_EQ(g._numPageRow, 17);  // rows from y 30 while y + 20 < 560
  ASSERT_TRUE(g._vScrollShown);
  ASSERT_FALSE(g._hScrollShown);
  EXPECT_GE(owner.paint_ends, 1);
  const std::string png = save("list_quotes.png");

  // The pixel table.
  std::string pixels, between, contains, texts;
  auto pixel = [&](int x, int y, COLORREF c, const char* what) {
    pixels += (pixels.empty() ? "" : ",") + std::string("[") + std::to_string(x) + "," + std::to_string(y) + "," +
              std::to_string(c) + ",\"" + what + "\"]";
  };
  pixel(0, 200, 0x808080, "left border");
  pixel(W - 1, 200, 0x808080, "right border over the bar");
  pixel(300, H - 1, 0x808080, "bottom border");
  pixel(600, 1, g._colorTitle, "header gradient top");
  pixel(600, 28, g._colorTitle2, "header gradient bottom");
  pixel(650, 45, g._colorBk, "row 0");
  pixel(650, 75, g._colorBkAlt, "row 1 stripe");
  pixel(650, 60, 0x161616, "row line");
  pixel(400, 105, g._colorFocus, "focus row");
  pixel(650, 105, g._colorBk, "focus row beyond the header width");
  pixel(650, 550, g._colorBkAlt, "empty area stripe");
  pixel(620, 510, 0xFF00FF, "owner's rectangle");
  const RECT thumb = g._vScroll.thumbRect;
  const int tx = (thumb.left + thumb.right) / 2, ty = (thumb.top + thumb.bottom) / 2;
  between += "[" + std::to_string(tx) + "," + std::to_string(ty) + "," + std::to_string(g._vScroll.partFrom[0]) + "," +
             std::to_string(g._vScroll.partTo[0]) + ",\"thumb\"]";
  between += ",[" + std::to_string(tx) + "," + std::to_string(thumb.bottom + 40) + "," +
             std::to_string(g._vScroll.trackFrom[0]) + "," + std::to_string(g._vScroll.trackTo[0]) + ",\"bar track\"]";
  EXPECT_GE(thumb.left, W - 18 - 1);
  // Marker icons: red up, green down, grey flat, right of the price text.
  const char* marker_name[3] = {"up marker", "down marker", "flat marker"};
  const COLORREF marker_colour[3] = {0x2828E6, 0x46AA28, 0x969696};
  for (int r = 0; r < 3; ++r) {
    const int top = 30 + 30 * r;
    contains += (contains.empty() ? "" : ",") + std::string("[") + box(330 - 13, top + 10, 330 - 5, top + 20) + "," +
                std::to_string(marker_colour[r]) + ",\"" + marker_name[r] + "\"]";
  }
  // Texts: the header cells, then every cell of the drawn rows.
  auto text = [&](const std::u16string& t, COLORREF c, RECT cell, RECT rect, const char* face, int height,
                  const std::string& background, const std::string& skip) {
    texts += (texts.empty() ? "" : ",") + std::string("{\"text\":") + json_text(t) + ",\"colour\":" + std::to_string(c) +
             ",\"cell\":" + box(cell.left, cell.top, cell.right, cell.bottom) + ",\"text_rect\":" +
             box(rect.left, rect.top, rect.right, rect.bottom) + ",\"face\":\"" + face + "\",\"height\":" +
             std::to_string(height) + "," + background + (skip.empty() ? "" : ",\"skip\":" + skip) + "}";
  };
  for (int c = 0; c < 4; ++c) {
    const tagListColumn& rec = g.columns[0][c];
    text(list_title(rec), head, RECT{rec.left + 1, 1, rec.right, 29}, RECT{rec.left + 3, 0, rec.right - 3, 30}, "微软雅黑",
         20, "\"background_x\":600", "");
  }
  for (int r = 0; r < 17; ++r) {
    const int top = 30 + 30 * r;
    const COLORREF bg = r == 2 ? g._colorFocus : (r & 1) ? g._colorBkAlt : g._colorBk;
    for (int c = 0; c < 4; ++c) {
      const tagListColumn& rec = g.columns[0][c];
      std::u16string t = wb_test::text_at(g, r, c);
      std::string skip;
      if (c == 2) {
        for (const char16_t* m : {u"↑", u"↓", u"---"}) {
          const size_t at = t.find(m);
          if (at != std::u16string::npos) t.erase(at);
        }
        skip = box(rec.right - 13, top + 10, rec.right - 5, top + 20);
      }
      const tagListCell* cell = g.CellOf(r, c);
      const COLORREF colour = cell->textColor;
      text(t, colour, RECT{rec.left + 1, top + 1, rec.right, top + 30}, RECT{rec.left + 3, top, rec.right - 3, top + 30},
           "微软雅黑", 19, "\"background\":" + std::to_string(bg), skip);
    }
  }
  const std::string json = "{\"pixels\":[" + pixels + "],\"between\":[" + between + "],\"contains\":[" + contains +
                           "],\"texts\":[" + texts + "]}";
  const std::string json_path = wb_test::picture_dir() + "/list_quotes.json";
  vexo::testing::write_file(json_path, json);
  const std::string script = vexo::testing::read_file(vexo::testing::source_dir() +
                                                      "/ui/windowbase/modules/tests/peer/list_pixels.py");
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(wb_test::python(script, {png, json_path}), "ok\n");
}

// With a data height of 30, 21 pixels of room still draw a partial row, 20 do not.
TEST_F(ListPaint, APartialRowNeedsMoreThanTwoThirdsOfTheDataHeight) {
  for (auto [room, rows] : {std::pair{21, 2}, std::pair{20, 1}}) {
    const int h = 24 + 30 + room;
    create(200, h);
    list->InitInstance(1, 1, 8, 8);
    list->SetColumn(0, 0, u"a", 0xFFFFFF, 0, 100, 8, FALSE, nullptr, 0, 0, nullptr, 0);
    list->_heightData = 30;
    for (int r = 0; r < 5; ++r) list->InsertItem(r, 0);
    list->_vScroll.disabled = list->_hScroll.disabled = 1;
    list->MoveWindow(0, 0, 200, h);
    vexo::testing::run_until_idle();
    EXPECT_EQ(list->_numPageRow, rows) << room;
    EXPECT_EQ(+list->RowHead(1)->bottom, rows == 2 ? 24 + 60 : 0) << room;
    list.reset();
    owner.DestroyWindow();
  }
}

// Two header levels with a merged title; a data block of three rows whose origin is scrolled out
// is drawn from the top of the data area, never over the header; after a sort moves the block's
// rows apart each covered cell draws as a plain cell.
TEST_F(ListPaint, MergedBlocksStayBelowTheHeader) {
  create(300, 200);
  vexoListWnd& g = *list;
  g.List_SetFont(u"微软雅黑", 16, FALSE);
  g.InitInstance(3, 2, 16, 16);
  for (int l = 0; l < 2; ++l) {
    for (int c = 0; c < 3; ++c) g.SetColumn(l, c, u"h", 0xFFFFFF, 1, 80, 8, TRUE, vexoListWnd_SortByLong, 0, c, nullptr, 0);
  }
  ASSERT_EQ(g.ColumnMerge(0, 0, 1, 0), 1);
  g.RecalcLayout();
  g.List_SetBkColor(0x000000, 0x000000, FALSE);
  g._gridRow = 0;
  for (int r = 0; r < 12; ++r) {
    g.InsertItem(r, 0);
    g.SetItemText(r, 0, 0xFFFFFF, u"", static_cast<int64_t>(12 - r));
  }
  ASSERT_EQ(g.DataMerge(1, 1, 0, 3), 1);  // rows 1 … 4 of column 1
  g.SetItemText(1, 1, 0x00FF00, u"merged");
  g._colorBkAlt = 0x0000C0;  // the block's fill with an even counter
  g._rowOffset = 2;  // the origin (row 1) scrolled out; row 4 is drawn third (an even counter)
  g.MoveWindow(0, 0, 300, 200);
  vexo::testing::run_until_idle();
  const vexo::display::Picture p = vexo::testing::window_image(owner.m_hWnd);
  save("list_merged_block.png");
  EXPECT_EQ(g._rowOffset, 2);
  // The header band keeps its gradient over the block's column; the block starts below it.
  for (int y = 1; y < 48; ++y) EXPECT_NE(px(p, 120, y), 0xC00000u) << y;
  EXPECT_EQ(px(p, 120, 49), 0xC00000u);
  EXPECT_EQ(px(p, 120, 48 + 3 * 22 - 1), 0xC00000u);
  EXPECT_EQ(px(p, 20, 49), 0x000000u);  // row 2 itself: an even counter, no fill
  // The header merge spans columns 0 and 1 on level 0.
  EXPECT_EQ(+g.columns[0][0].right, 160);
  // A sort spreads the merged rows; the paint draws the covered cells as plain ones.
  g.OnSort(0, 1, vexoListWnd_SortByLong, TRUE);
  g._rowOffset = 0;
  g.Invalidate(FALSE);
  vexo::testing::run_until_idle();
  const vexo::display::Picture sorted = vexo::testing::window_image(owner.m_hWnd);
  for (int y = 1; y < 48; ++y) EXPECT_NE(px(sorted, 120, y), 0xC00000u) << y;
  // A covered cell whose origin lies before the first row is drawn as a plain cell.
  g.SetItemText(0, 2, 0x00FF00, u"plain");
  g.CellOf(0, 2)->coveredRow = 5;
  g.Invalidate(FALSE);
  vexo::testing::run_until_idle();
  const vexo::display::Picture plain = vexo::testing::window_image(owner.m_hWnd);
  int green = 0;
  for (int y = 49; y < 48 + 22; ++y) {
    for (int x = 161; x < 240; ++x) green += near(px(plain, x, y), 0x00FF00u);
  }
  EXPECT_GT(green, 5);
}

}  // namespace

namespace {

// Parent and child rows with their tree glyphs, a cell icon, and a word-wrapped row that grows
// to its text.
TEST_F(ListPaint, TreeGlyphsIconsAndWrappedRows) {
  create(300, 260);
  vexoListWnd& g = *list;
  EXPECT_STREQ(g.GetRuntimeClass()->m_lpszClassName, "vexoListWnd");
  g.List_SetFont(u"微软雅黑", 16, FALSE);  // not the process default, which other tests change
  g.InitInstance(2, 1, 16, 16);
  g.SetColumn(0, 0, u"tree", 0xFFFFFF, 0, 120, 32, FALSE, nullptr, 0, 0, nullptr, 0);
  g.SetColumn(0, 1, u"icon", 0xFFFFFF, 0, 150, 64, FALSE, nullptr, 0, 1, nullptr, 0);
  g.List_SetBkColor(0x000000, 0x000000, FALSE);
  g._colorParent = 0x400000;
  g._colorChild = 0x004000;
  for (int r = 0; r < 6; ++r) {
    g.InsertItem(r, 0);
    g.SetItemText(r, 0, 0xFFFFFF, (u"row" + wb_test::u16(std::to_string(r))).c_str());
  }
  g.BindParentItem(0);
  g.RowHead(0)->expanded = 1;  // its children are shown
  g.BindChildItem(0, 1);
  g.BindChildItem(0, 2);
  g.BindParentItem(3);  // collapsed, with one child
  g.BindChildItem(3, 4);
  HICON icon = SharedImages.listIcons[0];
  g.SetItemIcon(0, 1, icon, 8);
  g.SetItemText(0, 1, 0x00FFFF, u"with icon");
  g._singleLine = 0;
  g.SetItemText(5, 1, 0x00FFFF, u"a long text that needs three lines in this cell of the list");
  g.MoveWindow(0, 0, 300, 260);
  vexo::testing::run_until_idle();
  save("list_tree_icons.png");
  const vexo::display::Picture p = vexo::testing::window_image(owner.m_hWnd);
  auto middle = [&](int position) { return (g.RowAt(position)->top + g.RowAt(position)->bottom) / 2; };
  auto count = [&](int left, int top, int right, int bottom, uint32_t colour) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) n += near(px(p, x, y), colour);
    }
    return n;
  };
  // Display order: the parent 0 with its children 2 and 1, the collapsed parent 3, row 5.
  ASSERT_EQ(wb_test::display_order(g), (std::vector<int>{0, 2, 1, 3, 4, 5}));
  EXPECT_EQ(g._numPageRow, 5);
  EXPECT_EQ(px(p, 250, middle(0)), 0x000040u);  // parent background
  EXPECT_EQ(px(p, 250, middle(1)), 0x004000u);  // child background
  // The expanded parent's connector: 10 pixels right from (2, middle), then down to its bottom.
  EXPECT_EQ(count(2, middle(0), 12, middle(0) + 1, 0x000000), 10);
  EXPECT_EQ(px(p, 12, g.RowAt(0)->bottom - 1), 0x000000u);
  // A child followed by a child continues down; the last child does not.
  EXPECT_EQ(px(p, 12, g.RowAt(1)->bottom - 1), 0x000000u);
  EXPECT_EQ(px(p, 12, g.RowAt(2)->top + 1), 0x000000u);
  EXPECT_NE(px(p, 12, g.RowAt(2)->bottom - 2), 0x000000u);
  // The collapsed parent shows "+" left of its text.
  EXPECT_GT(count(3, g.RowAt(3)->top + 1, 11, g.RowAt(3)->bottom, 0xFFFFFF), 4);
  // The icon at (left + 5, middle - 8) and the text after it.
  EXPECT_GT(count(125, middle(0) - 8, 133, middle(0) + 8, 0xE62828), 5);
  EXPECT_EQ(count(133, middle(0) - 8, 138, middle(0) + 8, 0xFFFF00), 0);
  EXPECT_GT(count(138, g.RowAt(0)->top + 1, 270, g.RowAt(0)->bottom, 0xFFFF00), 10);
  // The wrapped row grows to its lines of text plus 6.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, g._fontData);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  const int wrapped = g.RowAt(5)->bottom - g.RowAt(5)->top - 6;  // whole lines of text
  EXPECT_EQ(wrapped % tm.tmHeight, 0);
  EXPECT_GE(wrapped / tm.tmHeight, 2);
  EXPECT_EQ(g.RowAt(0)->bottom - g.RowAt(0)->top, 22);
}

}  // namespace
