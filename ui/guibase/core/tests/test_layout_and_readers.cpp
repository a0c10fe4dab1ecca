// The small services of the skin engine: the wildcard matcher hosts route events with, the
// anchor layout, rectangles and points, the attribute readers, the debug print, timer ids,
// random names, bitmap headers and the object head.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "ui/guibase/core/du_geometry.h"
#include "ui/guibase/core/du_object.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/tests/skin_test_util.h"
#include "ui/guibase/core/xml_readers.h"

namespace {

TEST(MatchString, Table) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    int expected;
  };
  const Case cases[] = {
      {u"*", u"", 1},          {u"", u"", 1},           {u"", u"a", 0},          {u"a?c", u"ac", 1},
      {u"a?c", u"abc", 1},     {u"a?c", u"abbc", 0},    {u"?", u"ab", 0},        {u"*b", u"abc", 0},
      {u"a*c", u"abcbc", 1},   {u"a", u"A", 0},         {u"btn*", u"btn_ok", 1}, {u"*?", u"", 1},
      {u"*ok", u"btn_ok", 1},  {u"b*?k", u"bok", 1},    {u"按钮*", u"按钮确定", 1}, {u"a", u"ab", 0},
      {u"ab", u"a", 0},        {u"??", u"", 1},         {u"*a*b", u"xaxb", 1},   {u"a*", u"a", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchString(c.pattern, c.text), c.expected)
        << skin_test::utf8(c.pattern) << " / " << skin_test::utf8(c.text);
  }
  EXPECT_EQ(MatchString(nullptr, u"a"), 0);
  EXPECT_EQ(MatchString(u"a", nullptr), 0);
}

// ha and va pick the rule for each axis. Rule 0 reads w and h as pixels, rule 1 as percentages of
// the reference, rule 2 uses r and b as margins, and rule 3 takes l and t as plain offsets. Under
// rules 0 to 2 a negative l or t counts from the far edge.
TEST(CalcAnchorRect, Table) {
  struct Case {
    const char* what;
    int l, t, r, b, ha, va, w, h;
    RECT expected;
  };
  const RECT ref{0, 0, 200, 100};
  // On the 200 x 100 reference, rule 0 centred gives left (200 - 50) / 2 = 75; rule 1 with 50 is
  // 100 wide, so left is 50. Under rule 2, r = 20 ends at 180, but r = -30 ends at 30, counted
  // from the near edge. DU_CENTER there makes the left side use the right margin, giving 20 to
  // 180.
  const Case cases[] = {
      {"rule 0 centred", DU_CENTER, DU_CENTER, 0, 0, 0, 0, 50, 20, {75, 40, 125, 60}},
      {"rule 0 from the far edge", -60, -30, 0, 0, 0, 0, 50, 20, {140, 70, 190, 90}},
      {"rule 0 from the near edge", 10, 5, 0, 0, 0, 0, 50, 20, {10, 5, 60, 25}},
      {"rule 1 centred", DU_CENTER, DU_CENTER, 0, 0, 1, 1, 50, 50, {50, 25, 150, 75}},
      {"rule 1 at 10", 10, 10, 0, 0, 1, 1, 50, 50, {10, 10, 110, 60}},
      {"rule 1 from the far edge", -20, -10, 0, 0, 1, 1, 50, 10, {180, 90, 280, 100}},
      {"rule 2 margins", 10, 5, 20, 5, 2, 2, 0, 0, {10, 5, 180, 95}},
      {"rule 2 negative margin", 10, 5, -30, -40, 2, 2, 0, 0, {10, 5, 30, 40}},
      {"rule 2 centred takes the margin", DU_CENTER, DU_CENTER, 20, 10, 2, 2, 0, 0, {20, 10, 180, 90}},
      {"rule 2 from the far edge", -50, -20, 5, 5, 2, 2, 0, 0, {150, 80, 195, 95}},
      {"rule 3 does not centre", DU_CENTER, 7, 0, 0, 3, 3, 10, 10, {DU_CENTER, 7, DU_CENTER + 10, 17}},
      {"rule 3 offset", -5, -5, 0, 0, 3, 3, 10, 10, {-5, -5, 5, 5}},
      {"unknown rules leave the rectangle", 10, 10, 10, 10, 5, 7, 10, 10, {-1, -2, -3, -4}},
      {"sums clamp to int32", INT_MAX, 0, 0, 0, 0, 0, INT_MAX, 0, {INT_MAX, 0, INT_MAX, 0}},
      {"percentages of huge sizes clamp", 0, 0, 0, 0, 1, 1, INT_MAX, INT_MAX, {0, 0, INT_MAX, INT_MAX}},
  };
  for (const Case& c : cases) {
    // Distinct start values show whether out was written at all; the unknown rules 5 and 7 must
    // leave all four.
    RECT out{-1, -2, -3, -4};
    CalcAnchorRect(c.l, c.t, c.r, c.b, c.ha, c.va, c.w, c.h, &ref, &out);
    EXPECT_EQ(out.left, c.expected.left) << c.what;
    EXPECT_EQ(out.top, c.expected.top) << c.what;
    EXPECT_EQ(out.right, c.expected.right) << c.what;
    EXPECT_EQ(out.bottom, c.expected.bottom) << c.what;
  }
  RECT out{1, 2, 3, 4};
  CalcAnchorRect(0, 0, 0, 0, 0, 0, 5, 5, nullptr, &out);
  EXPECT_EQ(out.right, 3);
  CalcAnchorRect(0, 0, 0, 0, 0, 0, 5, 5, &ref, nullptr);
  // A reference not at the origin.
  const RECT shifted{100, 50, 300, 150};
  // The reference's origin enters both results: left 100 + (200 - 50) / 2 = 175, top 150 - 10 =
  // 140.
  CalcAnchorRect(DU_CENTER, -10, 0, 0, 0, 0, 50, 10, &shifted, &out);
  EXPECT_EQ(out.left, 175);
  EXPECT_EQ(out.top, 140);
}

TEST(duRect, GeometryTable) {
  duRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.Center().x, 60);
  EXPECT_EQ(r.Center().y, 45);
  // The left and top edges belong to the rectangle, the right and bottom edges do not.
  EXPECT_TRUE(r.PtInRect(10, 20));
  EXPECT_FALSE(r.PtInRect(110, 20));
  EXPECT_FALSE(r.PtInRect(10, 70));
  r.Inflate(1, 2, 3, 4);
  EXPECT_EQ(r.left, 9);
  EXPECT_EQ(r.top, 18);
  EXPECT_EQ(r.right, 113);
  EXPECT_EQ(r.bottom, 74);
  r.Offset(-9, 2);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 76);
  duRect odd(-3, -3, 0, 0);
  EXPECT_EQ(odd.Center().x, -1);  // truncation toward zero
  // x is the low word and y the high word, each sign-extended, so 0xFFFE becomes -2.
  const duPoint p(static_cast<LPARAM>(0xFFFE0005));
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, -2);
}

class Readers : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string long_text(300, 'x');
    const std::string xml = "<e long=\"" + long_text +
                            "\" cjk=\"主窗口\" int=\" -12abc\" word=\"abc\" big=\"99999999999\" t=\"TRUE\" f=\"False\""
                            " y=\"yes\" red=\"RGB(10,20)\" rgb=\"RGB(1,2,3)\" wrap=\"RGB(256,-1,3)\" lower=\"rgb(1,2,3)\""
                            " spaced=\"RGB( 1, 2, 3)\" pt=\"(3,-4)\" half=\"(7)\" state=\"CheckedOver\" all=\"all\""
                            " bogus=\"hover\" empty=\"\"/>";
    ASSERT_EQ(doc_.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    e_ = doc_.FirstChildElement("e");
  }
  tinyxml2::XMLDocument doc_;
  // Points into doc_, so it is valid only as long as the document is.
  tinyxml2::XMLElement* e_ = nullptr;
};

TEST_F(Readers, StringsAreCutToTheBufferAndReportTheirLength) {
  WCHAR buffer[128];
  buffer[0] = u'?';
  // The result is the full length, 300, though the buffer holds only 127 units and the terminator.
  // A result of the buffer size or more means the text was cut.
  EXPECT_EQ(XmlGetString(e_, "long", buffer, 128), 300);
  EXPECT_EQ(std::u16string(buffer), std::u16string(127, u'x'));
  // The mark must survive: a missing attribute leaves the buffer untouched, so callers must check
  // the result before reading it.
  buffer[0] = u'?';
  EXPECT_EQ(XmlGetString(e_, "missing", buffer, 128), 0);
  EXPECT_EQ(buffer[0], u'?');
  EXPECT_EQ(XmlGetString(e_, "cjk", nullptr, 128), 0);
  EXPECT_EQ(XmlGetString(e_, "cjk", buffer, 0), 0);
  EXPECT_EQ(XmlGetString(nullptr, "cjk", buffer, 128), 0);
  EXPECT_EQ(XmlGetString(e_, "cjk", buffer, 128), 3);
  EXPECT_EQ(std::u16string(buffer), u"主窗口");
  EXPECT_EQ(XmlGetWString(e_, "cjk"), u"主窗口");
  EXPECT_EQ(XmlGetWString(e_, "missing"), u"");
}

TEST_F(Readers, NumbersBooleansColoursPointsStates) {
  struct IntCase {
    const char* name;
    int expected;
  };
  // Leading blanks are skipped and reading stops at the first non-digit. 0 can also mean missing,
  // empty or not a number.
  for (const IntCase& c : {IntCase{"int", -12}, {"word", 0}, {"big", INT_MAX}, {"missing", 0}, {"empty", 0}}) {
    EXPECT_EQ(XmlGetInt(e_, c.name), c.expected) << c.name;
  }
  EXPECT_EQ(XmlGetInt(nullptr, "int"), 0);

  struct BoolCase {
    const char* name;
    int result;
    int stored;
  };
  // 7 is neither stored value, so it shows that unrecognised text and a missing attribute leave
  // the caller's default in place.
  for (const BoolCase& c : {BoolCase{"t", 1, 1}, {"f", 1, 0}, {"y", 0, 7}, {"missing", 0, 7}}) {
    int value = 7;
    EXPECT_EQ(XmlGetBool(e_, c.name, &value), c.result) << c.name;
    EXPECT_EQ(value, c.stored) << c.name;
  }

  struct ColourCase {
    const char* name;
    COLORREF expected;
  };
  // COLORREF keeps red in the low byte. A component left out becomes 255, and only the low 8 bits
  // of each count: 256 turns into 0, -1 into 255. A lower-case prefix is not recognised and gives
  // white, like a missing attribute.
  for (const ColourCase& c : {ColourCase{"red", 10u | 20u << 8 | 255u << 16}, {"rgb", 1u | 2u << 8 | 3u << 16},
                              {"wrap", 0u | 255u << 8 | 3u << 16}, {"lower", 0xFFFFFFu},
                              {"spaced", 1u | 2u << 8 | 3u << 16}, {"missing", 0xFFFFFFu}}) {
    EXPECT_EQ(XmlGetColor(e_, c.name), c.expected) << c.name;
  }

  POINT p{9, 9};
  // The result counts the numbers read. Unlike XmlGetBool, a failed read still writes: (7) sets y
  // to 0, and a missing attribute clears x.
  EXPECT_EQ(XmlGetPoint(e_, "pt", &p), 2);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, -4);
  EXPECT_EQ(XmlGetPoint(e_, "half", &p), 1);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(XmlGetPoint(e_, "missing", &p), 0);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(XmlGetPoint(e_, "pt", nullptr), 0);

  EXPECT_EQ(XmlGetState(e_, "state"), 0x400u);
  EXPECT_EQ(XmlGetState(e_, "all"), 0x3D1Fu);
  EXPECT_EQ(XmlGetState(e_, "bogus"), 1u);
  EXPECT_EQ(XmlGetState(e_, "missing"), 1u);
  EXPECT_EQ(IsCheckedState(0x100), 1);
  EXPECT_EQ(IsCheckedState(0x1F), 0);
  EXPECT_EQ(IsCheckedState(0x10000), 0);  // only the low 16 bits count
}

TEST(Services, DebugLinesAreNumberedAndCut) {
  skin_test::DebugLines lines;
  DebugPrint(u"first %s %d\n", u"line", 1);
  // The 511-unit limit applies to the message alone; the bracketed number comes on top of it.
  DebugPrint(u"%s", std::u16string(600, u'y').c_str());
  ASSERT_EQ(lines.lines().size(), 2u);
  const std::string& first = lines.lines()[0];
  ASSERT_EQ(first.front(), '[');
  // Earlier output may have advanced the counter, so the start is read from the line and only the
  // step of 1 is fixed.
  const int n = std::stoi(first.substr(1));
  EXPECT_EQ(first, "[" + std::to_string(n) + "]first line 1\n");
  EXPECT_EQ(lines.lines()[1], "[" + std::to_string(n + 1) + "]" + std::string(511, 'y'));
}

TEST(Services, TimerIdsCountUpFrom0xF00AndNamesAreRandom) {
  // The counter is the process's: controls other tests of this process made have taken ids.
  const int first = AllocTimerId();
  EXPECT_GE(first, 0xF00);
  EXPECT_EQ(AllocTimerId(), first + 1);
  std::set<std::u16string> names;
  for (int i = 0; i < 50; ++i) {
    const std::u16string name = MakeRandomName();
    ASSERT_EQ(name.size(), 100u);
    for (char16_t c : name) {
      EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
    }
    // The set drops duplicates, so a final size of 50 means every name was different.
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 50u);  // calls within one second differ
}

TEST(Services, BitmapHeadersAreTopDown32Bit) {
  BITMAPINFO info;
  // Junk filling exposes any checked field the call leaves unset, which zeroed memory could hide.
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_EQ(InitBitmapInfo32(&info, 7, 3), 1);
  EXPECT_EQ(info.bmiHeader.biSize, 40u);
  EXPECT_EQ(info.bmiHeader.biWidth, 7);
  EXPECT_EQ(info.bmiHeader.biHeight, -3);
  EXPECT_EQ(info.bmiHeader.biPlanes, 1);
  EXPECT_EQ(info.bmiHeader.biBitCount, 32);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 0u);
  EXPECT_EQ(InitBitmapInfo32(nullptr, 1, 1), 0);
  EXPECT_EQ(InitBitmapInfo32(&info, 0, 1), 0);
  // A negative height is refused; negated like the 3 above, it would describe a bottom-up bitmap.
  EXPECT_EQ(InitBitmapInfo32(&info, 1, -1), 0);
}

}  // namespace
