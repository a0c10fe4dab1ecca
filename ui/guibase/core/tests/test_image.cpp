// Images: grey and scaled copies, recolouring against a Python transcription of the integer
// HLS formulas, GIF frames against PIL's composed frames, pictures from files, memory and icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include "platform/gdi/icon.h"
#include "testing/support.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/tests/skin_test_util.h"

using skin_test::u16;

namespace {

using guibase_test::ResManagerPtr;
using ImagePtr = std::unique_ptr<duImage, guibase_test::DestroyObject>;

ImagePtr blank(duResManager* manager, int w, int h) {
  ImagePtr image(static_cast<duImage*>(manager->CreateResObj(u"img", DU_RES_IMAGE)));
  EXPECT_EQ(image->CreateBlank(w, h), 1);
  return image;
}

std::string pixels_of(duImage* image) {
  return std::string(static_cast<const char*>(image->GetBits()), size_t{4} * image->GetWidth() * image->GetHeight());
}

class Images : public ::testing::Test {
 protected:
  ResManagerPtr manager_{new duResManager(nullptr)};
};

TEST_F(Images, GreyCopiesWeighTheColoursAndKeepAlpha) {
  ImagePtr image = blank(manager_.get(), 3, 1);
  const uint8_t pixels[] = {0, 0, 255, 255,  /* pure red */ 255, 0, 0, 255, /* blue */ 30, 60, 90, 128};
  std::memcpy(image->GetBits(), pixels, sizeof pixels);
  ImagePtr gray(image->CreateGrayCopy());
  ASSERT_NE(gray, nullptr);
  EXPECT_EQ(gray->GetWidth(), 3);
  EXPECT_EQ(gray->GetHeight(), 1);
  EXPECT_EQ(std::u16string(gray->GetName()).size(), 100u);
  EXPECT_EQ(manager_->GetResObj(gray->GetName(), DU_RES_IMAGE), nullptr);  // not stored
  const auto* g = static_cast<const uint8_t*>(gray->GetBits());
  // (306 red + 601 green + 117 blue) >> 10: red 76, blue 29, (90, 60, 30) 65.
  EXPECT_EQ(std::vector<uint8_t>(g, g + 12), (std::vector<uint8_t>{76, 76, 76, 255, 29, 29, 29, 255, 65, 65, 65, 128}));
  ImagePtr orphan(new duImage);
  orphan->CreateBlank(1, 1);
  EXPECT_EQ(orphan->CreateGrayCopy(), nullptr);  // no manager
}

TEST_F(Images, ScaledCopiesStayPremultiplied) {
  // Half-transparent white: scaled as premultiplied pixels every result is the same colour;
  // taken for straight ARGB (premultiplied twice) the edges would darken.
  ImagePtr image = blank(manager_.get(), 5, 4);
  auto* p = static_cast<uint8_t*>(image->GetBits());
  for (int i = 0; i < 20; ++i) std::memcpy(p + i * 4, "\x80\x80\x80\x80", 4);
  for (const SIZE size : {SIZE{13, 9}, SIZE{2, 2}, SIZE{1, 7}}) {
    ImagePtr scaled(image->CreateScaledCopy(size.cx, size.cy));
    ASSERT_NE(scaled, nullptr);
    ASSERT_EQ(scaled->GetWidth(), size.cx);
    ASSERT_EQ(scaled->GetHeight(), size.cy);
    const std::string bytes = pixels_of(scaled.get());
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(static_cast<uint8_t>(bytes[i]), 0x80) << i;
  }
  EXPECT_EQ(image->CreateScaledCopy(0, 5), nullptr);
  EXPECT_EQ(image->CreateScaledCopy(5, -1), nullptr);
}

// The integer RGB-HLS conversion and back, written out again in Python from the formulas, with
// colours kept within each pixel's alpha.
constexpr char kRecolorReference[] = R"(
import sys
def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q
def to_hls(r, g, b):
    mx, mn = max(r, g, b), min(r, g, b)
    l = ((mx + mn) * 255 + 255) // 510
    if mx == mn:
        return 170, 0, l
    d, s = mx - mn, mx + mn
    sat = (d * 255 + s // 2) // s if l <= 127 else (d * 255 + (510 - s) // 2) // (510 - s)
    rd, gd, bd = (((mx - c) * 42 + d // 2) // d for c in (r, g, b))
    h = bd - gd if r == mx else (85 + rd - bd if g == mx else 170 + gd - rd)
    return h % 256, sat, l
def channel(m1, m2, x):
    if x > 255:
        x -= 255
    if x < 42:
        return m1 + tdiv((m2 - m1) * x + 21, 42)
    if x < 127:
        return m2
    if x < 170:
        return m1 + tdiv((m2 - m1) * (170 - x) + 21, 42)
    return m1
def recolor(h, s, l, dh, ds, dl):
    h = (h + dh) & 0xFFFF
    s = min(255, max(0, s + ds))
    l = min(255, max(0, l + dl))
    if s == 0:
        return l, l, l
    m2 = (l * (255 + s) + 127) // 255 if l <= 127 else l + s - (l * s + 127) // 255
    m1 = 2 * l - m2
    return tuple(tdiv(channel(m1, m2, (h + k) & 0xFFFF) * 255 + 127, 255) for k in (85, 0, -85))
data = open(sys.argv[1], 'rb').read()
dh, ds, dl = (int(v) for v in sys.argv[2:5])
out = bytearray()
for i in range(0, len(data), 4):
    b, g, r, a = data[i:i + 4]
    rr, gg, bb = recolor(*to_hls(r, g, b), dh, ds, dl)
    out += bytes((min(max(bb, 0), a), min(max(gg, 0), a), min(max(rr, 0), a), a))
sys.stdout.write(out.hex())
)";

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

TEST_F(Images, RecolouringFollowsTheIntegerFormulasWithoutAccumulating) {
  vexo::testing::TempDir work;
  ImagePtr image = blank(manager_.get(), 16, 16);
  auto* p = static_cast<uint8_t*>(image->GetBits());
  std::mt19937 random(7);
  for (int i = 0; i < 256; ++i) {
    const uint8_t alpha = i < 200 ? 255 : static_cast<uint8_t>(random() % 256);
    for (int c = 0; c < 3; ++c) p[i * 4 + c] = static_cast<uint8_t>(random() % (alpha + 1));
    p[i * 4 + 3] = alpha;
  }
  // Colours the integer conversion gives back exactly (bytes blue, green, red, alpha).
  const uint8_t exact[][4] = {{0, 0, 254, 255}, {0, 254, 0, 255}, {254, 0, 0, 255}, {0, 50, 100, 255},
                              {128, 128, 128, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}};
  for (int i = 0; i < 8; ++i) std::memcpy(p + i * 4, exact[i], 4);
  const std::string original = pixels_of(image.get());
  vexo::testing::write_file(work.file("pixels"), original);

  EXPECT_EQ(image->Recolor(10, 0, 0), 0);  // no cache yet
  ASSERT_EQ(image->PrepareRecolor(), 1);
  struct Shift {
    int hue, saturation, lightness;
  };
  for (const Shift s : {Shift{0, 0, 0}, Shift{40, 0, 0}, Shift{-30, 60, -20}, Shift{200, -300, 300},
                        Shift{0, 80, 40}, Shift{1000, 10, -50}}) {
    SCOPED_TRACE(std::to_string(s.hue) + " " + std::to_string(s.saturation) + " " + std::to_string(s.lightness));
    ASSERT_EQ(image->Recolor(s.hue, s.saturation, s.lightness), 1);
    const std::string expected = skin_test::python(
        kRecolorReference,
        {work.file("pixels"), std::to_string(s.hue), std::to_string(s.saturation), std::to_string(s.lightness)});
    const std::string recoloured = pixels_of(image.get());
    EXPECT_EQ(hex(recoloured), expected);
    for (size_t i = 0; i < recoloured.size(); i += 4) {
      for (int c = 0; c < 3; ++c) ASSERT_LE(static_cast<uint8_t>(recoloured[i + c]), static_cast<uint8_t>(recoloured[i + 3]));
    }
  }
  // Back to no shift: the same as the first Recolor (0, 0, 0), and the exact colours restored.
  ASSERT_EQ(image->Recolor(0, 0, 0), 1);
  const std::string restored = pixels_of(image.get());
  EXPECT_EQ(restored.substr(0, 32), original.substr(0, 32));
  EXPECT_EQ(hex(restored), skin_test::python(kRecolorReference, {work.file("pixels"), "0", "0", "0"}));
  ImagePtr empty(static_cast<duImage*>(manager_->CreateResObj(u"e", DU_RES_IMAGE)));
  EXPECT_EQ(empty->PrepareRecolor(), 0);
}

class SkinImages : public skin_test::SkinSuite {};

TEST_F(SkinImages, GifFramesEqualPilsComposedFramesWithDelaysInMs) {
  auto* anim = static_cast<duImage*>(skin()->GetResManager()->GetResObj(u"anim", DU_RES_IMAGE));
  ASSERT_NE(anim, nullptr);
  ASSERT_EQ(anim->GetFrameCount(), 4);
  EXPECT_EQ(anim->GetWidth(), 16);
  EXPECT_EQ(anim->GetHeight(), 12);
  EXPECT_EQ(anim->GetBits(), anim->GetFrameBits(0));
  EXPECT_EQ(anim->GetHBitmap(), anim->GetFrameBitmap(0));
  EXPECT_EQ(anim->GetFrameBitmap(4), nullptr);
  EXPECT_EQ(anim->GetFrameBits(-1), nullptr);
  EXPECT_EQ(anim->GetFrameDelay(4), 0);
  // PIL's frames, composed as a viewer shows them, premultiplied; the durations in ms.
  const std::string reference = skin_test::python(R"(
import sys
from PIL import Image, ImageSequence
im = Image.open(sys.argv[1])
for frame in ImageSequence.Iterator(im):
    rgba = frame.convert('RGBA')
    out = bytearray()
    for r, g, b, a in rgba.getdata():
        out += bytes(((b * a + 127) // 255, (g * a + 127) // 255, (r * a + 127) // 255, a))
    print(frame.info.get('duration', 0), out.hex())
)",
                                                  {folder() + "/img/anim.gif"});
  std::istringstream lines(reference);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    int duration = -1;
    std::string pixels;
    lines >> duration >> pixels;
    // A frame without a delay shows for 100 ms.
    EXPECT_EQ(anim->GetFrameDelay(i), duration == 0 ? 100 : duration);
    EXPECT_EQ(hex(std::string(static_cast<const char*>(anim->GetFrameBits(i)), 16 * 12 * 4)), pixels);
  }
  const int delays[] = {anim->GetFrameDelay(0), anim->GetFrameDelay(1), anim->GetFrameDelay(2), anim->GetFrameDelay(3)};
  EXPECT_EQ(std::vector<int>(delays, delays + 4), (std::vector<int>{100, 200, 100, 50}));
}

TEST_F(SkinImages, StillPicturesFromFilesMemoryAndIcons) {
  ResManagerPtr manager(new duResManager(nullptr));
  ImagePtr image(static_cast<duImage*>(manager->CreateResObj(u"i", DU_RES_IMAGE)));
  ASSERT_EQ(image->LoadFromFile(u16(folder() + "/img/nine.png").c_str()), 1);
  EXPECT_EQ(image->GetFrameCount(), 1);
  EXPECT_EQ(image->GetFrameBitmap(0), nullptr);
  EXPECT_EQ(image->GetFrameDelay(0), 0);
  ASSERT_EQ(image->GetWidth(), 30);
  // The centre piece (0, 255, 255) at alpha 128, premultiplied.
  const auto* centre = static_cast<const uint8_t*>(image->GetBits()) + (15 * 30 + 15) * 4;
  EXPECT_EQ(centre[0], 128);
  EXPECT_EQ(centre[1], 128);
  EXPECT_EQ(centre[2], 0);
  EXPECT_EQ(centre[3], 128);

  const std::string bytes = vexo::testing::read_file(folder() + "/img/tile.png");
  ASSERT_EQ(image->LoadFromMemory(bytes.data(), static_cast<int>(bytes.size())), 1);
  EXPECT_EQ(image->GetWidth(), 30);
  EXPECT_EQ(image->GetHeight(), 20);
  // A failed load leaves the image empty.
  EXPECT_EQ(image->LoadFromMemory("not a picture", 13), 0);
  EXPECT_EQ(image->GetWidth(), 0);
  EXPECT_EQ(image->GetBits(), nullptr);
  EXPECT_EQ(image->LoadFromMemory(nullptr, 5), 0);
  EXPECT_EQ(image->LoadFromFile(u""), 0);
  EXPECT_EQ(image->LoadFromFile(u16(folder() + "/missing.png").c_str()), 0);
  EXPECT_EQ(image->LoadFromStream(nullptr), 0);
  EXPECT_EQ(image->CreateBlank(0, 3), 0);

  HCURSOR cursor = static_cast<HCURSOR>(
      LoadImageW(nullptr, u16(folder() + "/cur/hand.cur").c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(cursor, nullptr);
  ASSERT_EQ(image->LoadFromIcon(cursor), 1);
  DestroyCursor(cursor);
  ASSERT_EQ(image->GetWidth(), 32);
  const auto* bits = static_cast<const uint8_t*>(image->GetBits());
  EXPECT_EQ(std::vector<uint8_t>(bits, bits + 4), (std::vector<uint8_t>{40, 80, 160, 255}));
  EXPECT_EQ(bits[(5 * 32 + 20) * 4 + 3], 0);   // right of the opaque part
  EXPECT_EQ(bits[(30 * 32 + 2) * 4 + 3], 0);   // below it
  EXPECT_EQ(image->LoadFromIcon(nullptr), 0);
  EXPECT_EQ(image->GetBits(), nullptr);
}

}  // namespace
