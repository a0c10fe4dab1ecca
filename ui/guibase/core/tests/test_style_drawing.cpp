// Style groups of the test skin drawn on a 32-bit section, compared with the same picture
// composed by PIL from the skin's PNGs (nine parts, tiles, bands, a dashed border, lines); the
// grey drawing; the states that select items; text in its item rectangle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/gdi/font.h"
#include "platform/gdi/image.h"
#include "platform/gdi/tests/gdi_test_util.h"
#include "testing/support.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_image_style.h"
#include "ui/guibase/core/du_rect_style.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/du_text_style.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/tests/skin_test_util.h"
#include "ui/guibase/core/xml_readers.h"

using skin_test::u16;

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 120;
constexpr uint32_t kBackground = 0xFFC8C8C8u;  // opaque RGB(200, 200, 200)

// Where each group of the test skin is drawn.
struct Placement {
  const char16_t* group;
  RECT rect;
};
const Placement kPlacements[] = {
    {u"nine", {5, 5, 85, 65}},    {u"tile", {90, 5, 160, 50}},    {u"bands", {5, 70, 45, 115}},
    {u"border", {100, 60, 150, 90}}, {u"line", {160, 5, 195, 40}},
};

// PIL reads our picture from its PNG and compares it, within 1 per channel, with the same
// picture composed by PIL: pieces of the PNGs cropped, resized (uniform pieces, so the
// resampling does not matter) and alpha-composited; the dashed border walked clockwise around
// the rectangle from its top-left corner, three pixels on, one off. Grey mode turns every piece
// into the grey of its premultiplied colours, as the grey copies do.
constexpr char kStyleComposer[] = R"(
import sys
from PIL import Image, ImageDraw
skin, out, gray = sys.argv[1], sys.argv[2], sys.argv[3] == '1'  # out: our picture, as PNG
W, H = 200, 120
canvas = Image.new('RGBA', (W, H), (200, 200, 200, 255))
def load(name):
    im = Image.open(skin + '/img/' + name).convert('RGBA')
    if gray:
        px = []
        for r, g, b, a in im.getdata():
            pr, pg, pb = ((c * a + 127) // 255 for c in (r, g, b))
            v = (306 * pr + 601 * pg + 117 * pb) >> 10
            v = min(255, (v * 255 + a // 2) // a) if a else 0
            px.append((v, v, v, a))
        im.putdata(px)
    return im
def put(im, box, dest):
    x, y, w, h = dest
    if w <= 0 or h <= 0 or box[2] <= box[0] or box[3] <= box[1]:
        return
    layer = Image.new('RGBA', (W, H), (0, 0, 0, 0))
    layer.paste(im.crop(box).resize((w, h), Image.NEAREST), (x, y))
    canvas.alpha_composite(layer)
def bands(length, source, near, far):
    return [(0, near, 0, near), (near, length - near - far, near, source - near - far), (length - far, far, source - far, far)]
nine = load('nine.png')
for dy, dh, sy, sh in bands(60, 30, 10, 10):
    for dx, dw, sx, sw in bands(80, 30, 10, 10):
        put(nine, (sx, sy, sx + sw, sy + sh), (5 + dx, 5 + dy, dw, dh))
tile = load('tile.png')
for r in range(45 // 20 + 1):
    for c in range(70 // 30 + 1):
        tx, ty = 90 + c * 30, 5 + r * 20
        tw, th = min(30, 160 - tx), min(20, 50 - ty)
        put(tile, (0, 0, tw, th), (tx, ty, tw, th))
vb = load('vbands.png')
for d, dl, s, sl in bands(45, 30, 5, 5):
    put(vb, (0, s, 12, s + sl), (5, 70 + d, 12, dl))
hb = load('hbands.png')
for d, dl, s, sl in bands(20, 30, 5, 5):
    put(hb, (s, 0, s + sl, 12), (25 + d, 70, dl, 12))
def grey(rgb):
    v = (306 * rgb[0] + 601 * rgb[1] + 117 * rgb[2]) >> 10
    return (v, v, v) if gray else rgb
draw = ImageDraw.Draw(canvas)
draw.rectangle([100, 60, 149, 89], fill=grey((240, 240, 240)))
x, y, w, h = 100, 60, 49, 29
forward = [(x + i, y) for i in range(w)] + [(x + w, y + j) for j in range(h)]
backward = [(x + w - i, y + h) for i in range(w)] + [(x, y + h - j) for j in range(h)]
# A pixel whose centre lies on the end of a dash belongs to the run on its right or lower side
# (pixels are sampled half-open), so on the edges walked leftwards and upwards the runs show one
# pixel later along the walk.
for position, point in enumerate(forward + backward):
    if (position - (position >= len(forward))) % 4 < 3:
        draw.point(point, fill=grey((200, 0, 0)))
draw.line([160, 5, 194, 5], fill=grey((0, 0, 255)))
draw.line([194, 5, 194, 39], fill=grey((0, 128, 0)))
for k in range(20):
    draw.point((160 + k, 5 + k), fill=grey((128, 0, 128)))
actual = Image.open(out).convert('RGBA')
bad = [(x, y, actual.getpixel((x, y)), canvas.getpixel((x, y))) for y in range(H) for x in range(W)
       if max(abs(a - b) for a, b in zip(actual.getpixel((x, y)), canvas.getpixel((x, y)))) > 1]
print(len(bad), bad[:6])
canvas.save(out + '.pil.png')
)";

class StyleDrawing : public skin_test::SkinSuite {
 protected:
  static duStyleGroup* group(const char16_t* name) {
    return static_cast<duStyleGroup*>(skin()->GetResManager()->GetResObj(name, DU_RES_STYLEGROUP));
  }

  // Draws every placement (grey or not), saves the section as PNG and has PIL compare it with
  // its own picture. With VEXO_GUIBASE_PNG_DIR set, both pictures are left there to look at.
  void compare_with_pil(bool gray) {
    gdi_test::Surface surface(kWidth, kHeight, kBackground);
    for (const Placement& p : kPlacements) {
      duStyleGroup* g = group(p.group);
      ASSERT_NE(g, nullptr) << skin_test::utf8(p.group);
      if (gray) {
        g->DrawGray(surface.dc(), &p.rect, DU_STATE_NORMAL, nullptr, 255);
      } else {
        g->Draw(surface.dc(), &p.rect, DU_STATE_NORMAL, nullptr, 255);
      }
    }
    vexo::testing::TempDir work;
    const std::string picture = work.file("styles.png");
    ASSERT_TRUE(vexo::save_bitmap(surface.bitmap(), u16(picture)));
    const std::string verdict = skin_test::python(kStyleComposer, {folder(), picture, gray ? "1" : "0"});
    EXPECT_EQ(verdict.substr(0, 2), "0 ") << verdict;
    if (const char* keep = std::getenv("VEXO_GUIBASE_PNG_DIR")) {
      const std::string stem = std::string(keep) + (gray ? "/styles_gray" : "/styles");
      vexo::testing::write_file(stem + ".png", vexo::testing::read_file(picture));
      vexo::testing::write_file(stem + "_pil.png", vexo::testing::read_file(picture + ".pil.png"));
    }
  }

};

TEST_F(StyleDrawing, GroupsEqualThePictureComposedByPil) { compare_with_pil(false); }

TEST_F(StyleDrawing, GreyDrawingEqualsPilsGreyAndLeavesTheGroupAsItWas) {
  duResManager* resources = skin()->GetResManager();
  const int images = resources->GetResObjCount(DU_RES_IMAGE);
  compare_with_pil(true);
  EXPECT_EQ(resources->GetResObjCount(DU_RES_IMAGE), images);  // the grey copies are gone again
  auto* nine = static_cast<duImageStyle*>(group(u"nine")->GetStyle(0));
  EXPECT_EQ(std::u16string(nine->GetPicFile()), u"nine");
  auto* border = static_cast<duRectStyle*>(group(u"border")->GetStyle(0));
  EXPECT_EQ(border->GetFillColor(), RGB(240, 240, 240));
  EXPECT_EQ(border->GetBorderColor(), RGB(200, 0, 0));
}

TEST_F(StyleDrawing, TheStateSelectsItemsDrawnInListOrder) {
  duResManager* resources = skin()->GetResManager();
  std::unique_ptr<duStyleGroup, void (*)(duStyleGroup*)> g(
      static_cast<duStyleGroup*>(resources->CreateResObj(u"states", DU_RES_STYLEGROUP)),
      [](duStyleGroup* p) { p->Destroy(); });
  const struct {
    UINT state;
    COLORREF colour;
    int inset;
  } items[] = {{DU_STATE_NORMAL, RGB(255, 0, 0), 0}, {DU_STATE_OVER, RGB(0, 0, 255), 2}, {DU_STATE_ALL, RGB(0, 255, 0), 4}};
  for (const auto& item : items) {
    auto* rect = static_cast<duRectStyle*>(resources->CreateStyle(DU_STYLE_RECT));
    rect->SetState(item.state);
    rect->SetFill(1);
    rect->SetFillColor(item.colour);
    rect->SetLeft(item.inset);
    rect->SetRight(-item.inset);
    g->AddStyle(rect);
  }
  const RECT r{0, 0, 10, 1};
  const auto draw = [&](UINT state) {
    gdi_test::Surface s(10, 1, kBackground);
    g->Draw(s.dc(), &r, state, nullptr, 255);
    std::string out;
    for (int x = 0; x < 10; ++x) {
      const uint32_t p = s.at(x, 0);
      out += p == 0xFFFF0000u ? 'R' : p == 0xFF0000FFu ? 'B' : p == 0xFF00FF00u ? 'G' : '.';
    }
    return out;
  };
  EXPECT_EQ(draw(DU_STATE_NORMAL), "RRRRGGRRRR");
  EXPECT_EQ(draw(DU_STATE_OVER), "..BBGGBB..");
  EXPECT_EQ(draw(DU_STATE_NORMAL | DU_STATE_OVER), "RRBBGGBBRR");
  EXPECT_EQ(draw(DU_STATE_CHECKED), "....GG....");
  EXPECT_EQ(draw(0x20000), "..........");
}

TEST_F(StyleDrawing, TextStaysInItsItemRectangleAndMeasuresAsDrawText) {
  duStyleGroup* g = group(u"text");
  ASSERT_NE(g, nullptr);
  auto* item = static_cast<duTextStyle*>(g->GetStyle(0));
  const std::u16string text = u"确定 Ok";
  SIZE size{};
  g->GetTextSize(DU_STATE_NORMAL, text.c_str(), &size);
  // DrawTextW's own measure with the item's font.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, item->GetHFont());
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_GT(size.cx, 10);
  EXPECT_EQ(size.cx, measured.right);
  EXPECT_EQ(size.cy, measured.bottom);

  // The item is inset 4 pixels left and right; centred both ways.
  gdi_test::Surface surface(100, 40, 0xFFFFFFFFu);
  const RECT element{10, 5, 90, 35};
  g->Draw(surface.dc(), &element, DU_STATE_NORMAL, text.c_str(), 255);
  int left = 100, right = -1, top = 40, bottom = -1;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) {
      const uint32_t p = surface.at(x, y);
      if (p == 0xFFFFFFFFu) continue;
      EXPECT_EQ(p >> 24, 0xFFu) << x << "," << y;  // the surface's alpha is kept
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(right, left);
  EXPECT_GE(left, 14);
  EXPECT_LE(right, 85);
  EXPECT_GE(top, 5);
  EXPECT_LE(bottom, 34);
  // Centred: the drawn area starts where the measured text, centred in the item, starts.
  EXPECT_GE(left, 14 + (72 - size.cx) / 2);
  EXPECT_LE(right, 14 + (72 - size.cx) / 2 + size.cx - 1);
  if (const char* keep = std::getenv("VEXO_GUIBASE_PNG_DIR")) {
    vexo::save_bitmap(surface.bitmap(), u16(std::string(keep) + "/text.png"), true);
  }
  // Nothing for an empty text or alpha 0.
  gdi_test::Surface blank(20, 20, 0xFFFFFFFFu);
  const RECT small{0, 0, 20, 20};
  g->Draw(blank.dc(), &small, DU_STATE_NORMAL, u"", 255);
  g->Draw(blank.dc(), &small, DU_STATE_NORMAL, u"x", 0);
  EXPECT_EQ(blank.count(0xFFFFFFFFu), 400);
}

}  // namespace
