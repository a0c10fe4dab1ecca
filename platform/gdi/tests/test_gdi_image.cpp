// Pictures: a corpus written by PIL and ImageMagick decodes equal to PIL's premultiplied RGBA
// frame by frame; malformed and oversized files fail cleanly; GIF frames are clipped to the
// screen; scaling; BMP and PNG we save read back equal in PIL.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/image.h"
#include "platform/gdi/tests/gdi_test_util.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using gdi_test::Surface;

bool decode(const std::string& bytes, vexo::Image* image, std::string* error = nullptr) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  return vexo::decode_image(b, b + bytes.size(), image, error);
}

// Writes the corpus into `dir` and, for each file, PIL's frames as premultiplied BGRA in
// <file>.ref and "width height delay..." in <file>.meta.
const char* kCorpusScript = R"PY(
import subprocess, sys
import numpy as np
from PIL import Image
d = sys.argv[1]
rng = np.random.default_rng(5)
def rgba(w, h):
    a = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    a[:, : w // 3, 3] = 255
    a[:, w // 3 : w // 2, 3] = 0
    return Image.fromarray(a, 'RGBA')
files = []
rgba(37, 23).save(d + '/rgba.png'); files.append('rgba.png')
pal = Image.new('P', (19, 11))
pal.putpalette([v for i in range(256) for v in ((i * 7) % 256, (i * 13) % 256, (i * 29) % 256)])
pal.putdata([(x * 3 + y) % 6 for y in range(11) for x in range(19)])
pal.save(d + '/palette.png', transparency=bytes([0, 255, 128, 255, 64, 255])); files.append('palette.png')
Image.fromarray(rng.integers(0, 256, (9, 14), dtype=np.uint8), 'L').save(d + '/grey.png'); files.append('grey.png')
la = Image.fromarray(rng.integers(0, 256, (9, 14, 2), dtype=np.uint8), 'LA')
la.save(d + '/grey_alpha.png'); files.append('grey_alpha.png')
rgba(40, 30).save(d + '/source.png')
subprocess.run(['convert', d + '/source.png', '-depth', '16', 'PNG64:' + d + '/deep.png'], check=True)
files.append('deep.png')
subprocess.run(['convert', d + '/source.png', '-interlace', 'PNG', d + '/interlaced.png'], check=True)
files.append('interlaced.png')
subprocess.run(['convert', d + '/source.png', 'BMP:' + d + '/alpha.bmp'], check=True); files.append('alpha.bmp')
rgba(13, 7).convert('RGB').save(d + '/rgb.bmp'); files.append('rgb.bmp')
pal.convert('RGB').convert('P', palette=Image.ADAPTIVE, colors=16).save(d + '/palette.bmp'); files.append('palette.bmp')
rgba(20, 10).convert('1').save(d + '/mono.bmp'); files.append('mono.bmp')
rgba(32, 32).save(d + '/icon.ico', sizes=[(16, 16), (32, 32)]); files.append('icon.ico')
# Four frames on a transparent screen: full first frame, then smaller frames with disposal
# none, restore-to-background (transparent) and restore-to-previous; delays 10, 20, 0, 10.
frames = []
palette = [0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0] + [0] * (256 * 3 - 15)
for k in range(4):
    f = Image.new('P', (24, 16), 1 if k == 0 else 0)
    f.putpalette(palette)
    for y in range(2 + k, 10 + k):
        for x in range(3 * k, 3 * k + 8):
            f.putpixel((x, y), 1 + k % 4)
    frames.append(f)
frames[0].save(d + '/anim.gif', save_all=True, append_images=frames[1:], duration=[100, 200, 0, 100],
               disposal=[1, 2, 3, 1], transparency=0, loop=0, optimize=False)
files.append('anim.gif')
for name in files:
    im = Image.open(d + '/' + name)
    n = getattr(im, 'n_frames', 1)
    delays, data = [], b''
    for i in range(n):
        im.seek(i)
        delays.append(im.info.get('duration', 0) if name.endswith('.gif') else 0)
        a = np.asarray(im.convert('RGBA').convert('RGBa'))
        data += a[..., [2, 1, 0, 3]].tobytes()
    open(d + '/' + name + '.ref', 'wb').write(data)
    open(d + '/' + name + '.meta', 'w').write(' '.join(map(str, [im.size[0], im.size[1]] + delays)))
print(' '.join(files))
)PY";

TEST(GdiImage, CorpusDecodesEqualToPilFrameByFrame) {
  vexo::testing::TempDir dir;
  vexo::testing::RunResult r = vexo::testing::run_python(kCorpusScript, {dir.path()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::istringstream names(r.out);
  std::string name;
  int checked = 0;
  while (names >> name) {
    vexo::Image image;
    std::string error;
    ASSERT_TRUE(decode(vexo::testing::read_file(dir.file(name)), &image, &error)) << name << ": " << error;
    std::istringstream meta(vexo::testing::read_file(dir.file(name + ".meta")));
    int w = 0, h = 0;
    meta >> w >> h;
    std::vector<int> delays;
    for (int delay; meta >> delay;) delays.push_back(delay);
    EXPECT_EQ(image.width, w) << name;
    EXPECT_EQ(image.height, h) << name;
    ASSERT_EQ(image.frames.size(), delays.size()) << name;
    const std::string ref = vexo::testing::read_file(dir.file(name + ".ref"));
    const size_t frame_bytes = static_cast<size_t>(w) * h * 4;
    ASSERT_EQ(ref.size(), frame_bytes * delays.size()) << name;
    for (size_t f = 0; f < image.frames.size(); ++f) {
      EXPECT_EQ(image.frames[f].delay_ms, delays[f]) << name << " frame " << f;
      const std::string got(image.frames[f].pixels.begin(), image.frames[f].pixels.end());
      const std::string want = ref.substr(f * frame_bytes, frame_bytes);
      size_t first_bad = 0;
      while (first_bad < got.size() && got[first_bad] == want[first_bad]) ++first_bad;
      EXPECT_EQ(first_bad, got.size()) << name << " frame " << f << ": first difference at pixel " << first_bad / 4;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 12);
}

// A GIF written byte by byte: screen 4 x 4, one frame 4 x 4 at (2, 2) (half outside), a 4-colour
// palette, LZW codes of 3 bits each with a clear code before every pixel.
std::string gif_with_frame_outside() {
  std::string g = "GIF89a";
  g += std::string("\x04\x00\x04\x00\x81\x00\x00", 7);  // screen 4 x 4, global palette of 4
  g += std::string("\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff", 12);
  g += std::string("\x2c\x02\x00\x02\x00\x04\x00\x04\x00\x00", 10);  // frame at (2, 2), 4 x 4
  g += '\x02';                                                        // minimum code size
  std::vector<int> codes;
  for (int i = 0; i < 16; ++i) {
    codes.push_back(4);          // clear
    codes.push_back(1 + i % 3);  // pixel
  }
  codes.push_back(5);  // end
  std::string data;
  uint32_t acc = 0;
  int bits = 0;
  for (int c : codes) {
    acc |= static_cast<uint32_t>(c) << bits;
    bits += 3;
    while (bits >= 8) {
      data += static_cast<char>(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) data += static_cast<char>(acc & 0xFF);
  g += static_cast<char>(data.size());
  g += data;
  g += '\0';
  g += ';';
  return g;
}

TEST(GdiImage, GifFramesAreClippedToTheScreen) {
  vexo::Image image;
  std::string error;
  ASSERT_TRUE(decode(gif_with_frame_outside(), &image, &error)) << error;
  ASSERT_EQ(image.frames.size(), 1u);
  const auto& px = image.frames[0].pixels;
  auto pixel = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, &px[(y * 4 + x) * 4], 4);
    return v;
  };
  EXPECT_EQ(pixel(0, 0), 0u) << "outside the frame: transparent";
  EXPECT_EQ(pixel(2, 2), 0xFFFF0000u) << "the frame's first pixel, red";
  EXPECT_EQ(pixel(3, 2), 0xFF00FF00u);
  EXPECT_EQ(pixel(2, 3), 0xFF00FF00u) << "row 1 of the frame starts with pixel 4";
}

TEST(GdiImage, MalformedAndOversizedFilesFailCleanly) {
  vexo::testing::TempDir dir;
  vexo::testing::RunResult r = vexo::testing::run_python(
      "from PIL import Image\nimport sys\n"
      "im = Image.new('RGB', (30, 20), (1, 2, 3))\n"
      "for f in ('png', 'gif', 'bmp', 'ico'): im.save(sys.argv[1] + '/ok.' + f)\n",
      {dir.path()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  for (const char* ext : {"png", "gif", "bmp", "ico"}) {
    const std::string whole = vexo::testing::read_file(dir.file(std::string("ok.") + ext));
    vexo::Image image;
    ASSERT_TRUE(decode(whole, &image)) << ext;
    for (size_t cut : {whole.size() / 2, whole.size() / 4, size_t{30}, size_t{8}}) {
      std::string error;
      EXPECT_FALSE(decode(whole.substr(0, cut), &image, &error)) << ext << " cut at " << cut;
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(image.frames.empty());
    }
  }
  // A BMP header promising 16384 x 16384 pixels is refused before anything is allocated.
  std::string big = vexo::testing::read_file(dir.file("ok.bmp"));
  const int32_t side = 16384;
  std::memcpy(&big[18], &side, 4);
  std::memcpy(&big[22], &side, 4);
  std::string error;
  vexo::Image image;
  EXPECT_FALSE(decode(big, &image, &error));
  EXPECT_NE(error.find("budget"), std::string::npos) << error;
  // Pixel data offset beyond the end.
  std::string offset = vexo::testing::read_file(dir.file("ok.bmp"));
  const uint32_t far = 1u << 30;
  std::memcpy(&offset[10], &far, 4);
  EXPECT_FALSE(decode(offset, &image));
  // An icon whose entry points outside the file.
  std::string ico = vexo::testing::read_file(dir.file("ok.ico"));
  std::memcpy(&ico[6 + 12], &far, 4);
  EXPECT_FALSE(decode(ico, &image));
  EXPECT_FALSE(decode("", &image));
  EXPECT_FALSE(decode("not a picture", &image, &error));
  EXPECT_EQ(error, "unknown picture format");
}

TEST(GdiImage, GifBeyondThePixelBudgetKeepsTheFramesThatFit) {
  // A 4100 x 4100 screen: one frame is within the budget, two are not.
  std::string g = gif_with_frame_outside();
  g[6] = static_cast<char>(4100 & 0xFF);
  g[7] = static_cast<char>(4100 >> 8);
  g[8] = g[6];
  g[9] = g[7];
  const std::string frame = g.substr(6 + 7 + 12, g.size() - 1 - (6 + 7 + 12));
  g.insert(g.size() - 1, frame);
  vexo::Image image;
  std::string error;
  ASSERT_TRUE(decode(g, &image, &error)) << error;
  EXPECT_EQ(image.frames.size(), 1u);
  EXPECT_LE(image.frames.size() * image.width * image.height, vexo::kImagePixelBudget);
}

TEST(GdiImage, ScalingAveragesWhenShrinkingAndKeepsFlatAreasFlat) {
  std::vector<uint8_t> px(4 * 4 * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = &px[(y * 4 + x) * 4];
      p[0] = x < 2 ? 255 : 0;
      p[1] = 0;
      p[2] = 100;
      p[3] = 255;
    }
  }
  std::vector<uint8_t> out;
  ASSERT_TRUE(vexo::scale_image(px.data(), 4, 4, 2, 2, &out));
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[4], 0);
  ASSERT_TRUE(vexo::scale_image(px.data(), 4, 4, 1, 1, &out));
  EXPECT_EQ(out[0], 128) << "the average of 255 and 0";
  EXPECT_EQ(out[2], 100);
  ASSERT_TRUE(vexo::scale_image(px.data(), 4, 4, 9, 7, &out));
  EXPECT_EQ(out.size(), 9u * 7 * 4);
  for (size_t i = 0; i < out.size(); i += 4) EXPECT_EQ(out[i + 2], 100);
  EXPECT_FALSE(vexo::scale_image(px.data(), 4, 4, 0, 7, &out));
}

TEST(GdiImage, SavedBmpAndPngReadBackEqualInPil) {
  vexo::testing::TempDir dir;
  Surface s(13, 5);  // 13 * 3 = 39 bytes a row: BMP rows are padded to 40
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 13; ++x) s.set(x, y, (x == 12 ? 0x80000000u : 0xFF000000u) | (x * 19 << 16) | (y * 50 << 8) | (x * y));
  }
  ASSERT_TRUE(vexo::save_bitmap(s.bitmap(), *vexo::utf8_to_u16(dir.file("chart.bmp"))));
  ASSERT_TRUE(vexo::save_bitmap(s.bitmap(), *vexo::utf8_to_u16(dir.file("chart.png")), true));
  EXPECT_FALSE(vexo::save_bitmap(s.bitmap(), *vexo::utf8_to_u16(dir.file("chart.jpg"))));
  vexo::testing::write_file(dir.file("pixels"), s.bytes());
  vexo::testing::RunResult r = vexo::testing::run_python(
      "import sys\nimport numpy as np\nfrom PIL import Image\n"
      "d = sys.argv[1]\n"
      "raw = np.fromfile(d + '/pixels', dtype=np.uint8).reshape(5, 13, 4).astype(np.int64)\n"
      "bmp = Image.open(d + '/chart.bmp'); assert bmp.mode == 'RGB', bmp.mode\n"
      "assert (np.asarray(bmp).astype(np.int64) == raw[..., [2, 1, 0]]).all()\n"
      "png = np.asarray(Image.open(d + '/chart.png').convert('RGBA')).astype(np.int64)\n"
      "a = raw[..., 3:4]\n"
      "straight = np.where(a > 0, np.minimum(255, (raw[..., [2, 1, 0]] * 255 + a // 2) // np.maximum(a, 1)), 0)\n"
      "assert (png[..., 3:4] == a).all()\n"
      "assert np.abs(png[..., :3] - straight).max() <= 1\n"
      "print('ok')\n",
      {dir.path()});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "ok\n");
}

}  // namespace
