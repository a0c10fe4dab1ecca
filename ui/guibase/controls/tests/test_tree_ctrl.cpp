// The tree control: item links and the special handles, hover parts, clicks with their
// notifications (the host deleting the item or the tree in its handler), stale and foreign
// handles, the visible order, content height and widest item against a model recomputed from
// scratch over random sessions, and the picture: row looks, expand boxes, connectors and the
// indent lines by dash style and alpha.
//
// The "trees" window (make_control_skin.py): tree (0,0)-(200,180), rows 18 high, expand box
// 9 x 9, icon 12 x 12, gaps 2 and 3, startx 2, so a level moves right by 12: level 1 has its box
// at x 2-10 and y 4-12 of the row, its icon at x 13-24, its text from x 28; solid red lines.
// tree2 (210,0)-(410,180): the same geometry, blue dashed lines at alpha 128.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/text/text.h"
#include "platform/user/input.h"
#include "shared/messages.h"
#include "ui/guibase/controls/du_tree_ctrl.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/xml_readers.h"

using control_test::kRed;
using control_test::kRowNormal;
using control_test::kRowOver;
using control_test::kRowPress;
using control_test::look;
using control_test::rgb;
using guibase_test::Log;

namespace {

// The special handles are marker values from the common controls, not addresses of items. They may
// be passed to the tree but must not be dereferenced.
duTreeItem* const kRoot = reinterpret_cast<duTreeItem*>(TVI_ROOT);
duTreeItem* const kFirst = reinterpret_cast<duTreeItem*>(TVI_FIRST);
duTreeItem* const kLast = reinterpret_cast<duTreeItem*>(TVI_LAST);

// Fixture around the tree named "tree". Its handler turns the tree's notifications into log_
// entries of code, item text and part, such as "40 A 3"; tests read them with tree_log(), which
// also empties the log.
class TreeCtrl : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"trees");
    tree_ = control<duTreeCtrl>(u"tree");
    on_event([this](duPlugin* plugin, const duNotifyInfo& info) -> std::optional<LRESULT> {
      // The range covers codes 40 to 43: click, double click, right click and hover. Other
      // notifications and other senders are left out.
      if (plugin == tree_ && info.code >= DUM_TREEITEMCLICK && info.code <= DUM_TREEITEMHOVER) {
        auto* item = reinterpret_cast<duTreeItem*>(info.param1);
        // The text is read while the notification runs, when the item still exists; a handler
        // added later by a test may delete it.
        log_.push_back(std::to_string(info.code) + " " + vexo::u16_to_utf8(tree_->GetItemText(item)).value_or("?") +
                       " " + std::to_string(info.param2));
      }
      return std::nullopt;
    });
  }
  // A (A1, A2), B.
  void small_tree() {
    a_ = tree_->InsertItem(u"A", u"icon", nullptr, kLast);
    b_ = tree_->InsertItem(u"B", nullptr, kRoot, kLast);
    a1_ = tree_->InsertItem(u"A1", nullptr, a_, kLast);
    a2_ = tree_->InsertItem(u"A2", nullptr, a_, kLast);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(a2_, nullptr);
  }
  int content_height() {
    int w = 0;
    int h = 0;
    tree_->GetViewSize(&w, &h);
    return h;
  }
  // A click apart in time from the next; the hover its pause brings is left out of the log.
  void tap(int x, int y) {
    move(x, y);
    click(x, y);
    // Marks where the pause begins, so that only hover entries (43) added after it are removed.
    // Hovers logged earlier and the click's own entry stay.
    const size_t logged = log_.size();
    advance(1000);
    log_.erase(std::remove_if(log_.begin() + static_cast<std::ptrdiff_t>(logged), log_.end(),
                              [](const std::string& e) { return e.rfind("43 ", 0) == 0; }),
               log_.end());
  }
  // Swapping hands over the entries and leaves log_ empty, so each check sees only what came since
  // the previous one.
  Log tree_log() {
    Log out;
    out.swap(log_);
    return out;
  }

  // Found by name in SetUp and not owned here. Once a test deletes the tree, only the address may
  // still be used, as in Plugin_IsValid.
  duTreeCtrl* tree_ = nullptr;
  // Handles set by small_tree() and null before it. The tree owns the items, and these pointers
  // are not reset when an item is deleted.
  duTreeItem* a_ = nullptr;
  duTreeItem* b_ = nullptr;
  duTreeItem* a1_ = nullptr;
  duTreeItem* a2_ = nullptr;
  Log log_;
};

TEST_F(TreeCtrl, ItemsLinkUnderTheSpecialHandles) {
  EXPECT_EQ(tree_->InsertItem(u"x", nullptr, reinterpret_cast<duTreeItem*>(0x1234), kLast), nullptr)
      << "a real parent while the tree is empty";
  EXPECT_EQ(content_height(), 0);
  EXPECT_EQ(tree_->HitTest(POINT{10, 5}), nullptr);
  small_tree();
  // kFirst puts F before A, while a sibling handle as position, as in the next line, puts the new
  // item right after that sibling.
  duTreeItem* first = tree_->InsertItem(u"F", nullptr, kRoot, kFirst);
  duTreeItem* after_a1 = tree_->InsertItem(u"C", nullptr, a_, a1_);
  duTreeItem* foreign_sibling = tree_->InsertItem(u"D", nullptr, a_, b_);  // B is not A's child: last
  // The 32-bit forms of the handles, zero-extended: root and first.
  duTreeItem* first_again = tree_->InsertItem(u"G", nullptr, reinterpret_cast<duTreeItem*>(uintptr_t{0xFFFF0000u}),
                                              reinterpret_cast<duTreeItem*>(uintptr_t{0xFFFF0001u}));
  EXPECT_EQ(tree_->GetFirstChildItem(tree_->GetRootItem()), first_again);
  EXPECT_EQ(tree_->DeleteItem(first_again), 1);
  EXPECT_EQ(tree_->GetFirstChildItem(tree_->GetRootItem()), first);
  EXPECT_EQ(tree_->GetNextSiblingItem(a1_), after_a1);
  EXPECT_EQ(tree_->GetNextSiblingItem(a2_), foreign_sibling);
  // Levels count from 1 for items directly under the root, so a child of A is at level 2.
  EXPECT_EQ(tree_->GetItemLevel(a1_), 2);
  EXPECT_EQ(tree_->GetItemCount(), 7);
  EXPECT_EQ(content_height(), 7 * 18);
  Log order;
  // GetNextItem alone walks the whole tree in pre-order: down to the children first, then on to
  // the next sibling or a parent's sibling.
  for (duTreeItem* i = tree_->GetFirstChildItem(tree_->GetRootItem()); i != nullptr; i = tree_->GetNextItem(i)) {
    order.push_back(vexo::u16_to_utf8(tree_->GetItemText(i)).value());
  }
  EXPECT_EQ(order, (Log{"F", "A", "A1", "C", "A2", "D", "B"}));
  // Null stands for the root here, which has F, A and B under it.
  EXPECT_EQ(tree_->HasChildren(nullptr), 1);
  // The whole branch goes: A, A1, C, A2 and D, which leaves F and B.
  EXPECT_EQ(tree_->DeleteItem(a_), 1);
  EXPECT_EQ(tree_->GetItemCount(), 2);
  EXPECT_EQ(tree_->DeleteAllItems(), 1);
  EXPECT_EQ(tree_->GetItemCount(), 0);
  EXPECT_EQ(content_height(), 0);
  // Heights of zero or less are ignored and the old 18 stays; the row arithmetic divides by this
  // height.
  tree_->SetItemHeight(0);
  tree_->SetItemHeight(-3);
  EXPECT_EQ(tree_->GetItemHeight(), 18);
}

TEST_F(TreeCtrl, HoverPartsAndClicks) {
  small_tree();
  // Points and the part expected there: 3 is the expand box, 5 the icon, 7 the text and 1 none of
  // these. Row 3 starts at y 54, so B is probed at 62. B was inserted without an icon, yet its
  // icon place still counts as part 5. On level 2 everything moves right by 12: the box place is x
  // 14-22, the icon x 25-36.
  struct Part {
    int x, y;
    int part;
    const char* what;
  } parts[] = {
      {6, 8, 3, "A's expand box"},     {18, 8, 5, "A's icon"},       {60, 8, 7, "A's text"},
      {26, 8, 1, "between icon and text"}, {6, 3 * 18 + 8, 1, "B has no children: no box"},
      {18, 3 * 18 + 8, 5, "B's icon box"},  {20, 1 * 18 + 8, 1, "A1 (no children) has no box"}, {30, 1 * 18 + 8, 5, "A1's icon, one level right"},
      {100, 150, 1, "below the rows"},
  };
  for (const Part& p : parts) {
    move(p.x, p.y);
    EXPECT_EQ(tree_->GetHoverPart(), p.part) << p.what;
  }
  EXPECT_EQ(tree_->hover_item(), nullptr);
  tap(6, 8);  // A's box: collapses A
  EXPECT_EQ(tree_log(), Log{"40 A 3"});
  EXPECT_EQ(tree_->IsItemExpanded(a_), 0);
  EXPECT_EQ(content_height(), 2 * 18) << "collapsed descendants leave the content";
  // With A1 and A2 gone from view, B moves up to row 1, so y 26 now hits it.
  EXPECT_EQ(tree_->HitTest(POINT{60, 18 + 8}), b_) << "and the hit test";
  // A click on the expand box selects the item as well as toggling it.
  EXPECT_EQ(tree_->GetSelectedItem(), a_);
  tap(60, 18 + 8);
  EXPECT_EQ(tree_log(), Log{"40 B 7"});
  move(60, 8);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kRightDown, 60, 8);
  vexo::testing::inject_mouse(vexo::testing::Mouse::kRightUp, 60, 8);
  settle();
  EXPECT_EQ(tree_log(), Log{"42 A 7"});
  // The message is sent directly, so the double click does not depend on the timing of injected
  // clicks. Its notification carries 0 in place of a part.
  SendMessageW(hwnd_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(60, 8));
  settle();
  EXPECT_EQ(tree_log(), Log{"41 A 0"});
  EXPECT_EQ(tree_->IsItemExpanded(a_), 1) << "a double click toggles an item with children";
  // A is open again, so row 1 is A1, which has no children.
  SendMessageW(hwnd_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(60, 18 + 8));
  settle();
  EXPECT_EQ(tree_log(), Log{"41 A1 0"});
  EXPECT_EQ(tree_->IsItemExpanded(a1_), 1) << "a leaf keeps its flag";
  advance(1000);
  tree_log();  // the hover of the pause
  tap(100, 150);
  EXPECT_TRUE(tree_log().empty()) << "empty space: no notification";
  // A click on empty space clears the selection, even though the host hears nothing.
  EXPECT_EQ(tree_->GetSelectedItem(), nullptr);
  move(60, 3 * 18 + 8);
  advance(400);  // the pointer rests: hover
  EXPECT_EQ(tree_log(), Log{"43 B 7"});
  EXPECT_TRUE(tree_->tooltip_shown());
  move(60, 8);
  EXPECT_FALSE(tree_->tooltip_shown()) << "another item hides it";
}

TEST_F(TreeCtrl, CollapsedBranchesAndInsertionsUnderThem) {
  small_tree();
  duTreeItem* deep = tree_->InsertItem(u"A1a", nullptr, a1_, kLast);
  // Five items exist; hiding A1a leaves four rows. Collapsing A as well leaves only A and B.
  tree_->ExpandItem(a1_, 0);
  EXPECT_EQ(content_height(), 4 * 18);
  tree_->ExpandItem(a_, 0);
  EXPECT_EQ(content_height(), 2 * 18);
  tree_->InsertItem(u"A1b", nullptr, a1_, kFirst);
  EXPECT_EQ(content_height(), 2 * 18) << "under a collapsed parent";
  tree_->ExpandItem(a_, 1);
  EXPECT_EQ(tree_->IsItemExpanded(a1_), 0) << "descendants keep their own flags";
  EXPECT_EQ(content_height(), 4 * 18);
  tree_->ExpandItem(a1_, 1);
  // A1b was inserted with kFirst while hidden, so it comes before A1a: the order is now A, A1,
  // A1b, A1a, A2, B.
  EXPECT_EQ(tree_->visible_order()[2], tree_->GetFirstChildItem(a1_));
  EXPECT_EQ(tree_->visible_order()[3], deep);
  EXPECT_EQ(content_height(), 6 * 18);
}

TEST_F(TreeCtrl, StaleAndForeignHandlesGetNullResults) {
  small_tree();
  auto* other = control<duTreeCtrl>(u"tree2");
  duTreeItem* foreign = other->InsertItem(u"X", nullptr, nullptr, kLast);
  // Keeps the address of an item about to be deleted. The tree must recognise such a handle as not
  // its own without reading through it.
  duTreeItem* stale = a1_;
  ASSERT_EQ(tree_->DeleteItem(a_), 1);  // A1 goes with A
  // One handle points to a deleted item, the other to a live item of tree2; this tree must treat
  // both alike.
  for (duTreeItem* bad : {stale, foreign}) {
    EXPECT_EQ(tree_->GetItemText(bad), nullptr);
    EXPECT_EQ(tree_->DeleteItem(bad), 0);
    EXPECT_EQ(tree_->InsertItem(u"y", nullptr, bad, kLast), nullptr);
    EXPECT_EQ(tree_->SetItemData(bad, 5), 0);
    EXPECT_EQ(tree_->GetItemData(bad), 0);
    EXPECT_EQ(tree_->GetItemLevel(bad), -1);
    EXPECT_EQ(tree_->IsItemExpanded(bad), 0);
    EXPECT_EQ(tree_->GetNextItem(bad), nullptr);
    EXPECT_EQ(tree_->GetParentItem(bad), nullptr);
    EXPECT_EQ(tree_->HasChildren(bad), 0);
    // These three return nothing, so the check is that they do no harm and that the selection
    // stays empty.
    tree_->ExpandItem(bad, 0);
    tree_->SetItemText(bad, u"z");
    tree_->SetSelectedItem(bad);
    EXPECT_EQ(tree_->GetSelectedItem(), nullptr);
  }
  EXPECT_EQ(other->GetItemText(foreign), std::u16string(u"X"));
  EXPECT_EQ(tree_->GetItemCount(), 1);
}

TEST_F(TreeCtrl, HostsDeleteTheClickedItemOrTheTree) {
  small_tree();
  // The expected "40 A1 7" shows that the handler from SetUp still runs, and before this one: it
  // reads the text, then the item is deleted in the middle of the tree's click handling.
  on_event([this](duPlugin* plugin, const duNotifyInfo& info) -> std::optional<LRESULT> {
    if (plugin == tree_ && info.code == DUM_TREEITEMCLICK) tree_->DeleteItem(reinterpret_cast<duTreeItem*>(info.param1));
    return std::nullopt;
  });
  tap(60, 18 + 8);
  EXPECT_EQ(tree_log(), Log{"40 A1 7"});
  // The click would have selected A1; with the item deleted no stale pointer may remain as the
  // selection.
  EXPECT_EQ(tree_->GetSelectedItem(), nullptr);
  EXPECT_EQ(tree_->GetItemCount(), 3);
  on_event([this](duPlugin* plugin, const duNotifyInfo& info) -> std::optional<LRESULT> {
    // Here the sender itself is destroyed inside its own notification, which the resting pointer
    // brings about.
    if (plugin == tree_ && info.code == DUM_TREEITEMHOVER) Plugin_Delete(tree_);
    return std::nullopt;
  });
  move(60, 8);
  advance(400);
  EXPECT_EQ(Plugin_IsValid(tree_), 0);
  // Moves and clicks where the tree used to be, to show that no hover or capture state still leads
  // to the deleted control.
  move(60, 30);
  tap(60, 30);
}

// The visible order from scratch: pre-order, entering expanded items only.
std::vector<duTreeItem*> model_order(duTreeCtrl* tree) {
  std::vector<duTreeItem*> out;
  std::vector<duTreeItem*> stack;
  for (duTreeItem* c = tree->GetFirstChildItem(tree->GetRootItem()); c != nullptr; c = tree->GetNextSiblingItem(c)) stack.push_back(c);
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    duTreeItem* item = stack.back();
    stack.pop_back();
    out.push_back(item);
    // A collapsed item is itself visible and already in the list; only its children are skipped.
    if (tree->IsItemExpanded(item) == 0) continue;
    std::vector<duTreeItem*> children;
    for (duTreeItem* c = tree->GetFirstChildItem(item); c != nullptr; c = tree->GetNextSiblingItem(c)) children.push_back(c);
    // Pushed in reverse so that the first child is on top. For A (A1, A2), B the stack holds B, A;
    // popping A leaves B, A2, A1, and A1 comes out next.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return out;
}

TEST_F(TreeCtrl, RandomSessionsMatchTheModel) {
  // The fixed seed and the use of raw generator values with % make each run the same, so a failing
  // step number can be reproduced.
  std::mt19937 random(17);
  std::vector<duTreeItem*> items;
  for (int step = 0; step < 600; ++step) {
    const int op = static_cast<int>(random() % 10);
    std::string what;
    // Half of the steps insert, one in ten deletes, three in ten toggle and one in ten scrolls.
    // With fewer than three items the step always inserts, which also keeps items.size() from
    // being zero in the later modulos.
    if (op < 5 || items.size() < 3) {
      duTreeItem* parent = items.empty() || random() % 4 == 0 ? nullptr : items[random() % items.size()];
      // The position is often not a child of the chosen parent; the item then goes last, as with
      // kLast.
      duTreeItem* position = random() % 3 == 0 && !items.empty() ? items[random() % items.size()] : kLast;
      duTreeItem* item = tree_->InsertItem(u"", nullptr, parent, random() % 5 == 0 ? kFirst : position);
      ASSERT_NE(item, nullptr);
      items.push_back(item);
      what = "insert";
    } else if (op < 6) {
      duTreeItem* victim = items[random() % items.size()];
      ASSERT_EQ(tree_->DeleteItem(victim), 1);
      std::vector<duTreeItem*> live;
      for (duTreeItem* i : items) {
        // Deleting takes the descendants along, and their handles then report level -1, while live
        // items have 1 or more. They must leave the list now: a later insert under one of them
        // would return null and fail the assertion above.
        if (tree_->GetItemLevel(i) > 0) live.push_back(i);
      }
      items.swap(live);
      what = "delete";
    } else if (op < 9) {
      duTreeItem* item = items[random() % items.size()];
      tree_->ExpandItem(item, tree_->IsItemExpanded(item) != 0 ? 0 : 1);
      what = "toggle";
    } else {
      auto* bar = control<duScroll>(u"tvs");
      // The last scroll position is the maximum less one page. It is clamped to 0 when all rows
      // fit, so the modulo below is at least 1.
      const int end = std::max(bar->GetMaxPos() - bar->GetPage(), 0);
      const int pos = static_cast<int>(random() % (end + 1));
      // Moves the bar and then tells the tree, in the way a thumb drag would; setting the position
      // alone is not relied on to scroll the tree.
      bar->SetPos(pos);
      tree_->OnVScroll(DUSB_THUMBTRACK, pos);
      what = "scroll";
    }
    const std::vector<duTreeItem*> expected = model_order(tree_);
    ASSERT_EQ(tree_->visible_order(), expected) << "step " << step << ", " << what;
    ASSERT_EQ(content_height(), static_cast<int>(expected.size()) * 18) << "step " << step;
    int widest = 0;  // empty texts: an item's width is its text box's left edge
    // The sum is startx 2, 12 for each level above the first, box 9, gap 2, icon 12 and gap 3: 28
    // on level 1, 40 on level 2. Only visible items count, so collapsing a deep branch must shrink
    // the result.
    for (duTreeItem* i : expected) widest = std::max(widest, 2 + 12 * (tree_->GetItemLevel(i) - 1) + 9 + 2 + 12 + 3);
    ASSERT_EQ(tree_->widest(), widest) << "step " << step;
    POINT offset{0, 0};
    tree_->GetScrollOffset(&offset);
    // The test point is at y 5 of the view, so the scroll offset is added before dividing by the
    // row height: with offset 30, 35 / 18 gives row 1. The point may lie past the last row, where
    // the hit test must return null.
    const size_t row = static_cast<size_t>((offset.y + 5) / 18);
    ASSERT_EQ(tree_->HitTest(POINT{20, 5}), row < expected.size() ? expected[row] : nullptr) << "step " << step;
  }
}

TEST_F(TreeCtrl, PictureOfRowsBoxesAndLines) {
  small_tree();
  tree_->ExpandItem(a2_, 0);
  tree_->InsertItem(u"", nullptr, a2_, kLast);  // A2 collapsed with a child: checked box
  tree_->SetSelectedItem(b_);
  move(150, 18 + 8);  // A1 hovered
  repaint();
  // Rows start at y 0 (A), 18 (A1), 36 (A2) and 54 (B). The top-level line runs at x 6, the middle
  // of the level 1 boxes, and A's child line at x 18, the middle of the level 2 boxes. A box's
  // middle is 8 below its row's top, hence 26 for A1's connector and 62 for the end at B. At
  // (18,43) the box look must win, so boxes cover the lines.
  expect_probes("tree.png", {
                                {4, 6, look(DU_STATE_NORMAL), "A's box: expanded"},
                                {16, 42, look(DU_STATE_CHECKED), "A2's box: collapsed"},
                                {15, 6, control_test::kIcon, "A's icon, 1:1 from its corner"},
                                {6, 13, kRowNormal, "a pixel between A's box and the top-level line"},
                                {6, 14, kRed, "the top-level line starts below A's box"},
                                {6, 20, kRed, "the top-level line over A1's row"},
                                {6, 62, kRed, "the top-level line ends at B's box middle"},
                                {6, 63, kRowPress, "below it: B's row, selected"},
                                {18, 14, kRed, "A's child line starts just below A's box"},
                                {18, 30, kRed, "A's child line"},
                                {18, 43, look(DU_STATE_CHECKED), "A's child line under A2's box"},
                                {22, 26, kRed, "A1's connector"},
                                {27, 26, kRed, "A1's connector ends before the text"},
                                {28, 19, kRowOver, "A1's row, hovered"},
                                {150, 8, kRowNormal, "A's row"},
                                {150, 80, rgb(255, 255, 255), "below the rows"},
                            });
}

}  // namespace

namespace {

// A fixture of its own, because these tests attach the "treelines" window rather than "trees".
class TreeLines : public control_test::ControlTest {};

TEST_F(TreeLines, DashStylesInTheColoursAlpha) {
  attach(u"treelines");
  // Each tree gets three rows: an item with a child, that child, and a last top-level item. The
  // line thus passes the child's row and ends at the last box's middle, 36 + 8 = 44.
  for (int i = 0; i < 6; ++i) {
    std::u16string name = u"lines_" + vexo::utf8_to_u16(std::to_string(i)).value();
    auto* tree = control<duTreeCtrl>(name.c_str());
    duTreeItem* x = tree->InsertItem(u"", nullptr, nullptr, kLast);
    tree->InsertItem(u"", nullptr, x, kLast);
    tree->InsertItem(u"", nullptr, nullptr, kLast);
  }
  repaint();
  // Each top-level line runs at x 4 from y 14 (below the first box) to y 44 (the last item's box
  // middle, where its connector crosses it): the pattern of its dash style from the start, blue
  // at alpha 128 over white.
  const char* patterns[] = {"#", "###.", "#.", "###.#.", "###.#.#.", "###."};
  std::vector<control_test::Probe> probes;
  for (int i = 0; i < 6; ++i) {
    const std::string pattern = patterns[i];
    // Stops at 43, since at 44 the connector would colour the pixel whatever the pattern says.
    for (int y = 14; y < 44; ++y) {
      // The pattern starts at y 14 and repeats: with "###." the pixels 14 to 16 are drawn, 17 is a
      // gap and 18 is drawn again.
      const bool on = pattern[static_cast<size_t>(y - 14) % pattern.size()] == '#';
      // Alpha 128 leaves 127 of white's 255 in red and green, while blue stays 255. Gaps must show
      // the untouched white. The trees stand 65 pixels apart.
      probes.push_back({i * 65 + 4, y, on ? rgb(127, 127, 255) : rgb(255, 255, 255), "line pixel"});
    }
  }
  expect_probes("tree_lines.png", probes);
}

}  // namespace
