// Helpers of the tests of the scroll bar, the scrolled views, the hosted windows, the flash
// element, the splitter and the tab strip: a suite on the skin make_scroll_skin.py writes, and
// two element classes of the tests: "scrollprobe", which records the scroll calls its bars
// make, and "sizedview", a scroll view whose content size the test sets.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "shared/skin_events.h"
#include "ui/guibase/core/du_scroll_view.h"
#include "ui/guibase/core/tests/element_test_util.h"

namespace scroll_test {

// The colours make_scroll_skin.py paints with, as the window pictures hold them (0xAARRGGBB).
inline constexpr uint32_t kBg = 0xFFE6E6E6;
inline constexpr uint32_t kBarBg = 0xFFDCDCDC;
inline constexpr uint32_t kArrowNormal = 0xFF0000A0;
inline constexpr uint32_t kArrowOver = 0xFF00A000;
inline constexpr uint32_t kArrowPress = 0xFFA00000;
inline constexpr uint32_t kThumbNormal = 0xFF646464;
inline constexpr uint32_t kThumbPress = 0xFFC8C800;

// Records "v code pos" / "h code pos" for each OnVScroll / OnHScroll into ScrollProbe::calls().
class ScrollProbe : public duPlugin {
 public:
  void Destroy() override { delete this; }
  void OnVScroll(int code, int position) override;
  void OnHScroll(int code, int position) override;
  static std::vector<std::string>& calls();

 protected:
  ~ScrollProbe() override = default;
};

// A scroll view with the content size `cx` x `cy` (0 x 0 at first); it records the content
// points of its left presses.
class SizedView : public duScrollView {
 public:
  void Destroy() override { delete this; }
  void GetViewSize(int* width, int* height) override;
  void OnViewMouseLDown(int x, int y) override;

  int cx = 0;
  int cy = 0;
  std::vector<POINT> presses;

 protected:
  ~SizedView() override = default;
};

class ScrollTest : public element_test::ElementTest {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  // Pointer input at a client point (the windows lie at the screen's origin), then the loop.
  void mouse(vexo::testing::Mouse event, int x, int y, int wheel = 0);
  // The element events of the given codes since the last call (the others are dropped).
  std::vector<std::string> events_of(std::initializer_list<int> codes);
  // The element's rectangle as {left, top, right, bottom}.
  std::vector<LONG> rect_of(HWND hwnd, const char16_t* name);
};

std::vector<LONG> as_vector(const RECT& r);

}  // namespace scroll_test
