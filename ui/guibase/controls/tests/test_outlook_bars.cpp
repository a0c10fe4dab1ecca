// The outlook bars: header positions around the selection, content placement (the plain bar by
// height, the Ex bar by stretch margins), hidden contents, deletion of the selected item, the
// Ex bar's click notification, and hosts that delete a content or the bar itself.
//
// The "outlooks" window (make_control_skin.py): ob (0,0)-(100,300) and obx (110,0)-(210,300),
// headers 30 high, contents oc0-oc2 / xc0-xc2 (hidden children); obsmall (220,0)-(280,60) with
// content sc0.
#include <gtest/gtest.h>

#include "ui/guibase/controls/du_outlook_bar.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

using guibase_test::Log;

namespace {

// Each test starts with three items in both bars and nothing selected. The bars are 300 high with
// headers of 30, which gives the numbers below.
class OutlookBars : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"outlooks");
    ob_ = control<duOutlookBar>(u"ob");
    obx_ = control<duOutlookBarEx>(u"obx");
    for (int i = 0; i < 3; ++i) {
      const std::u16string n = std::u16string(u"oc") + static_cast<char16_t>(u'0' + i);
      const std::u16string x = std::u16string(u"xc") + static_cast<char16_t>(u'0' + i);
      ASSERT_EQ(ob_->InsertItem(i, u"", element(n.c_str())), 1);
      ASSERT_EQ(obx_->InsertItem(i, u"", element(x.c_str())), 1);
    }
  }
  // Both bars start at y = 0, so a header's top is also the y to click in the window.
  int top_of(duOutlookBar* bar, int i) { return bar->HeaderRect(i).top; }
  RECT rect_of(const char16_t* name) {
    RECT r;
    element(name)->GetRect(&r);
    return r;
  }
  Log bar_events() {
    Log out;
    for (const std::string& e : events()) {
      // rfind with position 0 matches only at the start of the string, so this keeps code 56 of
      // obx alone.
      if (e.rfind("obx 56 ", 0) == 0) out.push_back(e);
    }
    return out;
  }
  void tap(int x, int y) {
    move(x, y);
    click(x, y);
    // Lets the double-click time pass, so that the next tap counts as a fresh single click.
    advance(1000);
  }

  duOutlookBar* ob_ = nullptr;
  duOutlookBarEx* obx_ = nullptr;
};

TEST_F(OutlookBars, HeadersAndContentsAroundTheSelection) {
  // With three items the valid insert positions are 0 to 3, and -1 is refused rather than taken as
  // "append".
  EXPECT_EQ(ob_->InsertItem(4, u"x", nullptr), 0);
  EXPECT_EQ(ob_->InsertItem(-1, u"x", nullptr), 0);
  for (duOutlookBar* bar : {ob_, static_cast<duOutlookBar*>(obx_)}) {
    EXPECT_EQ(bar->GetSel(), -1);
    EXPECT_EQ(top_of(bar, 2), 60) << "no selection: stacked from the top";
    bar->SetSel(0);
    EXPECT_EQ(top_of(bar, 0), 0);
    // Headers after the selected one stack up from the bottom: 300 - 2 * 30 = 240, then 270.
    EXPECT_EQ(top_of(bar, 1), 240);
    EXPECT_EQ(top_of(bar, 2), 270);
  }
  EXPECT_EQ(element(u"oc0")->GetTop(), 30);
  // The content fills the gap between header 0 and header 1: 240 - 30 = 210.
  EXPECT_EQ(element(u"oc0")->GetHeight(), 210);
  EXPECT_EQ(rect_of(u"oc0").bottom, 240);
  EXPECT_EQ(element(u"xc0")->GetTop(), 30);
  // In the Ex bar this is a margin from the bottom edge, not a coordinate: two headers of 30 lie
  // below, so the rectangle ends at 300 - 60 = 240.
  EXPECT_EQ(element(u"xc0")->GetBottom(), 60);
  EXPECT_EQ(rect_of(u"xc0").top, 30);
  EXPECT_EQ(rect_of(u"xc0").bottom, 240);
  EXPECT_NE(Plugin_IsVisible(element(u"oc0")), 0);
  ob_->SetSel(2);
  EXPECT_EQ(Plugin_IsVisible(element(u"oc0")), 0);
  // All three headers now lie above the content: 3 * 30 = 90.
  EXPECT_EQ(element(u"oc2")->GetTop(), 90);
  ob_->SetSel(-1);
  for (const char16_t* n : {u"oc0", u"oc1", u"oc2"}) EXPECT_EQ(Plugin_IsVisible(element(n)), 0);
  ob_->SetSel(1);
  EXPECT_EQ(ob_->DeleteItem(1), 1);
  EXPECT_EQ(ob_->GetSel(), -1) << "the selection went with its item";
  EXPECT_EQ(top_of(ob_, 1), 30);
  EXPECT_EQ(Plugin_IsVisible(element(u"oc1")), 0);
  // Two items are left, so index 2 is past the end.
  EXPECT_EQ(ob_->DeleteItem(2), 0);
}

TEST_F(OutlookBars, BarLowerThanItsHeaders) {
  auto* small = control<duOutlookBar>(u"obsmall");
  for (int i = 0; i < 3; ++i) small->InsertItem(i, u"", i == 0 ? element(u"sc0") : nullptr);
  // Three headers need 90 of the 60 available, which would leave the content -30.
  small->SetSel(0);
  EXPECT_EQ(element(u"sc0")->GetHeight(), 0) << "no negative height";
}

TEST_F(OutlookBars, ExClicksNotify) {
  obx_->SetSel(0);
  // With item 0 selected, header 1 covers 240 to 270.
  tap(150, 250);  // header 1
  EXPECT_EQ(bar_events(), Log{"obx 56 1 0"});
  EXPECT_EQ(obx_->GetSel(), 1);
  EXPECT_EQ(top_of(obx_, 1), 30);
  tap(150, 40);  // the selected header
  EXPECT_TRUE(bar_events().empty());
  EXPECT_EQ(obx_->ItemState(1), 1) << "only its state reset";
  obx_->SetSel(2);
  EXPECT_TRUE(bar_events().empty()) << "SetSel sends nothing";
  // Nothing is selected in this bar yet, so its header 1 is at 30 to 60 and the tap selects it.
  tap(50, 40);  // the plain bar sends nothing
  EXPECT_EQ(ob_->GetSel(), 1);
  EXPECT_TRUE(bar_events().empty());
}

TEST_F(OutlookBars, HostsDeleteContentsAndTheBar) {
  Plugin_Delete(element(u"oc1"));
  EXPECT_EQ(ob_->GetItemPlugin(1), nullptr) << "a dead content counts as none";
  // Selecting item 1 and leaving it again takes the bar through showing and hiding an item whose
  // content is gone.
  ob_->SetSel(1);
  ob_->SetSel(0);
  EXPECT_EQ(ob_->DeleteItem(1), 1);
  on_event([this](duPlugin* plugin, const duNotifyInfo& info) -> std::optional<LRESULT> {
    // The bar is destroyed while its own click is still being handled, so that code must not touch
    // the bar once the notification returns.
    if (plugin == obx_ && info.code == DUM_OUTLOOKBAREXSELCHANGED) Plugin_Delete(obx_);
    return std::nullopt;
  });
  tap(150, 40);
  EXPECT_EQ(Plugin_IsValid(obx_), 0);
  // Clicks where header 2 stood, to show that input after the deletion no longer reaches the bar.
  tap(150, 70);
}

}  // namespace
