// The push button: its looks by state, the icon and status icon rectangles, the grey look, auto
// size, the click and double-click events, and the cross-fade on the virtual clock.
//
// The "buttons" window (make_control_skin.py), client = screen coordinates:
//   btn (10,10)-(90,40) text "OK"            btn_icon (100,10)-(160,50) icon 12x10 centred, badge 8x6 at the corner
//   btn_badge (170,10)-(210,40) badge only   btn_gray (220,10)-(280,50) icon at (4,4), badge, graydisable
//   btn_fade (10,60)-(90,90) fade            btn_auto (100,60) autosize, fixleft 6, fixright 4
#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "ui/guibase/controls/du_button.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/plugin_exports.h"

using control_test::kBadge;
using control_test::kIcon;
using control_test::kWhite;
using control_test::look;
using control_test::rgb;
using Log = std::vector<std::string>;

namespace {

class PushButton : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"buttons");
  }
};

TEST_F(PushButton, LooksFollowTheState) {
  duButton* btn = control<duButton>(u"btn");
  struct Case {
    const char* name;
    int state;
    int disable;
    uint32_t colour;
  } cases[] = {
      {"normal", DU_STATE_NORMAL, 0, look(DU_STATE_NORMAL)},  {"over", DU_STATE_OVER, 0, look(DU_STATE_OVER)},
      {"press", DU_STATE_PRESS, 0, look(DU_STATE_PRESS)},     {"disable", DU_STATE_NORMAL, 1, look(DU_STATE_DISABLE)},
  };
  for (const Case& c : cases) {
    btn->SetState(c.state);
    Plugin_SetDisable(btn, c.disable);
    Plugin_Redraw(btn, 1);
    settle();
    expect_probes(std::string("button_") + c.name + ".png",
                  {{12, 12, c.colour, c.name}, {88, 38, c.colour, c.name}, {9, 12, kWhite, "outside"}});
  }
}

}  // namespace
