// The menu bar over a platform menu of three entries: item rectangles from the measured text,
// hot-tracking, a press opening the entry's drop-down below it, switching to the next entry while
// a drop-down is open, the chosen command reaching the host, its picture, and the menu handle it
// owns.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/gdi/font.h"
#include "platform/user/menu.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_menu_bar.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/media_test_util.h"

using vexo::testing::inject_mouse;
using vexo::testing::Mouse;

namespace {

const char16_t* const kEntries[] = {u"文件", u"编辑窗口", u"帮助"};

// 文件 (101, 102), 编辑窗口 (201), 帮助 (301): each entry a drop-down of 第一, 第二 ...
HMENU three_entries() {
  const std::vector<UINT> ids[] = {{101, 102}, {201}, {301}};
  const char16_t* const names[] = {u"第一", u"第二"};
  HMENU bar = CreateMenu();
  for (int entry = 0; entry < 3; ++entry) {
    HMENU drop_down = CreatePopupMenu();
    for (size_t i = 0; i < ids[entry].size(); ++i) AppendMenuW(drop_down, MF_STRING, ids[entry][i], names[i]);
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(drop_down), kEntries[entry]);
  }
  return bar;
}

// The windows of the platform's menu class.
std::vector<HWND> drop_downs() { return media_test::windows_of_class(u"#32768"); }

class MenuBar : public media_test::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    hwnd_ = attach(u"bar");
    SetActiveWindow(hwnd_);
    bar_ = static_cast<duMenuBar*>(element(hwnd_, u"bar"));
    menu_ = three_entries();
    ASSERT_EQ(bar_->SetMenu(menu_), 1);
    settle();
  }

  // The width the skin's font gives the text, measured here with the font's own handle.
  int text_width(const char16_t* text) {
    auto* font = static_cast<duFont*>(bar_->GetResObj(u"small", DU_RES_FONT));
    EXPECT_NE(font, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->GetHFont());
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(std::u16string(text).size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
  }

  // The middle of item i in window coordinates (the bar sits at (10, 5)).
  POINT middle(int i) {
    const RECT r = bar_->ItemRect(i);
    return POINT{10 + (r.left + r.right) / 2, 5 + (r.top + r.bottom) / 2};
  }

  // Each time the menu loop is idle with a drop-down not seen before, the next step runs with
  // that window. A drop-down idle again is given a few empty messages to react to; after those
  // the menu is ended and the test fails (a fault must not leave the loop waiting for input that
  // never comes).
  void script(std::vector<std::function<void(HWND)>> steps) {
    auto seen = std::make_shared<std::map<HWND, int>>();
    auto at = std::make_shared<size_t>(0);
    set_behaviour(hwnd_, [steps, seen, at](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (msg != WM_ENTERIDLE || w != MSGF_MENU) return std::nullopt;
      HWND drop_down = reinterpret_cast<HWND>(l);
      const int idle = (*seen)[drop_down]++;
      if (idle == 0 && *at < steps.size()) {
        steps[(*at)++](drop_down);
      } else if (idle < 4) {
        PostMessageW(hwnd, WM_NULL, 0, 0);
      } else {
        ADD_FAILURE() << "the drop-down stays open";
        EndMenu();
      }
      return 0;
    });
  }

  HWND hwnd_ = nullptr;
  duMenuBar* bar_ = nullptr;
  HMENU menu_ = nullptr;
};

TEST_F(MenuBar, ItemsAreTheMeasuredTextPlusTheFixedWidth) {
  ASSERT_EQ(bar_->GetItemCount(), 3);
  int left = 0;
  for (int i = 0; i < 3; ++i) {
    const RECT r = bar_->ItemRect(i);
    const int width = text_width(kEntries[i]) + 16;
    EXPECT_GT(width, 16) << i;
    EXPECT_EQ(r.left, left) << i;
    EXPECT_EQ(r.right, left + width) << i;
    EXPECT_EQ(r.top, 0) << i;
    EXPECT_EQ(r.bottom, 24) << i;
    EXPECT_EQ(bar_->GetItemState(i), duMenuBar::kNormal) << i;
    left += width;
  }
  bar_->SetItemFixWidth(0);
  EXPECT_EQ(bar_->ItemRect(0).right, text_width(kEntries[0]));
}

TEST_F(MenuBar, HotTracking) {
  const struct {
    POINT at;
    int hot;
  } steps[] = {
      {middle(1), 1},
      {middle(0), 0},
      {POINT{10 + bar_->ItemRect(2).right + 5, 10}, -1},  // on the bar past the last item
      {middle(2), 2},
  };
  for (const auto& step : steps) {
    inject_mouse(Mouse::kMove, step.at.x, step.at.y);
    settle();
    EXPECT_EQ(bar_->GetHotIndex(), step.hot) << step.at.x;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bar_->GetItemState(i), i == step.hot ? duMenuBar::kOver : duMenuBar::kNormal) << step.at.x << " " << i;
    }
  }
  inject_mouse(Mouse::kMove, 200, 150);  // off the bar
  settle();
  EXPECT_EQ(bar_->GetHotIndex(), -1);
  EXPECT_EQ(bar_->GetItemState(2), duMenuBar::kNormal);
}

TEST_F(MenuBar, PressOpensTheDropDownAndMovingToTheNextEntrySwitchesToIt) {
  RECT first{}, second{};
  std::vector<int> states_in_second;
  vexo::display::Picture picture;
  script({
      [&](HWND drop_down) {
        GetWindowRect(drop_down, &first);
        inject_mouse(Mouse::kLeftUp, middle(0).x, middle(0).y);
        inject_mouse(Mouse::kMove, middle(1).x, middle(1).y);
      },
      [&](HWND drop_down) {
        GetWindowRect(drop_down, &second);
        for (int i = 0; i < 3; ++i) states_in_second.push_back(bar_->GetItemState(i));
        save_png(hwnd_, "menu_bar_switched.png");
        picture = vexo::testing::window_image(hwnd_);
        vexo::testing::inject_click(second.left + 30, second.top + 8);  // 第一 of 编辑窗口
      },
  });
  inject_mouse(Mouse::kMove, middle(0).x, middle(0).y);
  inject_mouse(Mouse::kLeftDown, middle(0).x, middle(0).y);
  vexo::testing::run_until_idle();

  EXPECT_EQ(first.left, 10 + bar_->ItemRect(0).left);
  EXPECT_EQ(first.top, 5 + 24);
  EXPECT_EQ(second.left, 10 + bar_->ItemRect(1).left);
  EXPECT_EQ(second.top, 5 + 24);
  EXPECT_EQ(states_in_second, (std::vector<int>{duMenuBar::kNormal, duMenuBar::kPress, duMenuBar::kNormal}));
  EXPECT_EQ(messages({WM_COMMAND}), std::vector<std::string>{"0x111 201"});
  EXPECT_TRUE(drop_downs().empty());
  EXPECT_EQ(bar_->GetHotIndex(), -1) << "the hot item is cleared once the drop-downs are over";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bar_->GetItemState(i), duMenuBar::kNormal) << i;

  // The bar while the second entry's drop-down was open: the bar's own colour around the items,
  // the first and last items normal, the second pressed.
  ASSERT_EQ(picture.width, 400);
  const struct {
    const char* what;
    POINT at;
    uint32_t colour;
  } table[] = {
      {"bar past the items", {10 + bar_->ItemRect(2).right + 3, 6}, media_test::kBarBg},
      {"bar's right end", {309, 28}, media_test::kBarBg},
      {"first item: normal", {11 + bar_->ItemRect(0).left, 6}, media_test::kBarNormal},
      {"second item: pressed", {11 + bar_->ItemRect(1).left, 6}, media_test::kBarPress},
      {"second item's far corner", {9 + bar_->ItemRect(1).right, 28}, media_test::kBarPress},
      {"third item: normal", {10 + bar_->ItemRect(2).left, 28}, media_test::kBarNormal},
      {"below the bar", {20, 30}, media_test::kBg},
  };
  for (const auto& row : table) EXPECT_EQ(picture.at(row.at.x, row.at.y), row.colour) << row.what;
}

TEST_F(MenuBar, ADropDownClosedWithoutAChoiceSendsNothing) {
  script({[&](HWND) { vexo::testing::inject_click(390, 190); }});
  inject_mouse(Mouse::kMove, middle(2).x, middle(2).y);
  inject_mouse(Mouse::kLeftDown, middle(2).x, middle(2).y);
  vexo::testing::run_until_idle();
  EXPECT_TRUE(messages({WM_COMMAND}).empty());
  EXPECT_TRUE(drop_downs().empty());
  EXPECT_EQ(bar_->GetHotIndex(), -1);
}

TEST_F(MenuBar, TheBarOwnsItsMenu) {
  HMENU other = three_entries();
  AppendMenuW(other, MF_STRING, 999, u"末项");
  EXPECT_EQ(bar_->SetMenu(other), 1);
  EXPECT_FALSE(IsMenu(menu_)) << "the menu held before is destroyed";
  EXPECT_EQ(bar_->GetItemCount(), 4);
  WCHAR text[8] = {};
  GetMenuStringW(other, 3, text, 8, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"末项");
  EXPECT_EQ(bar_->SetMenu(other), 1) << "the same menu again is kept, not destroyed";
  EXPECT_TRUE(IsMenu(other));
  EXPECT_EQ(bar_->SetMenu(reinterpret_cast<HMENU>(0x1234)), 0);
  EXPECT_FALSE(IsMenu(other));
  EXPECT_EQ(bar_->GetItemCount(), 4) << "a handle that is no menu leaves the items";
  EXPECT_EQ(bar_->BuildItems(), 0);

  HMENU last = three_entries();
  bar_->SetMenu(last);
  DestroyWindow(hwnd_);
  settle();
  EXPECT_FALSE(IsMenu(last)) << "destroyed with the bar";
}

}  // namespace
