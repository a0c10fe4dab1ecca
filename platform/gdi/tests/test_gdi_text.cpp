// Text: DrawTextW measures against Python PIL's ImageFont for the same font file, face mapping,
// escapement, ellipses, word breaks between ideographs, prefixes, background modes, and pixels
// that neither repeated drawing nor the user's fontconfig settings change.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/tests/gdi_test_util.h"
#include "platform/gdi/tests/text_sample.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using gdi_test::px;
using gdi_test::Surface;

constexpr const char* kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

class Font {
 public:
  Font(HDC dc, int height, const char16_t* face, int escapement = 0, int weight = FW_NORMAL)
      : dc_(dc), font_(CreateFontW(height, 0, escapement, 0, weight, 0, 0, 0, GB2312_CHARSET, OUT_STRING_PRECIS,
                                   CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, face)) {
    old_ = SelectObject(dc_, font_);
  }
  ~Font() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

// The bounding box of the pixels that differ from `background`.
RECT ink_box(const Surface& s, uint32_t background) {
  RECT b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      if (s.at(x, y) == background) continue;
      b.left = std::min<LONG>(b.left, x);
      b.top = std::min<LONG>(b.top, y);
      b.right = std::max<LONG>(b.right, x + 1);
      b.bottom = std::max<LONG>(b.bottom, y + 1);
    }
  }
  return b;
}

// Pixels within `tolerance` of a colour in each of red, green and blue.
int count_near(const Surface& s, COLORREF c, int tolerance) {
  int n = 0;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      const uint32_t v = s.at(x, y);
      n += std::abs(static_cast<int>((v >> 16) & 0xFF) - GetRValue(c)) <= tolerance &&
           std::abs(static_cast<int>((v >> 8) & 0xFF) - GetGValue(c)) <= tolerance &&
           std::abs(static_cast<int>(v & 0xFF) - GetBValue(c)) <= tolerance;
    }
  }
  return n;
}

SIZE calc(HDC dc, const std::u16string& text, UINT format, int width = 0) {
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
  return SIZE{r.right, r.bottom};
}

TEST(GdiText, CalcRectIsWithinOnePixelOfPilImageFont) {
  const std::vector<std::u16string> texts = {u"系统提示", u"普通测试账号", u"Vexo 行情 Quote 600000.SH"};
  std::string script =
      "from PIL import ImageFont\n"
      "import sys\n"
      "texts = [l for l in sys.stdin.read().split('\\n') if l]\n"
      "for size in (12, 18, 20):\n"
      "    f = ImageFont.truetype('" +
      std::string(kMicroHei) +
      "', size)\n"
      "    a, d = f.getmetrics()\n"
      "    for t in texts:\n"
      "        print(size, f.getlength(t), a + d)\n";
  std::string input;
  for (const auto& t : texts) input += *vexo::u16_to_utf8(t) + "\n";
  vexo::testing::RunResult r = vexo::testing::run_python(script, {}, input);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::istringstream lines(r.out);
  HDC dc = CreateCompatibleDC(nullptr);
  for (int size : {12, 18, 20}) {
    Font font(dc, -size, u"微软雅黑");
    for (const auto& t : texts) {
      int pil_size = 0;
      double pil_width = 0;
      int pil_height = 0;
      lines >> pil_size >> pil_width >> pil_height;
      ASSERT_EQ(pil_size, size);
      const SIZE ours = calc(dc, t, DT_SINGLELINE);
      EXPECT_LE(std::abs(ours.cx - pil_width), 1.0) << size << " px " << *vexo::u16_to_utf8(t);
      EXPECT_LE(std::abs(ours.cy - pil_height), 1) << size << " px " << *vexo::u16_to_utf8(t);
      SIZE extent;
      GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &extent);
      EXPECT_EQ(extent.cx, ours.cx);
    }
  }
  DeleteDC(dc);
}

TEST(GdiText, MetricsFollowTheLogfontHeight) {
  HDC dc = CreateCompatibleDC(nullptr);
  {
    Font cell(dc, 16, u"宋体");
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_LE(std::abs(tm.tmHeight - 16), 1) << "a positive height is the cell";
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  }
  {
    Font em(dc, -16, u"宋体");
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    EXPECT_GT(tm.tmHeight, 17) << "a negative height is the em, the cell is larger";
    EXPECT_EQ(tm.tmMaxCharWidth, 16) << "an ideograph is one em wide";
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16);
  }
  DeleteDC(dc);
}

TEST(GdiText, FacesMapToTheWenQuanYiFamilies) {
  auto render = [](const char16_t* face) {
    Surface s(120, 24, 0xFFFFFFFFu);
    Font font(s.dc(), -16, face);
    SetBkMode(s.dc(), TRANSPARENT);
    TextOutW(s.dc(), 2, 2, u"行情 Abc", 6);
    return s.copy();
  };
  const auto yahei = render(u"微软雅黑");
  EXPECT_EQ(render(u"WenQuanYi Micro Hei"), yahei);
  EXPECT_EQ(render(u"MS Shell Dlg"), yahei);
  EXPECT_EQ(render(u"No Such Face"), yahei) << "a missing face falls back to Micro Hei";
  const auto songti = render(u"宋体");
  EXPECT_EQ(render(u"WenQuanYi Zen Hei"), songti);
  EXPECT_EQ(render(u"System"), songti);
  EXPECT_NE(songti, yahei);
}

TEST(GdiText, VerticalLabelIsTallerThanWide) {
  const struct {
    int escapement;
    bool taller;
  } cases[] = {{0, false}, {2700, true}, {900, true}};
  for (const auto& c : cases) {
    Surface s(100, 100, 0xFFFFFFFFu);
    Font font(s.dc(), -12, u"宋体", c.escapement);
    SetBkMode(s.dc(), TRANSPARENT);
    TextOutW(s.dc(), 50, 50, u"09:30 时间", 8);
    const RECT ink = ink_box(s, 0xFFFFFFFFu);
    EXPECT_EQ(ink.bottom - ink.top > ink.right - ink.left, c.taller) << c.escapement;
    if (c.escapement == 2700) {
      EXPECT_GE(ink.top, 50) << "runs down from the reference point";
      EXPECT_LE(ink.right, 50) << "glyph tops face right, the cell lies left of the point";
    }
  }
}

TEST(GdiText, EndEllipsisFitsTheRectangle) {
  Surface s(200, 30, 0xFFFFFFFFu);
  Font font(s.dc(), -14, u"微软雅黑");
  SetBkMode(s.dc(), TRANSPARENT);
  const std::u16string text = u"超长的合约名称被省略号截断 ABCDEFG";
  EXPECT_GT(calc(s.dc(), text, DT_SINGLELINE).cx, 100);
  RECT r{10, 5, 110, 25};
  DrawTextW(s.dc(), text.c_str(), -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  const RECT ink = ink_box(s, 0xFFFFFFFFu);
  EXPECT_LE(ink.right, 110);
  EXPECT_GT(ink.right, 85) << "the text goes on as far as the dots allow";
  // The last ink is the dots: low in the line, a few pixels high.
  int lowest_top = INT_MAX;
  for (int y = 0; y < 30; ++y) {
    if (s.at(ink.right - 1, y) != 0xFFFFFFFFu) lowest_top = std::min(lowest_top, y);
  }
  EXPECT_GT(lowest_top, 5 + 9);
}

TEST(GdiText, WordBreakBreaksBetweenIdeographsButNotInsideWords) {
  HDC dc = CreateCompatibleDC(nullptr);
  Font font(dc, -12, u"微软雅黑");
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const SIZE cjk = calc(dc, u"普通测试账号", DT_WORDBREAK, 50);
  EXPECT_EQ(cjk.cx, 48) << "four ideographs of 12 px per line";
  EXPECT_EQ(cjk.cy, 2 * tm.tmHeight);
  const SIZE words = calc(dc, u"market quote", DT_WORDBREAK, 50);
  EXPECT_EQ(words.cy, 2 * tm.tmHeight);
  EXPECT_EQ(words.cx, calc(dc, u"market", DT_SINGLELINE).cx) << "the space does not count";
  const SIZE long_word = calc(dc, u"abcdefghijklmnop", DT_WORDBREAK, 20);
  EXPECT_EQ(long_word.cy, tm.tmHeight) << "a word wider than the line stays whole";
  const SIZE lines = calc(dc, u"一\r\n二\n三", 0);
  EXPECT_EQ(lines.cy, 3 * tm.tmHeight);
  EXPECT_EQ(calc(dc, u"一\r\n二\n三", DT_SINGLELINE).cy, tm.tmHeight);
  DeleteDC(dc);
}

TEST(GdiText, PrefixesAreRemovedAndDoubledAmpersandsShowOne) {
  HDC dc = CreateCompatibleDC(nullptr);
  Font font(dc, -12, u"微软雅黑");
  EXPECT_EQ(calc(dc, u"文件(&F)", DT_SINGLELINE).cx, calc(dc, u"文件(F)", DT_SINGLELINE).cx);
  EXPECT_EQ(calc(dc, u"A&&B", DT_SINGLELINE).cx, calc(dc, u"A&B", DT_SINGLELINE | DT_NOPREFIX).cx);
  EXPECT_GT(calc(dc, u"A&&B", DT_SINGLELINE | DT_NOPREFIX).cx, calc(dc, u"A&B", DT_SINGLELINE).cx);
  DeleteDC(dc);
}

TEST(GdiText, AlignmentAndBackgroundModes) {
  Surface s(120, 40, 0xFFFFFFFFu);
  Font font(s.dc(), -12, u"微软雅黑");
  SetTextColor(s.dc(), RGB(0, 0, 255));
  SetBkColor(s.dc(), RGB(255, 255, 0));
  SetBkMode(s.dc(), OPAQUE);
  RECT r{0, 0, 120, 40};
  const int bottom = DrawTextW(s.dc(), u"行", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
  EXPECT_EQ(bottom, 40);
  const RECT cell = ink_box(s, 0xFFFFFFFFu);
  EXPECT_EQ(cell.right, 120);
  EXPECT_EQ(cell.bottom, 40);
  EXPECT_EQ(cell.right - cell.left, 12) << "OPAQUE fills the character cell";
  EXPECT_EQ(s.at(cell.left, cell.top), px(RGB(255, 255, 0)));
  EXPECT_GT(count_near(s, RGB(0, 0, 255), 80), 5) << "the glyph's pixels take the text colour";
  for (int y = cell.top; y < cell.bottom; ++y) {
    for (int x = cell.left; x < cell.right; ++x) EXPECT_EQ(s.at(x, y) >> 24, 0u) << "GDI text writes alpha 0";
  }

  Surface t(60, 30, 0xFFFFFFFFu);
  Font tf(t.dc(), -12, u"微软雅黑");
  SetBkMode(t.dc(), TRANSPARENT);
  RECT centre{0, 0, 60, 30};
  DrawTextW(t.dc(), u"中", -1, &centre, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  const RECT ink = ink_box(t, 0xFFFFFFFFu);
  EXPECT_LE(std::abs((ink.left + ink.right) - 60), 3);
  EXPECT_LE(std::abs((ink.top + ink.bottom) - 30), 4);
  EXPECT_EQ(t.count(px(RGB(255, 255, 255))), 0) << "TRANSPARENT leaves the background alone";

  // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle (a solid fill idiom).
  Surface u(10, 10);
  SetBkColor(u.dc(), RGB(1, 2, 3));
  RECT box{2, 2, 8, 5};
  ExtTextOutW(u.dc(), 0, 0, ETO_OPAQUE, &box, u"", 0, nullptr);
  EXPECT_EQ(u.count(px(RGB(1, 2, 3))), 18);
}

TEST(GdiText, DrawStateDisabledIsEmbossedInSystemColours) {
  Surface s(80, 30, px(RGB(0, 0, 0)));
  Font font(s.dc(), -14, u"微软雅黑");
  DrawStateW(s.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(u"禁用"), 0, 4, 4, 0, 0, DST_TEXT | DSS_DISABLED);
  EXPECT_GT(count_near(s, GetSysColor(COLOR_3DHILIGHT), 40), 5);
  EXPECT_GT(count_near(s, GetSysColor(COLOR_3DSHADOW), 40), 5);
  EXPECT_FALSE(DrawStateW(s.dc(), nullptr, nullptr, 0, 0, 4, 4, 0, 0, DST_TEXT));
}

TEST(GdiText, EnumFontsListsFamiliesAndInstalledAliases) {
  static std::vector<std::u16string> seen;
  seen.clear();
  auto collect = [](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM) -> int {
    seen.push_back(lf->lfFaceName);
    EXPECT_GT(tm->tmHeight, 0);
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    return 1;
  };
  EXPECT_EQ(EnumFontsW(nullptr, nullptr, collect, 0), 1);
  for (const char16_t* name : {u"WenQuanYi Micro Hei", u"WenQuanYi Zen Hei", u"微软雅黑", u"宋体", u"MS Shell Dlg", u"System"}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << *vexo::u16_to_utf8(name);
  }
  static int calls = 0;
  calls = 0;
  EXPECT_EQ(EnumFontsW(nullptr, nullptr, [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM) { return ++calls == 2 ? 0 : 1; }, 0), 0);
  EXPECT_EQ(calls, 2) << "a 0 from the callback stops";
  seen.clear();
  EnumFontsW(nullptr, u"宋体", collect, 0);
  EXPECT_EQ(seen, std::vector<std::u16string>{u"宋体"});
}

TEST(GdiText, OutputIsTheSameEveryTime) {
  const std::string first = gdi_test::render_text_sample();
  EXPECT_EQ(gdi_test::render_text_sample(), first);
  EXPECT_NE(first.find_first_not_of('\xff'), std::string::npos);
}

TEST(GdiText, UserFontSettingsDoNotChangeThePixels) {
  vexo::testing::TempDir dir;
  const std::string conf =
      "<?xml version=\"1.0\"?><fontconfig>"
      "<alias binding=\"strong\"><family>WenQuanYi Micro Hei</family><prefer><family>DejaVu Serif</family></prefer></alias>"
      "<alias binding=\"strong\"><family>微软雅黑</family><prefer><family>DejaVu Serif</family></prefer></alias>"
      "<match target=\"font\"><edit name=\"rgba\" mode=\"assign\"><const>rgb</const></edit>"
      "<edit name=\"hintstyle\" mode=\"assign\"><const>hintfull</const></edit>"
      "<edit name=\"pixelsize\" mode=\"assign\"><double>30</double></edit></match></fontconfig>";
  ::mkdir((dir.path() + "/.config").c_str(), 0700);
  ::mkdir((dir.path() + "/.config/fontconfig").c_str(), 0700);
  vexo::testing::write_file(dir.path() + "/.config/fontconfig/fonts.conf", conf);
  vexo::testing::write_file(dir.file("fonts.conf"), conf);
  const std::string sample = vexo::testing::bin_dir() + "/vexo_gdi_text_sample";
  const std::string plain = dir.file("plain"), hostile = dir.file("hostile");
  ASSERT_EQ(vexo::testing::run({sample, plain}).exit_code, 0);
  vexo::testing::RunResult r = vexo::testing::run(
      {"/usr/bin/env", "HOME=" + dir.path(), "XDG_CONFIG_HOME=" + dir.path() + "/.config",
       "FONTCONFIG_FILE=" + dir.file("fonts.conf"), sample, hostile});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string ours = gdi_test::render_text_sample();
  EXPECT_EQ(vexo::testing::read_file(plain), ours) << "another process draws the same";
  EXPECT_EQ(vexo::testing::read_file(hostile), ours) << "whatever the user's font settings";
}

}  // namespace

namespace {

// DejaVu Sans renamed "VexoFt Sans" by Python (same-length names in its name table), a family
// the layer's configuration does not have.
std::string renamed_font(const vexo::testing::TempDir& dir) {
  const std::string path = dir.file("renamed.ttf");
  const auto r = vexo::testing::run_python(R"(
import struct, sys
data = bytearray(open('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', 'rb').read())
count = struct.unpack_from('>H', data, 4)[0]
for i in range(count):
    tag, _, offset, length = struct.unpack_from('>4sIII', data, 12 + 16 * i)
    if tag == b'name':
        table = bytes(data[offset:offset + length])
        table = table.replace(b'DejaVu', b'VexoFt').replace('DejaVu'.encode('utf-16-be'), 'VexoFt'.encode('utf-16-be'))
        data[offset:offset + length] = table
open(sys.argv[1], 'wb').write(data)
)",
                                           {path});
  return r.exit_code == 0 ? path : "";
}

std::vector<uint32_t> drawn(const char16_t* face) {
  Surface s(120, 30, 0xFFFFFFFF);
  Font font(s.dc(), -18, face);
  SetBkMode(s.dc(), TRANSPARENT);
  TextOutW(s.dc(), 2, 2, u"Ag 123", 6);
  return s.copy();
}

}  // namespace

TEST(GdiText, AddedFontFileIsListedAndDraws) {
  vexo::testing::TempDir dir;
  const std::string path = renamed_font(dir);
  ASSERT_FALSE(path.empty());
  const std::u16string wide(path.begin(), path.end());
  static int found;
  auto count = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM) -> int { return ++found; };
  found = 0;
  EnumFontsW(nullptr, u"VexoFt Sans", count, 0);
  ASSERT_EQ(found, 0);
  const std::vector<uint32_t> fallback = drawn(u"VexoFt Sans");

  EXPECT_EQ(AddFontResourceExW(wide.c_str(), FR_PRIVATE, nullptr), 1);
  found = 0;
  EnumFontsW(nullptr, u"VexoFt Sans", count, 0);
  EXPECT_EQ(found, 1);
  // The face draws as the font it was made from, no longer as the fallback.
  EXPECT_EQ(drawn(u"VexoFt Sans"), drawn(u"DejaVu Sans"));
  EXPECT_NE(drawn(u"VexoFt Sans"), fallback);

  const std::string text_file = dir.file("not-a-font.ttf");
  vexo::testing::write_file(text_file, "plain text");
  struct Case {
    std::u16string name;
    DWORD flags;
    const char* what;
  } refused[] = {
      {wide, 0, "added before"},
      {std::u16string(text_file.begin(), text_file.end()), 0, "no font in it"},
      {u"/nonexistent/font.ttf", 0, "missing"},
      {wide, 0x20, "unknown flag"},
  };
  for (const Case& c : refused) EXPECT_EQ(AddFontResourceExW(c.name.c_str(), c.flags, nullptr), 0) << c.what;
  EXPECT_EQ(AddFontResourceExW(nullptr, 0, nullptr), 0);
}
