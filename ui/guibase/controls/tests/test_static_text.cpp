// Static texts and markup text: duStatic's look and tooltip; duStaticEx's line breaking (line
// feeds, between whole characters, surrogate pairs kept whole, the drawing font measured also
// without a font resource); duXmlStatic's runs, breaks, wrapping, hovered links and clicks.
// Widths are checked against Pango itself and PIL's ImageFont on the same WenQuanYi file.
//
// The "texts" window (make_control_skin.py), client = screen coordinates:
//   st (10,10)-(110,30) "静态文本"            sx (10,40)-(210,140) font f16cell (16-pixel lines), linespace 4
//   st_quiet (120,10)-(220,30) no tooltip    sx_nofont (220,40)-(310,140) no font
//   sx_narrow (300,150)-(305,230) 5 wide     xs (10,150)-(160,230) markup, 12-pixel paragraph font
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/gdi/font.h"
#include "platform/text/text.h"
#include "ui/guibase/controls/du_static.h"
#include "ui/guibase/controls/du_static_ex.h"
#include "ui/guibase/controls/du_xml_static.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/controls/tests/pango_measure.h"
#include "ui/guibase/core/internal/tooltip.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

using control_test::rgb;

namespace {

constexpr const char* kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr int kBox = 200;  // sx's width

using guibase_test::utf8;

// The width of one line of text in WenQuanYi Zen Hei at a 12-pixel character height, by Pango.
int zen_hei_width(const std::u16string& text) { return control_test::pango_width(utf8(text), "WenQuanYi Zen Hei", 12); }
// The same measurement for another face. The markup tests need it because their 12-pixel font is
// compared with WenQuanYi Micro Hei, not Zen Hei.
int pango_width_in(const std::u16string& text, const char* family, int pixels) {
  return control_test::pango_width(utf8(text), family, pixels);
}

// The background of sx, sx_nofont and xs. A pixel in them that differs from it counts as ink.
constexpr uint32_t kPaper = rgb(250, 250, 230);

// PIL's widths of each text on the same font file, one per line of `texts`.
std::vector<double> pil_widths(const std::vector<std::u16string>& texts) {
  // The script splits its input at line feeds and drops the empty piece after the last one. A text
  // must therefore hold no line feed itself, or the widths would no longer match the texts by
  // position.
  const std::string script = std::string("from PIL import ImageFont\nimport sys\nf = ImageFont.truetype('") + kZenHei +
                             "', 12)\nfor t in sys.stdin.read().split('\\n')[:-1]:\n    print(f.getlength(t))\n";
  std::string input;
  for (const std::u16string& t : texts) input += utf8(t) + "\n";
  const vexo::testing::RunResult result = vexo::testing::run_python(script, {}, input);
  EXPECT_EQ(result.exit_code, 0);
  std::istringstream lines(result.out);
  std::vector<double> widths;
  double w = 0;
  while (lines >> w) widths.push_back(w);
  // Returns fewer widths than texts if the script fails, so the caller compares the two sizes
  // before it indexes.
  return widths;
}

class StaticText : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"texts");
  }
  // GetLineText counts lines from 1. Lines exist only after CalcLines, so without it a freshly set
  // text gives an empty list. The texts are copied and outlive the next SetText.
  std::vector<std::u16string> lines_of(duStaticEx* sx) {
    std::vector<std::u16string> out;
    for (int i = 1; i <= sx->GetLineCount(); ++i) out.emplace_back(sx->GetLineText(i));
    return out;
  }
};

TEST_F(StaticText, LinesStackWithTheirSpacing) {
  auto* sx = control<duStaticEx>(u"sx");
  // The spacing counts only between lines here, whereas MeasureLines(2) below adds it after the
  // last line too and gives 40.
  EXPECT_EQ(sx->CalcLines(), 36) << "16 + 4 + 16";
  // The line feed stays at the end of the line it closes, so the lines joined together give the
  // whole text back.
  EXPECT_EQ(lines_of(sx), (std::vector<std::u16string>{u"ab\n", u"cd"}));
  EXPECT_EQ(sx->lines()[1].top, 20);
  EXPECT_EQ(sx->GetLineText(0), nullptr);
  EXPECT_EQ(sx->GetLineText(3), nullptr);
  SIZE size{-1, -1};
  sx->MeasureLines(2, &size);
  EXPECT_EQ(size.cy, 40) << "2 x (16 + 4)";
  EXPECT_GT(size.cx, 0);
  EXPECT_EQ(sx->CalcLines(), 36) << "held lines are not measured again";
  sx->SetText(u"ab");
  // SetText only drops the old lines; the next CalcLines breaks the new text.
  EXPECT_EQ(sx->GetLineCount(), 0);
  EXPECT_EQ(sx->CalcLines(), 16);
  sx->SetWidth(0);
  // The resize is what drops the held lines after the width was changed.
  Plugin_Resize(sx, nullptr);
  EXPECT_EQ(sx->GetLineCount(), 0) << "a new size breaks again";
  EXPECT_EQ(sx->CalcLines(), 0) << "no width";
  // The width is restored first, so that the 0 for the empty text comes from the text and not from
  // the missing width.
  sx->SetWidth(200);
  Plugin_Resize(sx, nullptr);
  sx->SetText(u"");
  EXPECT_EQ(sx->CalcLines(), 0);
  EXPECT_EQ(sx->GetLineCount(), 0);
}

TEST_F(StaticText, ABoxNarrowerThanAGlyphTakesOneCharacterPerLineKeepingPairsWhole) {
  auto* narrow = control<duStaticEx>(u"sx_narrow");
  // Even when nothing fits, a line takes one character, or breaking would never advance. U+20000
  // is two UTF-16 units but one character, so the four units make three lines of 16 pixels.
  EXPECT_EQ(narrow->CalcLines(), 3 * 16);
  EXPECT_EQ(lines_of(narrow), (std::vector<std::u16string>{u"中", u"𠀀", u"文"}));
  narrow->SetText(u"a𠀀𠀀b");
  narrow->CalcLines();
  EXPECT_EQ(lines_of(narrow), (std::vector<std::u16string>{u"a", u"𠀀", u"𠀀", u"b"}));
}

TEST_F(StaticText, BreaksFallWhereCharactersStopFittingByPangoAndPil) {
  auto* sx = control<duStaticEx>(u"sx");
  const std::u16string text = u"沪深两市成交额突破一万亿元，创业板指数上涨2.35%，行业板块全线飘红 Vexo 行情 Quote 600000.SH 浦发银行";
  sx->SetText(text.c_str());
  sx->CalcLines();
  const std::vector<std::u16string> lines = lines_of(sx);
  ASSERT_GE(lines.size(), 3u);
  std::u16string joined;
  for (const std::u16string& line : lines) joined += line;
  // Nothing is lost or doubled at a break, spaces included.
  EXPECT_EQ(joined, text);
  // Each line but the last fits, and with the next character would not (within a pixel).
  std::vector<std::u16string> measured;
  // Entries come in twos: at an even index a line, which must fit, and at the next odd index the
  // same line with the following character, which must not. Taking a single UTF-16 unit is enough
  // because this text has no surrogate pairs.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    measured.push_back(lines[i]);
    measured.push_back(lines[i] + lines[i + 1].substr(0, 1));
  }
  const std::vector<double> pil = pil_widths(measured);
  ASSERT_EQ(pil.size(), measured.size());
  for (size_t i = 0; i < measured.size(); i += 2) {
    EXPECT_LE(zen_hei_width(measured[i]), kBox + 1) << utf8(measured[i]);
    EXPECT_GT(zen_hei_width(measured[i + 1]), kBox - 1) << utf8(measured[i + 1]);
    EXPECT_LE(pil[i], kBox + 1.0) << utf8(measured[i]);
    EXPECT_GT(pil[i + 1], kBox - 1.0) << utf8(measured[i + 1]);
  }
  sx->SetText(u"行情𠀀数据𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀");
  sx->CalcLines();
  ASSERT_GE(sx->GetLineCount(), 2);
  for (const std::u16string& line : lines_of(sx)) {
    // The high half of a pair lies in D800..DBFF and the low half in DC00..DFFF. A break inside a
    // pair would leave a high half at a line's end or a low half at the start of the next.
    EXPECT_FALSE(line.back() >= 0xD800 && line.back() <= 0xDBFF) << "a line never ends inside a pair";
    EXPECT_FALSE(line.front() >= 0xDC00 && line.front() <= 0xDFFF) << "a line never starts inside a pair";
  }
}

TEST_F(StaticText, WithoutAFontLinesAreMeasuredWithTheFontTheyAreDrawnWith) {
  auto* sx = control<duStaticEx>(u"sx_nofont");
  sx->SetText(u"没有字体资源的文字按默认界面字体折行和绘制");
  sx->CalcLines();
  ASSERT_GE(sx->GetLineCount(), 2);
  HDC dc = CreateCompatibleDC(nullptr);
  // The stock font the element falls back to when it has no font resource. Being a stock object it
  // needs no deletion; only the DC is freed.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  auto width = [dc](const std::u16string& t) {
    SIZE size{};
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
    return size.cx;
  };
  const std::vector<std::u16string> lines = lines_of(sx);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    // 90 is the width of sx_nofont, 310 - 220. No pixel of tolerance is given, unlike with Pango
    // and PIL, because GDI itself measures here.
    EXPECT_LE(width(lines[i]), 90) << utf8(lines[i]);
    EXPECT_GT(width(lines[i] + lines[i + 1].substr(0, 1)), 90) << utf8(lines[i]);
  }
  DeleteDC(dc);
}

TEST_F(StaticText, DrawnLinesKeepToTheirRows) {
  // sx shows "ab" in rows 40..55 and "cd" in rows 60..75; the 4 rows between stay paper.
  expect_probes("staticex_lines.png", {{10, 40, kPaper, "sx top left"},
                                       {100, 58, kPaper, "between the lines"},
                                       {209, 139, kPaper, "sx bottom right"},
                                       {211, 60, control_test::kWhite, "between sx and sx_nofont"},
                                       {309, 139, kPaper, "sx_nofont"},
                                       {159, 229, kPaper, "xs"}});
  const vexo::display::Picture shown = picture();
  // Counts the pixels that are not paper over the full width of sx, rows `top` up to but not
  // including `bottom`. All four counts read one picture, so they describe the same frame.
  auto inked = [&](int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 10; x < 210; ++x) n += shown.at(x, y) != kPaper;
    }
    return n;
  };
  EXPECT_GT(inked(40, 56), 0);
  EXPECT_EQ(inked(56, 60), 0);
  EXPECT_GT(inked(60, 76), 0);
  EXPECT_EQ(inked(76, 140), 0);
}

// A recorder standing in for the tooltip control: it logs the tools added (with their text) and
// deleted.
std::vector<std::string>& tooltip_log() {
  static std::vector<std::string> log;
  return log;
}

LRESULT tooltip_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // For this message `l` points to the tool's description. Its text is copied at once, because the
  // log is read long after the call.
  if (msg == vexo::guibase::kTtmAddToolW) {
    tooltip_log().push_back("add " + utf8(reinterpret_cast<const vexo::guibase::ToolInfo*>(l)->lpszText));
  } else if (msg == vexo::guibase::kTtmDelToolW) {
    tooltip_log().push_back("del");
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

class StaticToolTip : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = tooltip_proc;
    wc.lpszClassName = vexo::guibase::kTooltipClass;
    // The recorder's class takes the tooltip control's name and must exist before attach builds
    // the window, so that a tooltip window created by that name runs tooltip_proc.
    ASSERT_NE(RegisterClassW(&wc), 0);
    attach(u"texts");
    // Whatever was logged while the window was built is dropped, so a test sees only what its own
    // moves cause.
    tooltip_log().clear();
  }
  void TearDown() override {
    // The windows go first: a window class cannot be unregistered while a window of it still
    // exists.
    ControlTest::TearDown();
    UnregisterClassW(vexo::guibase::kTooltipClass, nullptr);
  }
};

TEST_F(StaticToolTip, ShowsTheCurrentTextOnlyWhenAsked) {
  using Log = std::vector<std::string>;
  move(60, 20);
  EXPECT_EQ(tooltip_log(), (Log{"add 静态文本"}));
  // y 35 is below st, which ends at 30, so this move leaves the element.
  move(60, 35);
  EXPECT_EQ(tooltip_log(), (Log{"add 静态文本", "del"}));
  tooltip_log().clear();
  move(170, 20);
  move(170, 35);
  EXPECT_EQ(tooltip_log(), (Log{"del"})) << "st_quiet shows nothing, and leaving hides";
  tooltip_log().clear();
  // The tip is built from the text at the time of the hover, so a later SetText shows without any
  // further call.
  control<duStatic>(u"st")->SetText(u"新的文本");
  move(60, 20);
  EXPECT_EQ(tooltip_log(), (Log{"add 新的文本"}));
}

TEST_F(StaticText, StaticDrawsItsTextWithItsStyle) {
  auto* st = control<duStatic>(u"st");
  EXPECT_EQ(st->GetShowToolTip(), 1);
  EXPECT_EQ(control<duStatic>(u"st_quiet")->GetShowToolTip(), 0);
  const vexo::display::Picture shown = picture();
  int inked = 0;
  for (int y = 10; y < 30; ++y) {
    for (int x = 10; x < 110; ++x) inked += shown.at(x, y) != control_test::kWhite;
  }
  // Asks for more than a few stray pixels but not for exact glyphs. The corner probes below check
  // that the style's white reaches the element's edges.
  EXPECT_GT(inked, 20) << "the text item drew the text";
  expect_probes("static.png", {{10, 10, control_test::kWhite, "st's style"}, {109, 29, control_test::kWhite, "st"}});
}

// duXmlStatic in the "xs" element: (10,150)-(160,230), 150 wide, paper background.
class MarkupText : public StaticText {
 protected:
  void SetUp() override {
    StaticText::SetUp();
    xs_ = control<duXmlStatic>(u"xs");
  }
  // Each piece's text, line by line ("|" between pieces).
  std::vector<std::u16string> piece_texts() {
    std::vector<std::u16string> out;
    for (const duXmlStatic::Line& line : xs_->lines()) {
      std::u16string text;
      for (const duXmlStatic::Piece& piece : line.pieces) {
        // A break is a piece with no characters, so it shows as a bar at the end of its line: "a|"
        // is the run "a" and then its break.
        if (!text.empty()) text += u"|";
        text += xs_->segments()[piece.segment].text.substr(piece.start, piece.count);
      }
      out.push_back(text);
    }
    return out;
  }
  // Client rectangles of the pieces of one segment, as the element places them.
  std::vector<RECT> pieces_of(size_t segment) {
    std::vector<RECT> out;
    int y = 150;
    for (const duXmlStatic::Line& line : xs_->lines()) {
      int x = 10;
      for (const duXmlStatic::Piece& piece : line.pieces) {
        // Pieces stand on the bottom of their line, so a piece lower than the line starts further
        // down by the difference. x moves on over the pieces of other segments too, and y by the
        // line's height and the paragraph space.
        if (piece.segment == segment) out.push_back(RECT{x, y + line.height - piece.height, x + piece.width, y + line.height});
        x += piece.width;
      }
      y += line.height + xs_->paragraph_space();
    }
    return out;
  }
  duXmlStatic* xs_ = nullptr;
};

// Two segments: the plain text before the link is 0 and the link is 1. At the element's width of
// 150 pixels the link runs over onto a second line, which the hover test depends on.
constexpr char16_t kWrappedLink[] =
    u"<text Font=\"f12\" Color=\"RGB(0,0,0)\">行情：<text href=\"https://quote.example/600000?tab=1\" Font=\"flink\" "
    u"Color=\"RGB(0,0,255)\">上证指数实时行情与成交明细</text></text>";

TEST_F(MarkupText, ParagraphRunsAndTheirDefaults) {
  ASSERT_EQ(xs_->segments().size(), 2u);
  EXPECT_EQ(xs_->segments()[0].kind, duXmlStatic::kPlain);
  EXPECT_EQ(xs_->segments()[0].text, u"行情 ");
  EXPECT_EQ(xs_->segments()[1].kind, duXmlStatic::kStyled);
  EXPECT_EQ(xs_->segments()[1].href, u"https://example.com");
  EXPECT_EQ(xs_->segments()[1].color, RGB(255, 255, 255)) << "a styled run without Color is white";
  // Nested elements are taken in either case, <Text> as well as <text> and <BR/> as well as <br/>.
  // The root is stricter: the list below shows that <Text> there is refused.
  xs_->SetText(u"<text ParagraphSpace=\"3\">a<BR/>b<Text Font=\"f12\">c</Text><text/><p>x</p><br/></text>");
  ASSERT_EQ(xs_->segments().size(), 5u) << "an empty styled run and unknown elements are dropped";
  const int kinds[] = {duXmlStatic::kPlain, duXmlStatic::kBreak, duXmlStatic::kPlain, duXmlStatic::kStyled,
                       duXmlStatic::kBreak};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(xs_->segments()[i].kind, kinds[i]) << i;
  EXPECT_EQ(xs_->paragraph_space(), 3);
  // A break belongs to the line it ends, and one at the very end opens no empty third line.
  EXPECT_EQ(piece_texts(), (std::vector<std::u16string>{u"a|", u"b|c|"}));
  // Markup the element cannot take leaves the layout as it was.
  for (const char16_t* bad : {u"<Text>新</Text>", u"<text>未闭合", u"纯文本", u""}) {
    xs_->SetText(bad);
    EXPECT_EQ(piece_texts(), (std::vector<std::u16string>{u"a|", u"b|c|"})) << utf8(bad);
  }
  // An empty root is valid markup, unlike the refused texts above, so it replaces the layout with
  // no lines.
  xs_->SetText(u"<text/>");
  EXPECT_TRUE(xs_->lines().empty());
}

TEST_F(MarkupText, TheLineAfterABreakHasItsOwnHeight) {
  xs_->SetText(u"<text Font=\"f12\"><text Font=\"ftall\">高</text>字<br/>小字<br/>末</text>");
  ASSERT_EQ(xs_->lines().size(), 3u);
  const int tall = xs_->segments()[0].height;
  const int small = xs_->segments()[1].height;
  ASSERT_GT(tall, small);
  EXPECT_EQ(xs_->lines()[0].height, tall);
  EXPECT_EQ(xs_->lines()[1].height, small) << "not as tall as the line before the break";
  EXPECT_EQ(xs_->lines()[2].height, small);
}

TEST_F(MarkupText, RunsWrapBetweenWholeCharactersAtTheWidth) {
  struct Case {
    const char* name;
    int width;
    std::u16string run;
    bool pango_peer;  // the face has every character (Pango falls back elsewhere for U+20000)
  } cases[] = {
      {"long run", 150, u"沪深两市成交额突破一万亿元创业板指数上涨行业板块全线飘红Vexo行情Quote600000浦发银行", true},
      {"surrogate pairs", 150, u"行情𠀀数据𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀", false},
      {"narrower than a character", 5, u"a𠀀中b", false},
  };
  for (const Case& c : cases) {
    xs_->SetWidth(c.width);
    // The new width needs a resize before the markup is set. SetText then lays out at once, with
    // no call like CalcLines.
    Plugin_Resize(xs_, nullptr);
    xs_->SetText((u"<text Font=\"f12\">" + c.run + u"</text>").c_str());
    const std::vector<std::u16string> lines = piece_texts();
    ASSERT_GE(lines.size(), 2u) << c.name;
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::u16string& line = lines[i];
      ASSERT_FALSE(line.empty()) << c.name;
      EXPECT_FALSE(line.back() >= 0xD800 && line.back() <= 0xDBFF) << c.name << " " << utf8(line);
      joined += line;
      // The markup is a single run, so each line has exactly one piece and its width is the
      // line's.
      const int width = xs_->lines()[i].pieces[0].width;
      if (c.pango_peer) {
        EXPECT_NEAR(width, pango_width_in(line, "WenQuanYi Micro Hei", 12), 1) << c.name << " " << utf8(line);
      }
      // One character, which may be a pair of two units, is placed even if it is wider than the
      // element. Only longer lines are bound to the width.
      if (line.size() > 2) {
        EXPECT_LE(width, c.width) << c.name << " " << utf8(line);
      }
      if (i + 1 < lines.size() && c.pango_peer) {
        // With the next line's first character added the text must overflow, so the break did not
        // come too early. Only the run without surrogate pairs gets here, so one unit is a whole
        // character.
        const std::u16string longer = line + lines[i + 1].substr(0, 1);
        EXPECT_GT(pango_width_in(longer, "WenQuanYi Micro Hei", 12), c.width - 1) << c.name << " " << utf8(longer);
      }
    }
    EXPECT_EQ(joined, c.run) << c.name;
    if (c.width == 5) {
      EXPECT_EQ(lines, (std::vector<std::u16string>{u"a", u"𠀀", u"中", u"b"}));
    }
  }
}

TEST_F(MarkupText, AHoveredWrappedLinkIsUnderlinedOnBothPartsAndAClickReportsItsHref) {
  xs_->SetText(kWrappedLink);
  ASSERT_EQ(piece_texts(), (std::vector<std::u16string>{u"行情：|上证指数实时行情", u"与成交明细"}));
  const std::vector<RECT> parts = pieces_of(1);
  ASSERT_EQ(parts.size(), 2u);
  // The fullest row of a part: only an underline runs across its whole width (the strokes of
  // these characters leave gaps).
  auto fullest_row = [this](const RECT& r) {
    const vexo::display::Picture shown = picture();
    int best = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      int n = 0;
      for (int x = r.left; x < r.right; ++x) n += shown.at(x, y) != kPaper;
      best = std::max(best, n);
    }
    return best;
  };
  repaint();
  // The full width less one pixel is the mark between plain glyphs and an underline, and the
  // checks after hovering use the same bound from the other side.
  for (const RECT& r : parts) EXPECT_LT(fullest_row(r), r.right - r.left - 1) << "no underline yet";
  // Only the second part is pointed at, yet both must be underlined: the hover belongs to the
  // segment, not to the piece under the pointer.
  move(parts[1].left + 3, (parts[1].top + parts[1].bottom) / 2);
  save_png("xmlstatic_hot_link.png");
  for (const RECT& r : parts) EXPECT_GE(fullest_row(r), r.right - r.left - 1) << "underlined";
  // Keeps the link clicks, code 39, and drops the mouse events around them. Each call empties the
  // log, so a result covers only the clicks since the last one.
  auto hrefs = [this] {
    std::vector<std::string> out;
    for (const std::string& e : events()) {
      if (e.find(" 39 ") != std::string::npos) out.push_back(e);
    }
    return out;
  };
  events();
  click(parts[1].left + 3, (parts[1].top + parts[1].bottom) / 2);
  EXPECT_EQ(hrefs(), (std::vector<std::string>{"xs 39 https://quote.example/600000?tab=1 0"}));
  // Three pixels above the bottom is inside the piece whatever the line's height, since pieces
  // stand on the bottom of their line.
  move(parts[0].left + 3, parts[0].bottom - 3);
  click(parts[0].left + 3, parts[0].bottom - 3);
  EXPECT_EQ(hrefs(), (std::vector<std::string>{"xs 39 https://quote.example/600000?tab=1 0"}));
  // x 14 is in the plain piece, which starts at 10. It reports no click, and leaving the link
  // takes the underline off both parts.
  move(14, parts[0].bottom - 3);
  click(14, parts[0].bottom - 3);
  EXPECT_TRUE(hrefs().empty()) << "plain text";
  for (const RECT& r : parts) EXPECT_LT(fullest_row(r), r.right - r.left - 1) << "the underline went";
}

TEST_F(MarkupText, ALinkWithoutAFontKeepsTheDefaultFontWhenHovered) {
  xs_->SetText(u"<text><text href=\"https://quote.example\" Color=\"RGB(0,0,255)\">无字体链接</text></text>");
  // The outer element has no text of its own, so the link is segment 0. at() throws if the layout
  // came out empty, where an index would read past the end.
  const RECT link = pieces_of(0).at(0);
  move(link.left + 3, link.bottom - 3);
  const vexo::display::Picture shown = picture();
  for (int y = link.top; y < link.bottom; ++y) {
    int n = 0;
    for (int x = link.left; x < link.right; ++x) n += shown.at(x, y) != kPaper;
    // No row may be inked across the full width, so the hovered link got neither an underline nor
    // another font that has one. It must still report its click below.
    EXPECT_LT(n, link.right - link.left - 1) << "row " << y;
  }
  events();
  click(link.left + 3, link.bottom - 3);
  const std::vector<std::string> log = events();
  EXPECT_NE(std::find(log.begin(), log.end(), "xs 39 https://quote.example 0"), log.end());
}

TEST_F(MarkupText, AHostSettingNewMarkupInTheClickHandlerRunsClean) {
  xs_->SetText(kWrappedLink);
  // The handler runs while the element is still inside its click handling, and SetText replaces
  // the segments and lines then and there. Code after the notification must not rely on a piece,
  // segment or href it held before.
  on_event([this](duPlugin*, const duNotifyInfo& info) -> std::optional<LRESULT> {
    if (info.code == DUM_XMLSTATICHREFCLICK) xs_->SetText(u"<text>已打开</text>");
    return std::nullopt;
  });
  // The rectangle is copied out of a temporary list, so it stays valid once the handler has
  // replaced the layout.
  const RECT link = pieces_of(1)[0];
  move(link.left + 3, link.bottom - 3);
  click(link.left + 3, link.bottom - 3);
  EXPECT_EQ(piece_texts(), (std::vector<std::u16string>{u"已打开"}));
}

}  // namespace
