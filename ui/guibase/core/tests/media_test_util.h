// Helpers of the tests of the popup menus, the animations and the page switcher: a suite on the
// skin make_media_skin.py writes, and a recording host window to own popup menus.
#pragma once

#include <string>
#include <vector>

#include "ui/guibase/core/tests/element_test_util.h"

namespace media_test {

// The colours make_media_skin.py paints with, as the window pictures hold them (0xAARRGGBB).
inline constexpr uint32_t kMenuBg = 0xFFE6E6E6;
inline constexpr uint32_t kItemNormal = 0xFFFAFAFA;
inline constexpr uint32_t kItemOver = 0xFF0078D7;
inline constexpr uint32_t kItemDisable = 0xFFD2D2D2;
inline constexpr uint32_t kIcon = 0xFFC86400;
inline constexpr uint32_t kIconGrey = 0xFF767676;  // (306 * 200 + 601 * 100) >> 10 = 118
inline constexpr uint32_t kArrowNormal = 0xFF0000A0;
inline constexpr uint32_t kArrowOver = 0xFFFFFFFF;
inline constexpr uint32_t kBg = 0xFFF0F0F0;
inline constexpr uint32_t kRed = 0xFFFF0000;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFF0000FF;
inline constexpr uint32_t kYellow = 0xFFFFFF00;
inline constexpr uint32_t kBarBg = 0xFF3C3C3C;
inline constexpr uint32_t kBarNormal = 0xFF5A5A5A;
inline constexpr uint32_t kBarOver = 0xFF00A000;
inline constexpr uint32_t kBarPress = 0xFFA00000;

class MediaTest : public element_test::ElementTest {
 protected:
  static void SetUpTestSuite() { load_suite_skin("make_media_skin.py"); }
};

// The top-level windows of the class that exist.
std::vector<HWND> windows_of_class(const char16_t* class_name);
// The windows of the popup menu class that exist.
std::vector<HWND> menu_windows();
// The element's name in UTF-8.
std::string name_of(duPlugin* plugin);

}  // namespace media_test
