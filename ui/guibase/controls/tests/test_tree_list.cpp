// The tree list: the row order as the visible pre-order of the nodes against a model over random
// sessions, rows of hidden nodes kept as hidden child elements, tri-state checks up and down the
// tree and into the header's box, the item's expand and check boxes, stale and foreign node
// handles, and the picture of the indents and check frames.
//
// The "treelists" window (make_control_skin.py): header tlhdr (0,0)-(260,24) with its check box;
// tree list tl (0,24)-(260,224); rows "tlrow" 20 high whose item draws its expand box at
// x 2 + 12 x (level - 1), 9 x 9 at y 5-13 of the row, the check box 10 x 10 two pixels right of it
// (y 5-14), and moves its text cell "tltext" (grey) past both plus 3 pixels.
#include <gtest/gtest.h>

#include <random>

#include "ui/guibase/controls/du_header_ctrl.h"
#include "ui/guibase/controls/du_tree_list_ctrl.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/xml_readers.h"

using control_test::look;
using control_test::rgb;

namespace {

// The three tree view markers are cast values that are only passed as handles; they point to no
// node and must not be read through.
duTreeListNode* const kRootNode = reinterpret_cast<duTreeListNode*>(TVI_ROOT);
duTreeListNode* const kFirstNode = reinterpret_cast<duTreeListNode*>(TVI_FIRST);
duTreeListNode* const kLastNode = reinterpret_cast<duTreeListNode*>(TVI_LAST);
// Top of the tree list in the window; the taps and probes add the y inside the rows to it.
constexpr int kTreeTop = 24;

class TreeList : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"treelists");
    tl_ = control<duTreeListCtrl>(u"tl");
    hdr_ = control<duHeaderCtrl>(u"tlhdr");
  }
  // A null parent puts the node at the top level, just as kRootNode does. A refused insertion is
  // reported here, but the test goes on with the null node.
  duTreeListNode* add(duTreeListNode* parent, duTreeListNode* position = kLastNode) {
    duTreeListNode* node = tl_->InsertNode(parent, position, u"tlrow");
    EXPECT_NE(node, nullptr);
    return node;
  }
  // The visible pre-order from scratch through the public links.
  std::vector<duTreeListNode*> model() {
    std::vector<duTreeListNode*> out;
    std::vector<duTreeListNode*> stack;
    const auto push_children = [&](duTreeListNode* parent) {
      std::vector<duTreeListNode*> children;
      for (duTreeListNode* c = tl_->GetNodeFirstChild(parent); c != nullptr; c = tl_->GetNodeNextSibling(c)) {
        children.push_back(c);
      }
      // Pushed in reverse so that the first child ends on top of the stack: children A, B go in as
      // B, A, and A is popped first.
      stack.insert(stack.end(), children.rbegin(), children.rend());
    };
    // The root itself is never put out, because it has no row.
    push_children(tl_->GetRootNode());
    while (!stack.empty()) {
      duTreeListNode* node = stack.back();
      stack.pop_back();
      out.push_back(node);
      // The children go on the stack right after their parent is put out, so a whole open subtree
      // comes before the parent's next sibling. Children of a collapsed node are never reached.
      if (tl_->IsNodeExpanded(node) != 0) push_children(node);
    }
    return out;
  }
  // Checks both directions, row to node and node to index. The count comes first, so that the loop
  // does not ask for rows beyond the end. A failing ASSERT leaves only this helper; a caller that
  // must stop has to ask HasFatalFailure itself.
  void expect_rows_match(const std::string& when) {
    const std::vector<duTreeListNode*> order = model();
    ASSERT_EQ(tl_->GetRowCount(), static_cast<int>(order.size())) << when;
    for (size_t k = 0; k < order.size(); ++k) {
      ASSERT_EQ(tl_->GetRow(static_cast<int>(k)), tl_->GetNodeRow(order[k])) << when << ": row " << k;
      ASSERT_EQ(tl_->IndexOfNode(order[k]), static_cast<int>(k)) << when;
    }
  }
  // The pointer moves first, so that the element under it is known before the press. The second of
  // virtual time afterwards is longer than the usual half-second double-click time and keeps two
  // taps separate.
  void tap(int x, int y) {
    move(x, y);
    click(x, y);
    advance(1000);
  }

  duTreeListCtrl* tl_ = nullptr;
  duHeaderCtrl* hdr_ = nullptr;
};

// The tree is A > B > (C, D) with E beside A. States are 1 unchecked, 2 checked and 3 mixed, and
// the header's box sums up the whole tree in the same way.
TEST_F(TreeList, TriStateChecks) {
  duTreeListNode* a = add(nullptr);
  duTreeListNode* b = add(a);
  duTreeListNode* c = add(b);
  duTreeListNode* d = add(b);
  duTreeListNode* e = add(kRootNode);
  // One call and the states expected after it. The steps build on each other, so their order
  // matters: unchecking C gives a mixed B only because D was checked by the first step.
  struct Step {
    duTreeListNode* node;
    int checked;
    int a, b, c, d, e, header;
  } steps[] = {
      {d, 1, 3, 3, 1, 2, 1, 3},  // D alone: B and A mixed
      {c, 1, 2, 2, 2, 2, 1, 3},  // the last unchecked child: B and A checked, not mixed
      {e, 1, 2, 2, 2, 2, 2, 2},
      {c, 0, 3, 3, 1, 2, 2, 3},  // A stays mixed while D is checked
      {a, 0, 1, 1, 1, 1, 2, 3},  // the whole subtree
  };
  for (const Step& s : steps) {
    tl_->SetNodeCheck(s.node, s.checked, 1);
    EXPECT_EQ(tl_->CheckStateOf(a), s.a);
    EXPECT_EQ(tl_->CheckStateOf(b), s.b);
    EXPECT_EQ(tl_->CheckStateOf(c), s.c);
    EXPECT_EQ(tl_->CheckStateOf(d), s.d);
    EXPECT_EQ(tl_->CheckStateOf(e), s.e);
    EXPECT_EQ(hdr_->GetCheckState(), s.header);
  }
  tl_->ExpandNode(b, 0);
  // The last step left C at 1, so the 2 expected below can only come from this call passing down
  // through the collapsed B.
  tl_->SetNodeCheck(a, 1, 0);
  EXPECT_EQ(tl_->CheckStateOf(c), 2) << "under a collapsed branch too";
  tl_->SetNodeCheck(tl_->GetRootNode(), 1, 0);
  EXPECT_EQ(tl_->CheckStateOf(e), 2) << "the root is not a node to check";
}

TEST_F(TreeList, RowOrderFollowsTheVisibleTree) {
  duTreeListNode* a = add(nullptr);
  duTreeListNode* a1 = add(a);
  duTreeListNode* a1x = add(a1);
  duTreeListNode* b = add(nullptr);
  expect_rows_match("built");
  // The inner node is collapsed before the outer one, so that A1 is still closed when A is opened
  // again further down.
  tl_->ExpandNode(a1, 0);
  tl_->ExpandNode(a, 0);
  EXPECT_EQ(tl_->GetRowCount(), 2);
  EXPECT_EQ(tl_->GetNodeRow(a1x)->IsVisible(), 0) << "a hidden child element";
  EXPECT_EQ(tl_->GetNodeRow(a1x)->GetParent(), tl_);
  // The node is linked in at once, but its row stays hidden until A opens. The order is then A,
  // A0, A1, B, with A0 at index 1.
  duTreeListNode* a0 = add(a, kFirstNode);  // under a collapsed parent
  EXPECT_EQ(tl_->GetRowCount(), 2);
  tl_->ExpandNode(a, 1);
  expect_rows_match("expanded again");
  EXPECT_EQ(tl_->IndexOfNode(a0), 1);
  EXPECT_EQ(tl_->IndexOfNode(a1x), -1) << "its own parent stays collapsed";
  tl_->ExpandNode(b, 0);  // no children: nothing
  EXPECT_EQ(tl_->IsNodeExpanded(b), 1);
  // Takes the hidden A1x along with A1 and leaves the rows A, A0, B.
  ASSERT_EQ(tl_->DeleteNode(a1), 1);
  expect_rows_match("after a deletion");
  // The result is 1 when the selection changes, and 0 when the node is already selected or is the
  // root.
  EXPECT_EQ(tl_->SelectNode(b), 1);
  EXPECT_EQ(tl_->GetSelectedNode(), b);
  EXPECT_EQ(tl_->GetNodeRow(b)->GetState(), DU_STATE_OVER) << "over, not press";
  EXPECT_EQ(tl_->SelectNode(b), 0);
  EXPECT_EQ(tl_->SelectNode(tl_->GetRootNode()), 0);
  // A null node stands for the whole tree: all rows go, and the selection with them.
  ASSERT_EQ(tl_->DeleteNode(nullptr), 1);
  EXPECT_EQ(tl_->GetRowCount(), 0);
  EXPECT_EQ(tl_->GetSelectedNode(), nullptr);
}

TEST_F(TreeList, RandomSessionsMatchTheModel) {
  // The fixed seed repeats the same session in each run, so a step number from a failure can be
  // reached again.
  std::mt19937 random(125);
  std::vector<duTreeListNode*> nodes;
  for (int step = 0; step < 300; ++step) {
    // Of ten values, five insert, one deletes and four toggle; with fewer than three nodes it is
    // always an insertion, so the later picks from the vector have something to choose from.
    const int op = static_cast<int>(random() % 10);
    std::string what;
    if (op < 5 || nodes.size() < 3) {
      duTreeListNode* parent = nodes.empty() || random() % 4 == 0 ? nullptr : nodes[random() % nodes.size()];
      // The position can be a node that is no child of the chosen parent. The insertion must still
      // give a node, and the model takes the resulting place from the control's own links.
      duTreeListNode* position = random() % 3 == 0 && !nodes.empty() ? nodes[random() % nodes.size()] : kLastNode;
      nodes.push_back(add(parent, random() % 5 == 0 ? kFirstNode : position));
      what = "insert";
    } else if (op < 6) {
      ASSERT_EQ(tl_->DeleteNode(nodes[random() % nodes.size()]), 1);
      std::vector<duTreeListNode*> live;
      for (duTreeListNode* n : nodes) {
        // A deletion takes the whole subtree, not just the node picked. GetNodeRow gives null for
        // a deleted handle, which sorts out the descendants too.
        if (tl_->GetNodeRow(n) != nullptr) live.push_back(n);
      }
      nodes.swap(live);
      what = "delete";
    } else {
      duTreeListNode* n = nodes[random() % nodes.size()];
      tl_->ExpandNode(n, tl_->IsNodeExpanded(n) != 0 ? 0 : 1);
      what = "toggle";
    }
    expect_rows_match("step " + std::to_string(step) + " " + what);
    // The ASSERTs in expect_rows_match return only from there; without this line one mismatch
    // would be reported again at each later step.
    if (HasFatalFailure()) return;
    for (duTreeListNode* n : nodes) {
      if (tl_->IndexOfNode(n) < 0) {
        ASSERT_EQ(tl_->GetNodeRow(n)->IsVisible(), 0) << "step " << step;
      }
    }
  }
}

TEST_F(TreeList, StaleAndForeignHandles) {
  duTreeListNode* a = add(nullptr);
  duTreeListNode* stale = add(a);
  ASSERT_EQ(tl_->DeleteNode(stale), 1);
  duTreeListNode local{};  // a node that is not this control's
  // Both handles must be refused with null, 0 or -1. The two calls without a result are covered by
  // the row count at the end, which must still be A alone.
  for (duTreeListNode* bad : {stale, &local}) {
    EXPECT_EQ(tl_->InsertNode(bad, kLastNode, u"tlrow"), nullptr);
    EXPECT_EQ(tl_->DeleteNode(bad), 0);
    EXPECT_EQ(tl_->IndexOfNode(bad), -1);
    EXPECT_EQ(tl_->GetNodeRow(bad), nullptr);
    EXPECT_EQ(tl_->GetNodeParent(bad), nullptr);
    EXPECT_EQ(tl_->SelectNode(bad), 0);
    tl_->ExpandNode(bad, 0);
    tl_->SetNodeCheck(bad, 1, 1);
  }
  EXPECT_EQ(tl_->InsertNode(nullptr, kLastNode, nullptr), nullptr);
  EXPECT_EQ(tl_->InsertNode(nullptr, kLastNode, u"nosuch"), nullptr);
  EXPECT_EQ(tl_->GetRowCount(), 1);
}

TEST_F(TreeList, ItemBoxesExpandAndCheck) {
  duTreeListNode* a = add(nullptr);
  add(a);
  duTreeListNode* b = add(nullptr);
  // The rows are A, its child and B, so B is row 2 and the tap lands at y 24 + 40 + 9 = 73. At
  // level 1 the expand box starts at x 2 and is 9 wide, so x 6 is inside it.
  tap(6, kTreeTop + 2 * 20 + 9);  // B's box: no children
  auto* b_item = dynamic_cast<duTreeListItem*>(tl_->GetNodeRow(b)->GetFirstChild());
  EXPECT_EQ(b_item->IsExpanded(), 1) << "nothing to open: the flag stays";
  tap(6, kTreeTop + 9);  // A's box
  EXPECT_EQ(tl_->IsNodeExpanded(a), 0);
  EXPECT_EQ(tl_->GetRowCount(), 2);
  // The check box starts at 2 + 9 + 2 = 13 and is 10 wide, so x 18 hits it. B is still unchecked,
  // which leaves the header mixed.
  tap(18, kTreeTop + 9);  // A's check box
  EXPECT_EQ(tl_->CheckStateOf(a), 2);
  EXPECT_EQ(hdr_->GetCheckState(), 3);
  // With A collapsed, B has moved up to row 1. Checking it completes the tree, and the header
  // turns from mixed to checked.
  tap(18, kTreeTop + 20 + 9);
  EXPECT_EQ(hdr_->GetCheckState(), 2);
  tap(6, kTreeTop + 9);
  EXPECT_EQ(tl_->GetRowCount(), 3);
}

TEST_F(TreeList, PictureOfIndentsAndCheckFrames) {
  duTreeListNode* a = add(nullptr);
  duTreeListNode* a1 = add(a);
  add(a);
  duTreeListNode* b = add(nullptr);
  add(b);
  tl_->ExpandNode(b, 0);
  // Only one of A's two children is checked, which gives all three frames in one picture: A mixed,
  // A1 checked, A2 unchecked.
  tl_->SetNodeCheck(a1, 1, 1);
  // Parks the pointer outside the tree list, so that no row is drawn in its hover look.
  move(280, 250);
  repaint();
  // At level 1 the text cell starts at 2 + 9 + 2 + 10 + 3 = 26, and one level deeper at 38. B's
  // child is hidden, so B is the fourth row, 60 pixels down.
  expect_probes("tree_list.png", {
                                     {4, kTreeTop + 7, look(DU_STATE_NORMAL), "A's box: expanded"},
                                     {14, kTreeTop + 7, rgb(128, 128, 128), "A's check frame 3: mixed"},
                                     {24, kTreeTop + 7, rgb(255, 255, 255), "gap before A's text cell"},
                                     {26, kTreeTop + 7, rgb(230, 230, 230), "A's text cell moved right"},
                                     {4, kTreeTop + 20 + 7, rgb(255, 255, 255), "A1 has no box"},
                                     {15, kTreeTop + 20 + 7, rgb(255, 255, 255), "A1's level: nothing at level 1"},
                                     {26, kTreeTop + 20 + 7, rgb(0, 0, 0), "A1's check frame 2: checked"},
                                     {38, kTreeTop + 20 + 7, rgb(230, 230, 230), "A1's text cell one level right"},
                                     {26, kTreeTop + 40 + 7, rgb(255, 255, 255), "A2's check frame 1"},
                                     {4, kTreeTop + 60 + 7, look(DU_STATE_CHECKED), "B's box: collapsed"},
                                 });
}

}  // namespace

namespace {

class TreeListHost : public TreeList {};

TEST_F(TreeListHost, RowDeletedBehindTheControlsBack) {
  duTreeListNode* a = add(nullptr);
  duTreeListNode* a1 = add(a);
  add(a1);
  add(nullptr);
  // Removes the row element directly instead of going through DeleteNode, so the control has to
  // notice the loss by itself. Of four rows only A1's goes; the row of A1's child still counts.
  Plugin_Delete(tl_->GetNodeRow(a1));
  EXPECT_EQ(tl_->GetNodeRow(a1), nullptr);
  EXPECT_EQ(tl_->IndexOfNode(a1), -1);
  EXPECT_EQ(tl_->GetRowCount(), 3);
  // Closing, opening and checking all walk through A1's place in the tree and must cope with its
  // lost row.
  tl_->ExpandNode(a, 0);
  tl_->ExpandNode(a, 1);
  tl_->SetNodeCheck(a, 1, 1);
  EXPECT_EQ(tl_->GetRowCount(), 3);
  EXPECT_EQ(tl_->DeleteNode(a), 1);
  EXPECT_EQ(tl_->GetRowCount(), 1);
}

}  // namespace
