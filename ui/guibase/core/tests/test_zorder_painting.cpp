// Painting and z-order: the layers of a window, the full paint of a scene of overlapping
// elements against the same scene composed by PIL (as an ordinary and as a layered window), the
// hit test of overlapping, hidden and equal-layer elements, and the repaint of one element.
#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_zorder_list.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/element_test_util.h"

using element_test::pixel;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;

namespace {

// PIL composes the "zorder" scene from the skin's nine.png and compares it with our picture
// (argv: skin folder, our PNG, layered flag, names of elements left out). Colours are compared
// premultiplied, within 1 per channel; for the layered window the alpha too.
constexpr char kZorderComposer[] = R"(
import sys
from PIL import Image
skin, ours, layered, skip = sys.argv[1], sys.argv[2], sys.argv[3] == '1', sys.argv[4:]
W, H = 200, 150
canvas = Image.new('RGBA', (W, H), (0, 0, 0, 0) if layered else (230, 230, 230, 255))
def over(im, x, y):
    layer = Image.new('RGBA', (W, H), (0, 0, 0, 0))
    layer.paste(im, (x, y))
    canvas.alpha_composite(layer)
def rect(name, x, y, w, h, colour, alpha=255):
    if name not in skip:
        over(Image.new('RGBA', (w, h), colour + (alpha,)), x, y)
def nine(name, x, y, w, h):
    if name in skip:
        return
    src = Image.open(skin + '/img/nine.png').convert('RGBA')
    cols = [(0, 10, 0, 10), (10, w - 20, 10, 10), (w - 10, 10, 20, 10)]
    rows = [(0, 10, 0, 10), (10, h - 20, 10, 10), (h - 10, 10, 20, 10)]
    for dy, dh, sy, sh in rows:
        for dx, dw, sx, sw in cols:
            over(src.crop((sx, sy, sx + sw, sy + sh)).resize((dw, dh), Image.NEAREST), x + dx, y + dy)
# Painting order: zorder 1, 2, 3, (4 hidden), 5 in the order the elements were added.
rect('a', 10, 10, 100, 80, (200, 40, 40))
rect('c', 30, 60, 120, 60, (40, 60, 200), 128)
nine('b', 60, 40, 100, 80)
rect('d1', 150, 100, 30, 30, (200, 40, 40), 160)
rect('d2', 165, 110, 30, 30, (40, 60, 200), 200)
def premultiplied(p):
    r, g, b, a = p
    return tuple((c * a + 127) // 255 for c in (r, g, b)) + (a,)
actual = Image.open(ours).convert('RGBA')
bad = []
for y in range(H):
    for x in range(W):
        mine, theirs = premultiplied(actual.getpixel((x, y))), premultiplied(canvas.getpixel((x, y)))
        if max(abs(m - t) for m, t in zip(mine, theirs)) > 1:
            bad.append((x, y, mine, theirs))
print(len(bad), bad[:5])
canvas.save(ours + '.pil.png')
)";

class ZorderPainting : public element_test::ElementTest {
 protected:
  // The PIL comparison's result line: "0 []" when every pixel matches.
  std::string compare_with_pil(HWND hwnd, const std::string& name, bool layered,
                               const std::vector<std::string>& skip = {}) {
    std::vector<std::string> args{folder(), save_png(hwnd, name), layered ? "1" : "0"};
    args.insert(args.end(), skip.begin(), skip.end());
    const vexo::testing::RunResult result = vexo::testing::run_python(kZorderComposer, args);
    EXPECT_EQ(result.exit_code, 0);
    return result.out;
  }

  // The name of the element under the client point, as the window's hover element after the
  // pointer moved there.
  std::string hover_at(HWND hwnd, int x, int y) {
    RECT window;
    GetWindowRect(hwnd, &window);
    inject_mouse(Mouse::kMove, window.left + x, window.top + y);
    settle();
    duPlugin* hover = GetCtrlManager(hwnd)->GetHover();
    return hover != nullptr ? vexo::u16_to_utf8(hover->GetName()).value() : "-";
  }

  // The window's picture, repainted whole.
  vexo::display::Picture repainted(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    settle();
    return vexo::testing::window_image(hwnd);
  }
};

TEST_F(ZorderPainting, LayersRunByDescendingZorderEachInTheOrderItsElementsWereAdded) {
  HWND hwnd = attach(u"zorder");
  duZorderList* list = GetCtrlManager(hwnd)->GetZorderList();
  std::vector<std::string> layers;
  for (int i = 0; i < list->GetLayerCount(); ++i) {
    std::string layer = std::to_string(list->GetLayerZorder(i)) + ":";
    for (int j = 0; j < list->GetLayerSize(i); ++j) {
      layer += " " + vexo::u16_to_utf8(list->GetLayerPlugin(i, j)->GetName()).value();
    }
    layers.push_back(layer);
  }
  EXPECT_EQ(layers, (std::vector<std::string>{"5: d1 d2 hidkid", "4: hid", "3: b", "2: c", "1: a", "0: zorder"}));
  EXPECT_EQ(list->GetLayerSize(6), 0);
  EXPECT_EQ(list->GetLayerPlugin(0, 3), nullptr);
  EXPECT_EQ(list->GetLayerZorder(-1), 0);
}

TEST_F(ZorderPainting, FullPaintEqualsTheSceneComposedByPil) {
  HWND hwnd = attach(u"zorder");
  EXPECT_EQ(compare_with_pil(hwnd, "zorder.png", false), "0 []\n");
}

TEST_F(ZorderPainting, LayeredWindowKeepsUncoveredPixelsTransparent) {
  HWND hwnd = attach(u"zorder_layered");
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_EQ(compare_with_pil(hwnd, "zorder_layered.png", true), "0 []\n");
  struct Case {
    int x, y;
    uint32_t alpha;
  } cases[] = {{2, 2, 0}, {199, 149, 0}, {5, 140, 0}, {15, 15, 255}, {100, 115, 255}, {40, 110, 128}, {170, 105, 160}};
  for (const Case& c : cases) EXPECT_EQ(pixel(hwnd, c.x, c.y) >> 24, c.alpha) << c.x << "," << c.y;
}

TEST_F(ZorderPainting, HitTestFindsTheTopmostVisibleElement) {
  HWND hwnd = attach(u"zorder");
  struct Case {
    int x, y;
    const char* expected;
  } cases[] = {
      {15, 15, "a"},    // only a; the hidden layer above it takes nothing
      {20, 20, "a"},    // under the hidden element's child
      {70, 50, "b"},    // a and b: zorder 3 over 1
      {40, 70, "c"},    // a and c: zorder 2 over 1
      {100, 80, "b"},   // a, b and c
      {155, 105, "d1"}, // only d1
      {170, 115, "d2"}, // d1 and d2 share a layer: the later one
      {109, 89, "b"},   // inside a's last pixel, under b
      {110, 30, "zorder"}, // a's right edge is not a's
      {5, 5, "zorder"},
  };
  for (const Case& c : cases) EXPECT_EQ(hover_at(hwnd, c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(ZorderPainting, RedrawOfOneElementChangesOnlyItsVisibleRectangle) {
  HWND hwnd = attach(u"zorder");
  duPlugin* c = element(hwnd, u"c");
  const vexo::display::Picture before = vexo::testing::window_image(hwnd);
  c->SetStyle(u"green");
  c->SetAlpha(255);
  ASSERT_EQ(Plugin_Redraw(c, 1), 1);
  const vexo::display::Picture after = vexo::testing::window_image(hwnd);
  // Outside c's rectangle nothing moved; inside it c is green where b's opaque border does not
  // cover it (b's centre is half transparent).
  struct Case {
    int x, y;
    bool changed;
  } cases[] = {{29, 60, false}, {30, 59, false}, {150, 100, false}, {30, 120, false}, {15, 15, false},
               {30, 60, true},  {59, 119, true}, {149, 60, true},  {100, 80, true},  {65, 100, false}};
  for (const Case& k : cases) EXPECT_EQ(before.at(k.x, k.y) != after.at(k.x, k.y), k.changed) << k.x << "," << k.y;
  EXPECT_EQ(after.at(40, 100), 0xFF14B43Cu) << "c in green, opaque";
  EXPECT_EQ(after.pixels, repainted(hwnd).pixels) << "the repaint equals a full paint";
}

TEST_F(ZorderPainting, RedrawOfAJustHiddenElementShowsWhatLayBeneathIt) {
  HWND hwnd = attach(u"zorder");
  for (const char16_t* name : {u"b", u"d2", u"a"}) {
    duPlugin* plugin = element(hwnd, name);
    ASSERT_EQ(Plugin_SetVisible(plugin, 0), 1);
    ASSERT_EQ(Plugin_Redraw(plugin, 1), 1);
    const vexo::display::Picture redrawn = vexo::testing::window_image(hwnd);
    EXPECT_EQ(redrawn.pixels, repainted(hwnd).pixels) << vexo::u16_to_utf8(name).value();
  }
  EXPECT_EQ(compare_with_pil(hwnd, "zorder_hidden.png", false, {"a", "b", "d2"}), "0 []\n");
}

TEST_F(ZorderPainting, LayeredRedrawUpdatesTheLayeredPicture) {
  HWND hwnd = attach(u"zorder_layered");
  duPlugin* b = element(hwnd, u"b");
  ASSERT_EQ(Plugin_SetVisible(b, 0), 1);
  ASSERT_EQ(Plugin_Redraw(b, 1), 1);
  EXPECT_EQ(compare_with_pil(hwnd, "zorder_layered_hidden.png", true, {"b"}), "0 []\n");
  EXPECT_EQ(pixel(hwnd, 155, 45) >> 24, 0u) << "b alone covered it";
}

TEST_F(ZorderPainting, DrawByStyleDrawsANamedGroupOfTheElementsSkin) {
  HWND hwnd = attach(u"zorder");
  duPlugin* a = element(hwnd, u"a");
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT rect{1, 1, 3, 3};
  EXPECT_EQ(DrawByStyle(a, u"blue", dc, &rect, 1, u"", 255), 1);
  EXPECT_EQ(bits[5], 0xFF283CC8u);
  EXPECT_EQ(bits[0], 0u);
  EXPECT_EQ(DrawByStyle(a, u"nosuchstyle", dc, &rect, 1, u"", 255), 0);
  EXPECT_EQ(DrawByStyle(a, u"blue", nullptr, &rect, 1, u"", 255), 0);
  EXPECT_EQ(DrawByStyle(nullptr, u"blue", dc, &rect, 1, u"", 255), 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
