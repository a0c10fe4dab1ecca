// The prompt box as the headless display draws it, read back by an independent Python (PIL)
// checker: the frame, title band, body and button colours at fixed points, whether the OK button
// shows, and where the message's ink lies (centred on one line, or from the left on two lines).
#include <gtest/gtest.h>

#include "platform/testing/testing.h"
#include "terminal/panels/prompt_dlg.h"
#include "terminal/panels/tests/panels_fixture.h"

namespace {

using namespace panels_test;

// Checks one picture of the 300 x 160 box; prints "ok" or what differs.
constexpr char kChecker[] = R"(
import sys
from PIL import Image
path, question, multi = sys.argv[1], sys.argv[2] == "1", sys.argv[3] == "1"
im = Image.open(path).convert("RGB")
bad = []
if im.size != (300, 160):
    bad.append("size %s" % (im.size,))
else:
    table = [((100, 16), (28, 28, 30)), ((5, 40), (38, 38, 38)), ((0, 80), (77, 77, 77)), ((299, 80), (77, 77, 77)),
             ((150, 159), (77, 77, 77)), ((200, 133), (70, 70, 74)),
             ((100, 133), (196, 40, 40) if question else (38, 38, 38))]
    for (x, y), want in table:
        if im.getpixel((x, y)) != want:
            bad.append("(%d,%d) %s not %s" % (x, y, im.getpixel((x, y)), want))
    ink = [(x, y) for y in range(40, 112) for x in range(16, 284) if sum(im.getpixel((x, y))) > 300]
    if not ink:
        bad.append("no message ink")
    else:
        xs = [p[0] for p in ink]
        ys = [p[1] for p in ink]
        if multi:
            if not (16 <= min(xs) <= 20 and max(xs) < 150 and max(ys) - min(ys) > 20):
                bad.append("multi-line ink %d..%d x %d..%d" % (min(xs), max(xs), min(ys), max(ys)))
        elif abs((min(xs) + max(xs)) / 2 - 150) > 2 or abs((min(ys) + max(ys)) / 2 - 74) > 3 or max(ys) - min(ys) > 16:
            bad.append("one-line ink %d..%d x %d..%d" % (min(xs), max(xs), min(ys), max(ys)))
print("; ".join(bad) or "ok", end="")
)";

class BoxPixels : public PanelsHome {};

TEST_F(BoxPixels, MessageQuestionAndMultiLineBoxes) {
  const struct {
    const char16_t* message;
    bool question;
    bool multiLine;
  } cases[] = {{u"委托失败", false, false}, {u"您确定要退出程序吗？", true, false}, {u"第一行\r\n第二行", false, true}};
  for (const auto& c : cases) {
    const std::string path = home_ + "box.png";
    vexo::testing::set_dialog_hook([&](HWND box) {
      EXPECT_TRUE(vexo::testing::save_window_png(box, wide(path)));
      EndDialog(box, 2);
    });
    ShowPromptBox(nullptr, c.message, c.question, false);
    vexo::testing::set_dialog_hook(nullptr);
    const vexo::testing::RunResult r =
        vexo::testing::run_python(kChecker, {path, c.question ? "1" : "0", c.multiLine ? "1" : "0"});
    EXPECT_EQ(r.out, "ok") << skin_fixture::utf8(c.message);
  }
}

}  // namespace
