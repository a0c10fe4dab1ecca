// The element tree of a window: names (repeated, renamed, deleted), clones, deletion with its
// timers and notices, moves between parents, visibility and focus, the effective state, and
// the attributes an element class registers.
#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "shared/skin_events.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_zorder_list.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/element_test_util.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/tests/skin_test_util.h"

using element_test::Probe;
using vexo::testing::advance_and_run;
using guibase_test::Log;

namespace {

// Null gives "-", so a missing element shows up in a comparison instead of crashing it.
std::string plugin_name(duPlugin* plugin) { return plugin != nullptr ? vexo::u16_to_utf8(plugin->GetName()).value() : "-"; }

// The children of an element, first to last, checked against the chain backwards.
std::string children(duPlugin* parent) {
  std::string forward;
  std::string backward;
  for (duPlugin* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) forward += plugin_name(c) + " ";
  // Each name is put in front, so walking from the last child yields the same order as the forward
  // walk when the sibling links agree.
  for (duPlugin* c = parent->GetLastChild(); c != nullptr; c = c->GetPrevSibling()) backward = plugin_name(c) + " " + backward;
  for (duPlugin* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (c->GetParent() != parent) return "bad parent link of " + plugin_name(c);
  }
  // On a mismatch both orders are returned, which can't equal the expected text and shows in the
  // failure message what the chain looks like each way. Names are followed by a space, so a sound
  // list of two reads "m1 k1 ".
  return forward == backward ? forward : forward + "| backwards " + backward;
}

class ElementTree : public element_test::ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    // Attaching already runs the probe's init, so its log starts with "probe:init"; tests that
    // want only later entries clear it first.
    hwnd_ = attach(u"names");
  }
  duPlugin* find(const char16_t* name) { return GetPluginByName(hwnd_, name); }

  HWND hwnd_ = nullptr;
};

// Uses the plain fixture because ElementTree attaches in SetUp, before a test body could install
// its DebugLines, and the line to be counted would be missed.
class RepeatedNames : public element_test::ElementTest {};

TEST_F(RepeatedNames, TheHigherOfTwoRepeatedNamesWinsWithOneDebugLine) {
  skin_test::DebugLines lines;
  HWND hwnd = attach(u"names");
  int repeated = 0;
  // Adds 1 for each line that holds the message, so a second report of the same name would make it
  // 2.
  for (const std::string& line : lines.lines()) repeated += line.find("error: [ok] is repeated\n") != std::string::npos;
  EXPECT_EQ(repeated, 1) << lines.text();
  duPlugin* ok = GetPluginByName(hwnd, u"ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetZorder(), 3);
  EXPECT_EQ(GetPluginByName(hwnd, u"ghost"), nullptr) << "unknown tags are skipped with their subtree";
  EXPECT_EQ(GetPluginByName(hwnd, u"ghostkid"), nullptr);
  EXPECT_EQ(GetPluginByName(hwnd, u"OK"), nullptr) << "names are case-sensitive";
  EXPECT_EQ(GetPluginByName(hwnd, nullptr), nullptr);
}

TEST_F(ElementTree, DeleteAndRenameNeverLeaveADeadElementFindable) {
  duPlugin* higher = find(u"ok");
  // The lower ok is not reachable by name, since the registry holds the higher one; it is found as
  // the first child of the root.
  duPlugin* lower = element(hwnd_, u"names")->GetFirstChild();
  ASSERT_NE(lower, higher);
  ASSERT_EQ(plugin_name(lower), "ok");
  Plugin_Delete(lower);
  // Deleting an element may clear a registry entry only if that entry points to it, otherwise the
  // surviving ok would become unfindable.
  EXPECT_EQ(find(u"ok"), higher) << "the entry belongs to the other ok";
  duPlugin* k1 = find(u"k1");
  k1->SetName(u"renamed");
  EXPECT_EQ(find(u"k1"), k1) << "the registry keeps the name it was registered under";
  // The entry is still under k1 although the element now calls itself renamed. A removal by the
  // current name would miss it and leave a dead pointer behind.
  Plugin_Delete(k1);
  EXPECT_EQ(find(u"k1"), nullptr);
  EXPECT_EQ(find(u"renamed"), nullptr);
  duPlugin* p1 = find(u"p1");
  Plugin_Delete(p1);
  // k2 and k2a go with p1, since deletion takes the whole subtree and every name in it.
  for (const char16_t* gone : {u"p1", u"k2", u"k2a"}) EXPECT_EQ(find(gone), nullptr) << plugin_name(higher);
  EXPECT_EQ(Plugin_IsValid(p1), 0);
  EXPECT_EQ(children(element(hwnd_, u"names")), "ok list p2 probe ");
  Plugin_Delete(element(hwnd_, u"names"));
  EXPECT_NE(find(u"names"), nullptr) << "the root is never deleted";
}

TEST_F(ElementTree, DeletionTellsParentsFirstToLast) {
  duPlugin* probe = find(u"probe");
  // Plugin_SetParent returns the former parent, here the root, and null when it refuses.
  ASSERT_EQ(Plugin_SetParent(find(u"p2"), probe, nullptr), element(hwnd_, u"names"));
  Probe::log().clear();
  Plugin_Delete(find(u"p2"));
  // The probe hears of p2, its own child, but not of m1 further down.
  EXPECT_EQ(Probe::log(), (Log{"probe:child-delete p2"}));
  EXPECT_EQ(find(u"m1"), nullptr);
  EXPECT_EQ(probe->GetFirstChild(), nullptr);
}

TEST_F(ElementTree, ADeletedElementsTimerStops) {
  duPlugin* probe = find(u"probe");
  ASSERT_EQ(Plugin_SetTimer(probe, 0x7F02, 100), 1);
  advance_and_run(clock_, 250);
  // In 250 ms the 100 ms timer ticks twice, at 100 and 200; 0x7F02 is 32514.
  EXPECT_EQ(Probe::log(), (Log{"probe:init", "probe:timer 32514", "probe:timer 32514"}));
  Plugin_Delete(probe);
  advance_and_run(clock_, 500);
  EXPECT_EQ(Probe::log().size(), 3u);
  // A timer left running would show here as a WM_TIMER passed on to the host, since no element
  // would claim its id any more.
  EXPECT_EQ(messages({WM_TIMER}), Log{}) << "the timer stopped with its element, not at its next tick";
  duPlugin* clone = Plugin_Clone(find(u"m1"), find(u"p2"), nullptr, 1);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(Plugin_SetTimer(clone, 0x7F02, 100), 1) << "the id is free again";
}

TEST_F(ElementTree, CloneTakesTheSkinsElementAndNamesItByIndex) {
  duPlugin* row = find(u"row");
  duPlugin* list = find(u"list");
  // Changed at run time to tell the two possible sources of the clone's text apart.
  row->SetText(u"changed");
  duPlugin* row3 = Plugin_Clone(row, list, row, 3);
  ASSERT_NE(row3, nullptr);
  // The index is appended to the name of every element of the subtree: row and cell become row3
  // and cell3. This keeps names unique, and the same index is refused a second time.
  EXPECT_EQ(plugin_name(row3), "row3");
  EXPECT_EQ(find(u"row3"), row3);
  EXPECT_EQ(vexo::u16_to_utf8(row3->GetText()).value(), "skin text") << "the skin's text, not the run-time one";
  ASSERT_NE(find(u"cell3"), nullptr);
  EXPECT_EQ(find(u"cell3")->GetParent(), row3);
  EXPECT_EQ(Plugin_Clone(row, list, row, 3), nullptr) << "row3 exists";
  EXPECT_EQ(children(list), "row row3 ");
  duPlugin* row4 = Plugin_Clone(row, list, nullptr, 4);
  EXPECT_EQ(children(list), "row4 row row3 ") << "without an element to follow: first";
  RECT a, b;
  Plugin_GetRect(row, &a);
  Plugin_GetRect(row4, &b);
  // The clone lies exactly on its model, with the same z-order; placing it is left to the caller.
  EXPECT_EQ(std::vector<LONG>({a.left, a.top, a.right, a.bottom}), std::vector<LONG>({b.left, b.top, b.right, b.bottom}));
  EXPECT_EQ(row4->GetZorder(), row->GetZorder());
  EXPECT_EQ(Plugin_Clone(row, list, find(u"k1"), 5), nullptr) << "k1 is no child of list";
  EXPECT_EQ(Plugin_Clone(row, nullptr, nullptr, 5), nullptr);
  Probe::log().clear();
  // m1 is the last child of p2, so inserting after it has to move the parent's last-child link
  // too, which the check of GetLastChild() covers.
  duPlugin* probe7 = Plugin_Clone(find(u"probe"), find(u"p2"), find(u"m1"), 7);
  ASSERT_NE(probe7, nullptr);
  EXPECT_EQ(Probe::log(), (Log{"probe7:init"}));
  EXPECT_EQ(children(find(u"p2")), "m1 probe7 ");
  EXPECT_EQ(find(u"p2")->GetLastChild(), probe7);
}

TEST_F(ElementTree, SetParentRefusesMovesThatBreakTheTree) {
  duPlugin* names = element(hwnd_, u"names");
  duPlugin* p1 = find(u"p1");
  duPlugin* p2 = find(u"p2");
  duPlugin* k1 = find(u"k1");
  duPlugin* k2 = find(u"k2");
  duPlugin* m1 = find(u"m1");
  struct Case {
    duPlugin* plugin;
    duPlugin* parent;
    // The sibling is given by name here, where Plugin_Clone takes the element itself.
    const char16_t* sibling;
    duPlugin* result;
    const char* why;
  } refused[] = {
      {m1, p1, u"k2a", nullptr, "k2a is a child of k2, not of p1"},
      {p1, find(u"k2a"), nullptr, nullptr, "under its own descendant"},
      {k2, k2, nullptr, nullptr, "under itself"},
      {names, p1, nullptr, nullptr, "the root"},
      {k1, p1, u"k1", nullptr, "after itself"},
      {k1, nullptr, nullptr, nullptr, "no parent"},
  };
  for (const Case& c : refused) EXPECT_EQ(Plugin_SetParent(c.plugin, c.parent, c.sibling), c.result) << c.why;
  // Refused moves must leave the links alone: a check made after unhooking the element would show
  // up here.
  EXPECT_EQ(children(p1), "k1 k2 ");
  EXPECT_EQ(children(p2), "m1 ");
  EXPECT_EQ(Plugin_SetParent(k1, p2, u"m1"), p1);
  EXPECT_EQ(children(p1), "k2 ");
  EXPECT_EQ(children(p2), "m1 k1 ");
  // A name that exists nowhere puts the element first, while k2a above, which exists under another
  // parent, is a refusal.
  EXPECT_EQ(Plugin_SetParent(k2, p2, u"nosuchname"), p1) << "no such sibling: first child";
  EXPECT_EQ(children(p1), "");
  EXPECT_EQ(children(p2), "k2 m1 k1 ");
  // The element is unhooked and inserted in the same child list, and the former parent returned is
  // the new one.
  EXPECT_EQ(Plugin_SetParent(k2, p2, u"k1"), p2) << "within one parent";
  EXPECT_EQ(children(p2), "m1 k1 k2 ");
}

TEST_F(ElementTree, ElementsStayInTheirWindow) {
  HWND other = attach(u"layouts");
  duPlugin* lr = GetPluginByName(other, u"lr");
  duPlugin* k1 = find(u"k1");
  EXPECT_EQ(Plugin_SetParent(k1, lr, nullptr), nullptr) << "under an element of another window";
  EXPECT_EQ(k1->GetParent(), find(u"p1"));
  EXPECT_EQ(SetFocusPlugin(other, k1), 0) << "the focus of a window goes to its own elements";
  EXPECT_EQ(GetFocusPlugin(other), nullptr);
}

TEST_F(ElementTree, DeletionFindsAnElementWhoseZorderChanged) {
  duZorderList* list = GetCtrlManager(hwnd_)->GetZorderList();
  // Adds up the entries of all layers, so it doesn't matter which layer an element sits in.
  auto count = [list] {
    int n = 0;
    for (int i = 0; i < list->GetLayerCount(); ++i) n += list->GetLayerSize(i);
    return n;
  };
  const int before = count();
  duPlugin* m1 = find(u"m1");
  // The element was entered in the layers under its old z-order. A deletion that searched only by
  // the present value of 40 could miss that entry.
  m1->SetZorder(40);
  Plugin_Delete(m1);
  EXPECT_EQ(count(), before - 1) << "no pointer to the deleted element stays in the layers";
  for (int i = 0; i < list->GetLayerCount(); ++i) {
    // m1 is already deleted; only pointer values are compared.
    for (int j = 0; j < list->GetLayerSize(i); ++j) EXPECT_NE(list->GetLayerPlugin(i, j), m1);
  }
}

TEST_F(ElementTree, HidingTheParentOfTheFocusElementDropsTheFocus) {
  duPlugin* k1 = find(u"k1");
  ASSERT_EQ(SetFocusPlugin(hwnd_, k1), 1);
  EXPECT_EQ(GetFocusPlugin(hwnd_), k1);
  // Called to empty the event log, so that the notices of the focus change above don't mix with
  // those of hiding.
  events();
  EXPECT_EQ(Plugin_SetVisible(find(u"p1"), 0), 1);
  EXPECT_EQ(Plugin_SetVisible(find(u"p1"), 0), 0) << "unchanged";
  // The second call changed nothing and so sent nothing.
  EXPECT_EQ(events(), (Log{"p1 2 0 0"})) << "one DUM_SHOWCONTROL, no DUM_KILLFOCUS";
  EXPECT_EQ(GetFocusPlugin(hwnd_), nullptr);
  EXPECT_EQ(k1->IsFocus(), 0);
  // Plugin_IsVisible takes the hidden parent into account, while the element's own IsVisible()
  // returns just its own flag, which stayed set.
  EXPECT_EQ(Plugin_IsVisible(k1), 0);
  EXPECT_EQ(k1->IsVisible(), 1);
  EXPECT_EQ(SetFocusPlugin(hwnd_, k1), 1) << "hidden elements are not refused by the focus change itself";
  EXPECT_EQ(Plugin_SetFocus(k1, 0), 1);
  EXPECT_EQ(GetFocusPlugin(hwnd_), element(hwnd_, u"names")) << "given up to the root";
}

TEST_F(ElementTree, EffectiveState) {
  struct Case {
    int stored, disabled, focus, effective;
  } cases[] = {
      {0x1, 0, 0, 0x1},     {0x1, 1, 0, 0x10},     {0x1, 0, 1, 0x8},      {0x4, 0, 1, 0x4},
      {0x2, 1, 1, 0x10},    {0x100, 1, 0, 0x2000}, {0x100, 0, 1, 0x1000}, {0x400, 0, 1, 0x400},
      {0x800, 1, 1, 0x2000}, {0x3D00, 0, 0, 0x3D00}, {0x1F, 0, 1, 0x1F},
  };
  duPlugin* k1 = find(u"k1");
  for (const Case& c : cases) {
    // All three inputs are set in every round, so no case depends on what the one before it left
    // behind.
    Plugin_SetState(k1, c.stored);
    k1->SetDisable(c.disabled);
    k1->SetFocus(c.focus);
    EXPECT_EQ(Plugin_GetState(k1), c.effective) << std::hex << c.stored << " " << c.disabled << c.focus;
  }
}

TEST_F(ElementTree, ClassAttributesAreFilledByTheirType) {
  auto* probe = static_cast<Probe*>(find(u"probe"));
  EXPECT_EQ(probe->flag, 7) << "\"True\" is no boolean of a class attribute";
  EXPECT_EQ(probe->count, 12);
  EXPECT_FLOAT_EQ(probe->ratio, 1.5f);
  EXPECT_DOUBLE_EQ(probe->exact, 2.25);
  EXPECT_EQ(probe->color, RGB(1, 2, 0)) << "parts left out are 0";
  EXPECT_EQ(vexo::u16_to_utf8(probe->label).value(), "标签");
  EXPECT_EQ(vexo::u16_to_utf8(probe->image).value(), "nine");
  // A refused registration reports 0 and its field is never filled.
  EXPECT_EQ(probe->refused_result, 0);
  EXPECT_EQ(probe->refused, 0);
  EXPECT_EQ(probe->IsVisible(), 0) << "the common attribute visible reads False in any case";
  // Matches the seven fields checked above, flag to image; the refused one is not counted.
  EXPECT_EQ(probe->GetPropertyGroup()->GetCount(), 7);
}

TEST_F(ElementTree, FieldsKeepTheirBounds) {
  duPlugin* k1 = find(u"k1");
  const std::u16string long_name(200, u'n');
  k1->SetName(long_name.c_str());
  // A name of 200 characters is cut to 127 instead of being refused.
  EXPECT_EQ(vexo::wlen(k1->GetName()), 127u);
  k1->SetName(nullptr);
  EXPECT_EQ(vexo::wlen(k1->GetName()), 0u);
  // The return value is the order actually stored, so -5 comes back as 0 and 4 as 4.
  EXPECT_EQ(Plugin_SetTabOrder(k1, -5), 0);
  EXPECT_EQ(Plugin_GetTabOrder(k1), 0);
  EXPECT_EQ(Plugin_SetTabOrder(k1, 4), 4);
  // 2^40 doesn't fit in 32 bits, so a parameter narrowed on the way would not come back equal.
  EXPECT_EQ(Plugin_SetParam64(k1, int64_t{1} << 40), 1);
  EXPECT_EQ(Plugin_GetParam64(k1), int64_t{1} << 40);
  RECT r{1, 2, 3, 4};
  // Starts with values that sum to 10, so the zero below proves that the rectangle is cleared even
  // when the call fails.
  EXPECT_EQ(Plugin_GetRect(nullptr, &r), 0);
  EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0) << "zeroed first";
  EXPECT_EQ(Plugin_GetVisibleRect(k1, nullptr), 0);
  // The address of a RECT is readable memory but no element, and has to be turned down all the
  // same.
  EXPECT_EQ(Plugin_IsValid(reinterpret_cast<duPlugin*>(&r)), 0);
}

}  // namespace
