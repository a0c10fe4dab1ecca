// The popup menu's items and layout: tab expansion, the command icons, widths from measured
// captions, heights, placement on the work area and the item operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "ui/windowbase/modules/internal/menu_layout.h"
#include "ui/windowbase/modules/internal/menu_source.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"
#include "ui/windowbase/modules/uwp_env.h"
#include "ui/windowbase/modules/vexo_menu.h"
#include "platform/user/menu.h"

namespace {

using vexo::windowbase::expand_menu_tabs;
using vexo::windowbase::menu_icon_for;
using vexo::windowbase::place_menu;

// The padding is worked out for the first tab and used again for later ones: in "ab\tc\td" the
// first tab stands at column 2, so 16 - 2 = 14 spaces replace both tabs, although the second would
// need another number to reach a stop. A tab that already stands on a stop, as after 16
// characters, still gets a full 16 spaces. A caption that begins with a tab comes back unchanged,
// its later tabs included.
TEST(MenuTabs, TabsBecomeSpacesToTheNextStopOfTheFirstTab) {
  struct Case {
    std::u16string caption, want;
  };
  const Case cases[] = {
      {u"Copy\tCtrl+C", u"Copy" + std::u16string(12, u' ') + u"Ctrl+C"},
      {u"12345678901234567890\tF5", u"12345678901234567890" + std::u16string(12, u' ') + u"F5"},
      {u"ab\tc\td", u"ab" + std::u16string(14, u' ') + u"c" + std::u16string(14, u' ') + u"d"},
      {u"\tleading", u"\tleading"},
      {u"\tleading\tand more", u"\tleading\tand more"},
      {u"no tab", u"no tab"},
      {u"0123456789abcdef\tX", u"0123456789abcdef" + std::u16string(16, u' ') + u"X"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_menu_tabs(c.caption), c.want) << wb_test::utf8(c.caption);
}

// The table covers the 27 consecutive ids 0xFF1101 to 0xFF111B, indexed by id - 0xFF1101. A
// checked item takes icon 6044 whatever its id, so the check mark hides the command's own icon.
TEST(MenuIcons, CommandIdsChooseTheirIconsAndCheckMarksWin) {
  const UINT table[27] = {32824, 32821, 32823, 32818, 32832, 32825, 32831, 32822, 32819,
                          32820, 32826, 32827, 32830, 32829, 32826, 32819, 32829, 32828,
                          32830, 32827, 32827, 32827, 32831, 32827, 32827, 32832, 32828};
  for (UINT i = 0; i < 27; ++i) {
    EXPECT_EQ(menu_icon_for(0xFF1101 + i, false), table[i]) << std::hex << 0xFF1101 + i;
    EXPECT_EQ(menu_icon_for(0xFF1101 + i, true), 6044u);
  }
  // 0xFF1100 and 0xFF111C are the ids just before and just after the table, which catch an
  // off-by-one in the range test. Outside the range the answer is 0, no icon, unless the item is
  // checked.
  for (UINT id : {0u, 5u, 0xFF1100u, 0xFF111Cu, 0xFFFFFFFFu}) {
    EXPECT_EQ(menu_icon_for(id, false), 0u) << std::hex << id;
    EXPECT_EQ(menu_icon_for(id, true), 6044u);
  }
}

// A menu is moved in x and y separately. Past the right edge it ends 4 pixels inside the work
// area: 1920 - 120 - 4 = 1796. A sub-menu goes to the other side of its parent instead: 1850 - 200
// - 120 + 2 = 1532. Past the bottom it opens upwards from the point, 1000 - 200 = 800, but 840 +
// 200 = 1040 just fits and stays. When that leaves y negative, as with a height of 1100, y becomes
// 0.
TEST(MenuPlacement, MenusStayOnTheWorkArea) {
  const RECT work{0, 0, 1920, 1040};
  struct Case {
    const char* name;
    POINT at;
    int cx, cy;
    bool submenu;
    int parent_cx;
    POINT want;
    int armed;
  };
  const Case cases[] = {
      {"fits", {100, 100}, 120, 200, false, 0, {100, 100}, 1},
      {"past the right edge", {1850, 100}, 120, 200, false, 0, {1796, 100}, 1},
      {"sub-menu past the right edge", {1850, 100}, 120, 200, true, 200, {1532, 100}, 1},
      {"past the bottom opens upwards", {100, 1000}, 120, 200, false, 0, {100, 800}, 1},
      {"sub-menu past the bottom", {100, 1000}, 120, 200, true, 150, {100, 800}, 1},
      {"right at the bottom edge", {100, 840}, 120, 200, false, 0, {100, 840}, 1},
      {"left of the screen", {-30, 100}, 120, 200, false, 0, {0, 100}, 1},
      {"above the screen", {100, -50}, 120, 200, false, 0, {100, 0}, 0},
      {"taller than the screen", {100, 100}, 120, 1100, false, 0, {100, 0}, 0},
  };
  for (const Case& c : cases) {
    // Starts at 1 so that the two cases expecting 0 prove that place_menu clears it. Both are the
    // ones where y is held at the top edge; holding x at the left edge leaves it set.
    int armed = 1;
    const POINT got = place_menu(c.at, c.cx, c.cy, work, c.submenu, c.parent_cx, &armed);
    EXPECT_EQ(got.x, c.want.x) << c.name;
    EXPECT_EQ(got.y, c.want.y) << c.name;
    EXPECT_EQ(armed, c.armed) << c.name;
  }
}

// Measures a caption in the shared menu font on the screen DC. The old font is selected back
// before the DC is released, so the shared font is not left selected in it. A failed measurement
// leaves the zeroed size and returns 0.
int caption_width(const std::u16string& caption) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, SharedFonts.menuFont);
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

// The expected width is a caption's width plus 90, but the order of the captions counts. After 200
// pixels have given 290, a caption of 210 still fits within 290 and changes nothing, while 210
// first gives 300. A caption of 200 after one of 10 does widen the menu, from 100 to 290.
TEST(MenuLayout, WidthFollowsTheWidestMeasuredCaption) {
  const std::u16string w10 = u"f-";
  const std::u16string w200(13, u'口');
  const std::u16string w210 = std::u16string(22, u'0') + u"xxx";
  // The expected totals rest on these exact pixel widths, so another font or text measurement
  // stops the test here instead of showing up as wrong layout results.
  ASSERT_EQ(caption_width(w10), 10);
  ASSERT_EQ(caption_width(w200), 200);
  ASSERT_EQ(caption_width(w210), 210);
  struct Case {
    const char* name;
    std::vector<std::u16string> captions;
    int cx;
  };
  const Case cases[] = {
      {"one caption of 10 pixels", {w10}, 100},
      {"first caption of 200 pixels", {w200}, 290},
      {"then one of 210 pixels", {w200, w210}, 290},
      {"210 first", {w210, w200}, 300},
      {"grows by the later caption", {w10, w200}, 290},
  };
  for (const Case& c : cases) {
    // A fresh menu for each case, as the width is also kept in the menu itself and could carry
    // over.
    vexoMenu menu;
    for (const std::u16string& caption : c.captions) menu.AppendMenuW(caption.c_str(), 1, 0, 0);
    int cx = 0, cy = 0;
    menu.GetMenuCXY(cx, cy);
    EXPECT_EQ(cx, c.cx) << c.name;
    EXPECT_EQ(menu.cx, c.cx) << c.name;
  }
}

// The items stack without gaps inside a one-pixel edge: 27 pixels for a text item and 5 for a
// separator, 61 in all. The rectangles run from x = 1 to 99 because the 10-pixel captions make the
// menu 100 wide.
TEST(MenuLayout, HeightsAndRectanglesStackTheItems) {
  vexoMenu menu;
  menu.AppendMenuW(u"f-", 1, 0, 0);
  menu.AppendMenuW(u"", 0, 0, vexoMenu::kItemSeparator);
  menu.AppendMenuW(u"fi", 2, 0, 0);
  int cx = 0, cy = 0;
  menu.GetMenuCXY(cx, cy);
  EXPECT_EQ(cy, 1 + 27 + 5 + 27 + 1);
  struct Case {
    int item;
    RECT want;
  };
  for (const Case& c : {Case{0, {1, 1, 99, 28}}, Case{1, {1, 28, 99, 33}}, Case{2, {1, 33, 99, 60}}}) {
    const RECT& r = menu.items[c.item].rect;
    // RECT has no equality operator of its own; as vectors, all four edges are compared at once
    // and printed on failure.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{c.want.left, c.want.top, c.want.right, c.want.bottom}))
        << c.item;
  }
  EXPECT_EQ(uwpEnv.menuTextHeight, 18);
}

// A null caption becomes the "( Empty )" text and icon id 0 loads nothing. Of the flags 0x8, 0x1,
// 0x800 and 0x4000, the item keeps 0x1 and 0x800, hence 0x801. The 80-character caption is cut to
// 63 and still reads back as a terminated string.
TEST(MenuItems, AppendMasksFlagsCutsCaptionsAndLoadsIcons) {
  vexoMenu menu;
  menu.AppendMenuW(nullptr, 1, 0, 0);
  const std::u16string long_caption(80, u'长');
  menu.AppendMenuW(long_caption.c_str(), 2, 6044, 0x8 | 0x1 | 0x800 | 0x4000);
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(std::u16string(menu.items[0].text), u"( Empty )");
  EXPECT_EQ(menu.items[0].icon, nullptr);
  EXPECT_EQ(std::u16string(menu.items[1].text), long_caption.substr(0, 63));
  EXPECT_EQ(menu.items[1].flags, 0x801u);
  EXPECT_NE(menu.items[1].icon, nullptr);
}

TEST(MenuItems, DataWordsAreApartFromIcons) {
  vexoMenu menu;
  menu.AppendMenuW(u"a", 0x100, 6044, 0);
  menu.AppendMenuW(u"b", 0x200, 0, 0);
  const HICON icon = menu.items[0].icon;
  ASSERT_NE(icon, nullptr);
  // Without kByPosition the first argument is an item id, with it an index. The data is written
  // one way and read back the other, so both ways must reach the same item.
  EXPECT_EQ(menu.SetMenuData(0x100, 77, 0), 1);
  EXPECT_EQ(menu.SetMenuData(1, 88, vexoMenu::kByPosition), 1);
  UINT data = 0;
  EXPECT_EQ(menu.GetMenuData(0, &data, vexoMenu::kByPosition), 1);
  EXPECT_EQ(data, 77u);
  EXPECT_EQ(menu.GetMenuData(0x200, &data, 0), 1);
  EXPECT_EQ(data, 88u);
  // The icon is still the item's and still an icon.
  EXPECT_EQ(menu.items[0].icon, icon);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  // GetIconInfo hands out new bitmaps that the caller must delete; deleting them leaves the icon
  // itself intact.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  struct Unknown {
    int item;
    UINT by;
  };
  // An id that no item has, the position one past the end and a negative position. The setters and
  // the getter must refuse each with 0 before touching an item; for SetMenuIcon the -1 arrives as
  // 0xFFFFFFFF.
  for (const Unknown& u : {Unknown{0x300, 0}, Unknown{2, vexoMenu::kByPosition}, Unknown{-1, vexoMenu::kByPosition}}) {
    EXPECT_EQ(menu.SetMenuData(u.item, 1, u.by), 0);
    EXPECT_EQ(menu.GetMenuData(u.item, &data, u.by), 0);
    EXPECT_EQ(menu.SetMenuIcon(static_cast<UINT>(u.item), 6044, u.by), 0);
  }
  EXPECT_EQ(menu.SetMenuIcon(0x200, 32818, 0), 1);
  EXPECT_NE(menu.items[1].icon, nullptr);
  // Icon id 0 takes the icon away and counts as success, unlike an unknown item.
  EXPECT_EQ(menu.SetMenuIcon(0x200, 0, 0), 1);
  EXPECT_EQ(menu.items[1].icon, nullptr);
  vexoMenu empty;
  EXPECT_EQ(empty.SetMenuData(0, 1, vexoMenu::kByPosition), 0);
}

// Follows one sub-menu through attaching, refusal elsewhere, replacement and detaching. A sub-menu
// has at most one parent; while attached it belongs to that parent, and once detached the caller
// must delete it.
TEST(MenuItems, SubMenusAttachOnceAndDetach) {
  vexoMenu menu;
  menu.AppendMenuW(u"separator", 0, 0, vexoMenu::kItemSeparator);
  auto* sub = new vexoMenu;
  sub->AppendMenuW(u"inner", 5, 0, 0);
  // The separator flag passed here is dropped: the new item's flags are kItemPopup alone.
  EXPECT_EQ(menu.AppendPopup(u"pop", sub, 0xFFFFFFFF, 0, vexoMenu::kItemSeparator), 1);
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(menu.items[1].flags, vexoMenu::kItemPopup);
  EXPECT_EQ(sub->parentMenu, &menu);
  EXPECT_EQ(sub->GetState(vexoMenu::kStateAttached), 1);
  // Attached elsewhere: refused.
  vexoMenu other;
  other.AppendMenuW(u"x", 1, 0, 0);
  EXPECT_EQ(other.SetSubMenu(0, sub, vexoMenu::kByPosition), 0);
  EXPECT_EQ(other.AppendPopup(u"y", sub, 2, 0, 0), 0);
  // The refused AppendPopup must not leave a half-made item behind.
  EXPECT_EQ(other.items.size(), 1u);
  // A separator takes no sub-menu.
  auto* spare = new vexoMenu;
  // The refusal must also leave spare unattached, or the next call could not attach it.
  EXPECT_EQ(menu.SetSubMenu(0, spare, vexoMenu::kByPosition), 0);
  // Replacing detaches the old one, which goes back to the caller.
  EXPECT_EQ(menu.SetSubMenu(1, spare, vexoMenu::kByPosition), 1);
  EXPECT_EQ(sub->parentMenu, nullptr);
  EXPECT_EQ(sub->GetState(vexoMenu::kStateAttached), 0);
  EXPECT_EQ(menu.items[1].subMenu, spare);
  // A null sub-menu detaches the present one and clears the pop-up flag, so the item becomes a
  // plain one.
  EXPECT_EQ(menu.SetSubMenu(1, nullptr, vexoMenu::kByPosition), 1);
  EXPECT_EQ(menu.items[1].flags & vexoMenu::kItemPopup, 0u);
  // Both are detached by now, so the test owns them. Deleting either while attached would leave
  // the item pointing at freed memory.
  delete sub;
  delete spare;
  // The first argument is a mask of bits: 0x3 sets two at once, and clearing 0x1 afterwards leaves
  // 0x2 alone.
  menu.SetState(0x3, 1);
  EXPECT_EQ(menu.GetState(0x2), 1);
  menu.SetState(0x1, 0);
  EXPECT_EQ(menu.GetState(0x1), 0);
}

// A Win32 menu as a table: what the mapping reads of each position.
struct SourceItem {
  std::u16string caption;
  UINT id;
  UINT state;
  std::vector<SourceItem> sub;
  // Tells a pop-up without a sub-menu from one whose sub-menu is empty, which an empty vector
  // alone could not.
  bool has_sub = false;
};

// Feeds the mapping from memory, so captions, ids and state words can be chosen freely without a
// platform menu. Positions are not checked; callers must stay below Count().
class TableSource : public vexo::windowbase::MenuSource {
 public:
  explicit TableSource(std::vector<SourceItem> items) : items_(std::move(items)) {}
  int Count() const override { return static_cast<int>(items_.size()); }
  std::u16string Caption(int position) const override { return items_[position].caption; }
  UINT Id(int position) const override { return items_[position].id; }
  UINT State(int position) const override { return items_[position].state; }
  std::unique_ptr<MenuSource> SubMenu(int position) const override {
    if (!items_[position].has_sub) return nullptr;
    // The child gets its own copy of the rows, so it stays valid after its parent source is gone.
    return std::make_unique<TableSource>(items_[position].sub);
  }

 private:
  std::vector<SourceItem> items_;
};

// The id a pop-up position reports in place of a command id, as GetMenuItemID does with its -1.
constexpr UINT kPopup = 0xFFFFFFFF;

// Seven positions become six items, because the pop-up without a sub-menu is left out. The checked
// state turns into an icon and disappears from the flags: state 0x8 gives flags 0. Of 0x1, 0x2 and
// 0x4000 the first two remain, giving 0x3.
TEST(MenuMapping, Win32ItemsBecomeItemsWithIconsAndSubMenus) {
  const std::u16string long_caption(70, u'长');
  const TableSource source({
      {u"复制\tCtrl+C", 0xFF1101, 0},
      {u"", 0, 0x800},
      {u"已选", 42, 0x8},
      {u"不可用", 0xFF1102, 0x1 | 0x2 | 0x4000},
      // A pop-up's state carries its item count in the high byte: eight items set 0x800.
      {u"周期", kPopup, 0x10 | (8 << 8),
       {{u"1分钟", 0xFF1110, 0}, {u"更多", kPopup, 0x10 | (1 << 8), {{u"深处", 7, 0x8}}, true}}, true},
      {u"无子菜单", kPopup, 0x10},
      {long_caption, 9, 0},
  });
  vexoMenu menu;
  menu.MapMenuFrom(source);
  struct Want {
    std::u16string text;
    UINT id;
    UINT flags;
    bool icon;
    bool sub;
  };
  const Want want[] = {
      {u"复制" + std::u16string(14, u' ') + u"Ctrl+C", 0xFF1101, 0, true, false},
      {u"", 0, 0x800, false, false},
      {u"已选", 42, 0, true, false},
      {u"不可用", 0xFF1102, 0x3, true, false},
      {u"周期", kPopup, 0x10, false, true},
      {long_caption.substr(0, 63), 9, 0, false, false},
  };
  ASSERT_EQ(menu.items.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const tagMENUITEMPRO& item = menu.items[i];
    EXPECT_EQ(std::u16string(item.text), want[i].text) << i;
    EXPECT_EQ(item.id, want[i].id) << i;
    EXPECT_EQ(item.flags, want[i].flags) << i;
    // Id 42 has no command icon, so its icon can come from the check mark alone. Id 7 in the
    // innermost menu shows the same two levels down.
    EXPECT_EQ(item.icon != nullptr, want[i].icon) << i;
    EXPECT_EQ(item.subMenu != nullptr, want[i].sub) << i;
  }
  // Each level must be attached to the one directly above it, not to the top menu.
  vexoMenu* periods = menu.items[4].subMenu;
  ASSERT_NE(periods, nullptr);
  EXPECT_EQ(periods->parentMenu, &menu);
  EXPECT_EQ(periods->GetState(vexoMenu::kStateAttached), 1);
  ASSERT_EQ(periods->items.size(), 2u);
  EXPECT_NE(periods->items[0].icon, nullptr);
  vexoMenu* deeper = periods->items[1].subMenu;
  ASSERT_NE(deeper, nullptr);
  EXPECT_EQ(deeper->parentMenu, periods);
  ASSERT_EQ(deeper->items.size(), 1u);
  EXPECT_EQ(deeper->items[0].id, 7u);
  EXPECT_NE(deeper->items[0].icon, nullptr);

  // Mapping again starts afresh: the earlier items and sub-menus go (ASan sees any leak) and the
  // fields return to their initial values.
  menu.cx = 400;
  menu.curItem = 3;
  menu.popItem = 4;
  menu.armed = 0;
  menu.leftWidth = 40;
  menu.SetState(vexoMenu::kStatePopOpen | vexoMenu::kStateHighlight, 1);
  // The source is a temporary that dies with this statement, so the menu may keep no reference to
  // it. The cx and cy of 2 expected below, despite the one item, show that mapping does not
  // measure; GetMenuCXY does.
  menu.MapMenuFrom(TableSource({{u"只有", 1, 0}}));
  ASSERT_EQ(menu.items.size(), 1u);
  EXPECT_EQ(std::u16string(menu.items[0].text), u"只有");
  EXPECT_EQ((std::vector<int>{menu.cx, menu.cy, menu.curItem, menu.popItem, menu.armed, menu.leftWidth,
                              menu.iconSize, menu.minItemHeight, static_cast<int>(menu.state)}),
            (std::vector<int>{2, 2, -1, -1, 1, 28, 16, 27, 0}));
  menu.MapMenuFrom(TableSource({}));
  EXPECT_TRUE(menu.items.empty());
}

// The same mapping through the HMENU overload, which shows that real menus report captions, ids
// and states in the form the table source imitates.
TEST(MenuMapping, ReadsAPlatformMenu) {
  HMENU periods = CreatePopupMenu();
  ASSERT_NE(periods, nullptr);
  // Eight items: the pop-up's state word then has 0x800 in its count byte.
  for (UINT i = 0; i < 8; ++i) ::AppendMenuW(periods, MF_STRING, 100 + i, (u"周期" + std::u16string(1, u'1' + i)).c_str());
  HMENU menu = CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING, 0xFF1101, u"复制\tCtrl+C");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING | MF_CHECKED, 42, u"已选");
  ::AppendMenuW(menu, MF_STRING | MF_GRAYED, 43, u"不可用");
  ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(periods), u"周期");
  vexoMenu mapped;
  mapped.MapMenuFrom(menu);
  struct Want {
    std::u16string text;
    UINT id;
    UINT flags;
    bool icon;
  };
  const Want want[] = {
      {u"复制" + std::u16string(14, u' ') + u"Ctrl+C", 0xFF1101, 0, true},
      {u"", 0, 0x800, false},
      {u"已选", 42, 0, true},
      {u"不可用", 43, 0x1, false},
      {u"周期", 0xFFFFFFFF, 0x10, false},
  };
  ASSERT_EQ(mapped.items.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(std::u16string(mapped.items[i].text), want[i].text) << i;
    EXPECT_EQ(mapped.items[i].id, want[i].id) << i;
    EXPECT_EQ(mapped.items[i].flags, want[i].flags) << i;
    EXPECT_EQ(mapped.items[i].icon != nullptr, want[i].icon) << i;
  }
  const vexoMenu* sub = mapped.items[4].subMenu;
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->items.size(), 8u);
  EXPECT_EQ(sub->items[7].id, 107u);
  EXPECT_EQ(std::u16string(sub->items[7].text), u"周期8");
  // Destroying a menu also destroys the sub-menus attached to it, so periods needs no call of its
  // own.
  DestroyMenu(menu);
  // A null handle maps as a menu without items and still clears what was mapped before.
  mapped.MapMenuFrom(HMENU{});
  EXPECT_TRUE(mapped.items.empty());
}

}  // namespace
