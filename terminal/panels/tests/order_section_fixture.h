// The order section on the order fixture's frame: its elements recorded by name (texts, styles,
// bars, spin steps, redraws, the focus) instead of a skin window.
#pragma once

#include <map>
#include <string>

#include "terminal/panels/order_section.h"
#include "terminal/panels/tests/order_fixture.h"

namespace order_test {

// Stands in for the skin window: each call is stored under the element's UTF-8 name. Tests fill
// texts beforehand to play the user's input and read the maps afterwards. The -1 values of a Spin
// mean that it was not set.
struct Recorder : OrderSectionElements {
  struct Spin {
    int decimals = -1;
    double step = -1;
    int integer_step = -1;
  };
  std::u16string GetText(const std::u16string& e) override {
    // Looks up without creating an entry, so reading an element does not count as writing it. An
    // unknown element reads as empty.
    auto found = texts.find(utf8(e));
    return found != texts.end() ? vexo::utf8_to_u16(found->second).value() : u"";
  }
  void SetText(const std::u16string& e, const std::u16string& t) override { texts[utf8(e)] = utf8(t); }
  void SetStyle(const std::u16string& e, const std::u16string& s) override { styles[utf8(e)] = utf8(s); }
  void SetProgress(const std::u16string& e, int v) override { bars[utf8(e)] = v; }
  void Redraw(const std::u16string& e) override { ++redraws[utf8(e)]; }
  void SetSpinDecimals(const std::u16string& e, int decimals, double step) override {
    spins[utf8(e)].decimals = decimals;
    spins[utf8(e)].step = step;
  }
  void SetSpinStep(const std::u16string& e, int step) override { spins[utf8(e)].integer_step = step; }
  void Focus(const std::u16string& e) override { focus = utf8(e); }
  std::map<std::string, std::string> texts, styles;
  std::map<std::string, int> bars, redraws;
  std::map<std::string, Spin> spins;
  std::string focus;
};

class QuoteTest : public OrderTest {
 protected:
  void SetUp() override {
    OrderTest::SetUp();
    // Set after the base set-up, which provides the frame.
    frame->m_orderElements = &recorder;
  }
  void TearDown() override {
    // The recorder belongs to this fixture, so the frame lets go of it before its own teardown.
    frame->m_orderElements = nullptr;
    OrderTest::TearDown();
  }
  Recorder recorder;
};

}  // namespace order_test
