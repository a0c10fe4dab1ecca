// The page switcher: its size and buttons from total and page, its picture, a scripted session
// of arrow and button clicks with the exact DUM_PAGECHANGED log, and the cursor between buttons.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gdi/icon.h"
#include "ui/guibase/core/du_cursor.h"
#include "ui/guibase/core/du_page.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/media_test_util.h"

using element_test::pixel;
using vexo::testing::inject_click;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;

namespace {

class PageSwitcher : public media_test::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    hwnd_ = attach(u"pager");
    page_ = static_cast<duPage*>(element(hwnd_, u"pager"));
  }

  RECT rect() {
    RECT r;
    Plugin_GetRect(page_, &r);
    return r;
  }

  // A click at the element-relative point, far enough from the last one not to be a double
  // click; the page changes it caused.
  std::vector<std::string> click(int x, int y) {
    vexo::testing::advance_and_run(clock_, 600);
    events();
    inject_click(10 + x, 10 + y);
    vexo::testing::run_until_idle();
    std::vector<std::string> log = events();
    log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& l) { return l.find(" 44 ") == std::string::npos; }),
              log.end());
    return log;
  }

  HWND hwnd_ = nullptr;
  duPage* page_ = nullptr;
};

// Element-relative points: the arrows and button i (12-pixel arrows, 4 pixels to the buttons,
// 20-pixel buttons 2 pixels apart, a strip 20 high).
constexpr POINT kLeftArrow{6, 10};
constexpr POINT kRightArrow{134, 10};
constexpr POINT button(int i) { return POINT{16 + 22 * i + 10, 10}; }

TEST_F(PageSwitcher, SizeFollowsTotalAndPage) {
  EXPECT_EQ(page_->GetPageCount(), 5);
  EXPECT_EQ(page_->GetButtonCount(), 5);
  EXPECT_EQ(rect().left, 10);
  EXPECT_EQ(rect().right - rect().left, 140);
  EXPECT_EQ(rect().bottom - rect().top, 20);
  EXPECT_EQ(page_->GetCurPage(), -1);
  const struct {
    int total, page, buttons, width;
  } table[] = {
      {40, 10, 4, 118}, {41, 10, 5, 140}, {10, 10, 1, 52}, {0, 10, 0, 0}, {45, 0, 0, 0}, {-5, 10, 0, 0},
  };
  for (const auto& row : table) {
    page_->SetPage(row.page);
    page_->SetTotal(row.total);
    EXPECT_EQ(page_->GetButtonCount(), row.buttons) << row.total << " / " << row.page;
    EXPECT_EQ(rect().right - rect().left, row.width) << row.total << " / " << row.page;
  }
  page_->SetPage(-1);
  EXPECT_EQ(page_->GetPage(), 10) << "a negative page is ignored";
  // Skin and host values are bounded: a huge total makes a bounded strip.
  page_->SetPage(1);
  page_->SetTotal(0x7FFFFFFF);
  EXPECT_EQ(page_->GetPageCount(), 0x7FFFFFFF);
  EXPECT_EQ(page_->GetButtonCount(), 10000);
}

TEST_F(PageSwitcher, Picture) {
  page_->SetCurPage(2);
  events();
  Plugin_Redraw(page_, 1);
  save_png(hwnd_, "page_switcher.png");
  const struct {
    const char* what;
    int x, y;
    uint32_t colour;
  } table[] = {
      {"left arrow", 0, 2, 0xFF646464},        {"left arrow's corner", 11, 17, 0xFF646464},
      {"above the arrow", 0, 1, media_test::kBg}, {"between arrow and button", 13, 10, media_test::kBg},
      {"button 1", 16, 0, 0xFFFFFFFF},         {"button 1's corner", 35, 19, 0xFFFFFFFF},
      {"between buttons", 36, 10, media_test::kBg}, {"button 3 current", 60, 0, 0xFF0000FF},
      {"button 5", 104, 0, 0xFFFFFFFF},        {"right arrow", 128, 2, 0xFF646464},
  };
  for (const auto& row : table) EXPECT_EQ(pixel(hwnd_, 10 + row.x, 10 + row.y), row.colour) << row.what;
  // Each button shows its number: dark text pixels in its middle, a different picture each.
  std::vector<std::vector<uint32_t>> faces;
  for (int i = 0; i < 5; ++i) {
    std::vector<uint32_t> face;
    for (int y = 4; y < 16; ++y) {
      for (int x = 4; x < 16; ++x) face.push_back(pixel(hwnd_, 10 + 16 + 22 * i + x, 10 + y));
    }
    EXPECT_TRUE(std::any_of(face.begin(), face.end(), [](uint32_t p) { return (p & 0xFF) < 0x80 && (p & 0xFF0000) < 0x800000; }))
        << "button " << i + 1 << " has its number";
    faces.push_back(face);
  }
  for (int i = 0; i < 5; ++i) {
    for (int j = i + 1; j < 5; ++j) EXPECT_NE(faces[i], faces[j]) << i + 1 << " and " << j + 1;
  }
}

TEST_F(PageSwitcher, ScriptedSession) {
  const auto at = [this](POINT p) { return click(p.x, p.y); };
  using Log = std::vector<std::string>;
  EXPECT_EQ(at(kRightArrow), Log{"pager 44 -1 0"}) << "right arrow with no page: the first";
  EXPECT_EQ(at(kRightArrow), Log{"pager 44 0 1"});
  EXPECT_EQ(at(kLeftArrow), Log{"pager 44 1 0"});
  EXPECT_EQ(at(kLeftArrow), Log{}) << "no page before the first";
  EXPECT_EQ(at(button(4)), Log{"pager 44 0 4"});
  EXPECT_EQ(page_->GetButtonState(4), 256);
  EXPECT_EQ(page_->GetButtonState(0), 1);
  EXPECT_EQ(at(kRightArrow), Log{}) << "no page after the last";
  EXPECT_EQ(at(button(4)), Log{}) << "the current page clicked again";
  EXPECT_EQ(page_->GetCurPage(), 4);
  EXPECT_EQ(at(POINT{37, 10}), Log{}) << "between two buttons";
  page_->SetTotal(45);
  EXPECT_EQ(page_->GetCurPage(), -1) << "a rebuild leaves no page current";
  EXPECT_EQ(at(kLeftArrow), Log{"pager 44 -1 4"}) << "left arrow with no page: the last";
  EXPECT_EQ(at(button(1)), Log{"pager 44 4 1"});
  page_->SetCurPage(1);
  page_->SetCurPage(9);
  EXPECT_EQ(events(), Log{"pager 44 -1 1"}) << "SetCurPage tells also for the current page; 9 is no page";
}

TEST_F(PageSwitcher, HotTracking) {
  page_->SetCurPage(0);
  inject_mouse(Mouse::kMove, 10 + button(0).x, 20);
  vexo::testing::run_until_idle();
  EXPECT_EQ(page_->GetButtonState(0), 1024) << "checked and over";
  inject_mouse(Mouse::kMove, 10 + button(1).x, 20);
  vexo::testing::run_until_idle();
  EXPECT_EQ(page_->GetButtonState(0), 256);
  EXPECT_EQ(page_->GetButtonState(1), 2);
  inject_mouse(Mouse::kLeftDown, 10 + button(1).x, 20);
  vexo::testing::run_until_idle();
  EXPECT_EQ(page_->GetButtonState(1), 4);
  EXPECT_EQ(pixel(hwnd_, 10 + button(1).x - 8, 12), 0xFFFFC8C8) << "drawn pressed";
  inject_mouse(Mouse::kLeftUp, 10 + button(1).x, 20);
  inject_mouse(Mouse::kMove, 10 + kLeftArrow.x, 20);
  vexo::testing::run_until_idle();
  EXPECT_EQ(page_->GetButtonState(1), 256);
  EXPECT_EQ(pixel(hwnd_, 10 + 2, 14), 0xFF00C800) << "left arrow over";
  inject_mouse(Mouse::kMove, 200, 40);
  vexo::testing::run_until_idle();
  EXPECT_EQ(pixel(hwnd_, 10 + 2, 14), 0xFF646464) << "back to normal when the pointer left";
}

TEST_F(PageSwitcher, ArrowCursorBetweenButtons) {
  auto* hand = static_cast<duCursor*>(skin()->GetResManager()->GetResObj(u"hand", DU_RES_CURSOR));
  ASSERT_NE(hand, nullptr);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const struct {
    const char* what;
    int x;
    HCURSOR cursor;
  } table[] = {
      {"button 1", button(0).x, hand->GetHCursor()}, {"gap", 37, arrow},      {"left arrow", kLeftArrow.x, hand->GetHCursor()},
      {"arrow's gap", 14, arrow},                   {"right arrow", kRightArrow.x, hand->GetHCursor()},
  };
  // The cursor is asked for before the move that makes the page the hover element is handled.
  inject_mouse(Mouse::kMove, 10 + button(0).x - 1, 20);
  for (const auto& row : table) {
    inject_mouse(Mouse::kMove, 10 + row.x, 20);
    vexo::testing::run_until_idle();
    EXPECT_EQ(GetCursor(), row.cursor) << row.what;
  }
}

}  // namespace
