// The spin box: steps by its buttons (decimal steps in double rounded to the decimals shown, so
// float rounding never swallows a step; integer steps stop at the int32 limits), checked against
// Python's decimal over 1,000-step walks; the notifications of a step; parsing; the digits-only
// rule for typing and pasting; the buttons' looks.
//
// The "spins" window (make_control_skin.py), client = screen coordinates, each 100 x 20; the
// buttons of each span x 84..98 of the element, up y 2..10, down y 10..18:
//   sp (10,10) decimal "10.15" step 0.01    sp3 (10,40) three decimals, step 0.001
//   sp_int (10,70) value 7, step 100        sp_dec4 (10,100) decimalnums 4, "1.5"
//   sp_text (10,130) the skin's text "42"
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "platform/text/text.h"
#include "platform/user/clipboard.h"
#include "ui/guibase/controls/du_spin.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/xml_readers.h"

using guibase_test::Log;

namespace {

class Spin : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"spins");
    events();
  }
  duSpin* spin(const char16_t* name) { return control<duSpin>(name); }
  // A press and release on the up (+1) or down (-1) button.
  void step(duSpin* s, int direction) {
    RECT r;
    Plugin_GetRect(s, &r);
    const int y = r.top + (direction > 0 ? 6 : 14);
    press(r.left + 90, y);
    release(r.left + 90, y);
    advance(600);  // no double click with the next step
  }
  // The events of the edit and spin codes since the last call.
  Log changes() {
    Log out;
    for (const std::string& e : events()) {
      if (e.find(" 38 ") != std::string::npos || e.find(" 35 ") != std::string::npos) out.push_back(e);
    }
    return out;
  }
  static std::u16string text(duSpin* s) { return s->GetText(); }
};

TEST_F(Spin, StartsFromTheSkinAndFormatsItsDecimals) {
  EXPECT_EQ(text(spin(u"sp")), u"10.15");
  EXPECT_EQ(text(spin(u"sp3")), u"0.000");
  EXPECT_EQ(text(spin(u"sp_int")), u"7");
  EXPECT_EQ(text(spin(u"sp_dec4")), u"1.50") << "decimalnums 4 shows two";
  EXPECT_EQ(text(spin(u"sp_text")), u"42") << "the skin's text replaces the value";
  EXPECT_EQ(spin(u"sp")->GetNumber(), 1) << "a spin is always digits-only";
  EXPECT_EQ(spin(u"sp")->GetRightBorder(), 2 + 16);
}

TEST_F(Spin, StepsReportTheStoredInteger) {
  duSpin* sp = spin(u"sp");
  step(sp, 1);
  EXPECT_EQ(text(sp), u"10.16");
  EXPECT_EQ(changes(), (Log{"sp 38 0 0", "sp 38 0 0", "sp 38 0 0", "sp 35 0 0"}))
      << "SetText's two changes and the replacement's, then the integer value, unchanged by decimal steps";
  duSpin* sp_int = spin(u"sp_int");
  step(sp_int, -1);
  EXPECT_EQ(text(sp_int), u"-93");
  EXPECT_EQ(changes().back(), "sp_int 35 -93 0");
  sp_int->SetValue(INT_MAX - 50);
  step(sp_int, 1);
  EXPECT_EQ(text(sp_int), u"2147483647") << "saturates";
  sp_int->SetValue(INT_MIN + 50);
  step(sp_int, -1);
  EXPECT_EQ(text(sp_int), u"-2147483648");
}

TEST_F(Spin, FloatRoundingNeverSwallowsAStep) {
  struct Case {
    const char16_t* name;
    const char16_t* start;
    int direction;
    const char16_t* after;
  } cases[] = {
      {u"sp3", u"16000.062", 1, u"16000.063"},
      {u"sp", u"100000.05", 1, u"100000.06"},
      {u"sp", u"0.00", -1, u"-0.01"},
  };
  for (const Case& c : cases) {
    duSpin* s = spin(c.name);
    s->SetText(c.start);
    step(s, c.direction);
    EXPECT_EQ(text(s), std::u16string(c.after)) << static_cast<int>(c.direction);
  }
}

// 1,000 steps each way, every text compared with Python's decimal arithmetic.
TEST_F(Spin, ThousandStepWalksMatchPythonsDecimal) {
  const vexo::testing::RunResult py = vexo::testing::run_python(
      "from decimal import Decimal\n"
      "for start, step, n in (('10.15', '0.01', 1000), ('16000.062', '-0.001', 1000)):\n"
      "    v = Decimal(start)\n"
      "    for _ in range(n):\n"
      "        v += Decimal(step)\n"
      "        print(v)\n");
  ASSERT_EQ(py.exit_code, 0);
  std::istringstream expected(py.out);
  std::string line;
  duSpin* sp = spin(u"sp");
  for (int i = 0; i < 1000 && std::getline(expected, line); ++i) {
    step(sp, 1);
    ASSERT_EQ(vexo::u16_to_utf8(text(sp)).value(), line) << "step " << i;
  }
  duSpin* sp3 = spin(u"sp3");
  sp3->SetText(u"16000.062");
  for (int i = 0; i < 1000 && std::getline(expected, line); ++i) {
    step(sp3, -1);
    ASSERT_EQ(vexo::u16_to_utf8(text(sp3)).value(), line) << "step " << i;
  }
}

TEST_F(Spin, ParsingAndTheDigitsOnlyRule) {
  duSpin* s = spin(u"sp_int");
  struct Case {
    const char16_t* text;
    int value;
    float fvalue;
  } cases[] = {
      {u"-12ab", -12, -12.0f}, {u"", 0, 0.0f}, {u"3.75", 3, 3.75f}, {u"99999999999", INT_MAX, 1e11f}, {u"--5", 0, 0.0f},
  };
  for (const Case& c : cases) {
    s->SetText(c.text);
    EXPECT_EQ(s->GetValue(), c.value) << vexo::u16_to_utf8(c.text).value();
    EXPECT_FLOAT_EQ(s->GetFValue(), c.fvalue) << vexo::u16_to_utf8(c.text).value();
  }
  s->SetText(u"");
  Plugin_SetFocus(s, 1);
  settle();
  vexo::testing::inject_text(u"1a2");
  settle();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, vexo::global_from_text(u"x3y,4"));
  CloseClipboard();
  vexo::testing::inject_text(u"\x16");
  settle();
  EXPECT_EQ(text(s), u"1234") << "letters typed or pasted are dropped";
}

TEST_F(Spin, ButtonsLookPressedUntilReleasedOrLeft) {
  using control_test::look;
  duSpin* s = spin(u"sp");
  move(100, 24);
  press(100, 24);
  EXPECT_EQ(s->up_state(), 1);
  EXPECT_EQ(s->down_state(), 4);
  repaint();
  expect_probes("spin_down_pressed.png", {{95, 15, look(DU_STATE_NORMAL), "up button"},
                                          {95, 25, look(DU_STATE_PRESS), "down button pressed"}});
  release(60, 24);
  EXPECT_EQ(text(s), u"10.15") << "released off the button: no step";
  EXPECT_EQ(s->down_state(), 4) << "keeps its look until the pointer leaves";
  move(150, 100);
  EXPECT_EQ(s->down_state(), 1);
}

}  // namespace
