// Icons, cursors and resources: CUR and ICO files written by Python (struct, PIL), entry choice,
// hot spots and masks, DrawIconEx, the system cursors, numbered resources beside the program,
// bitmaps that keep their depth.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/kernel.h"
#include "platform/gdi/tests/gdi_test_util.h"
#include "platform/testing/test_text.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using gdi_test::px;
using gdi_test::Surface;

using vexo::testing::u16;

void python_ok(const std::string& script, const std::string& arg) {
  vexo::testing::RunResult r = vexo::testing::run_python(script, {arg});
  ASSERT_EQ(r.exit_code, 0) << r.out;
}

// A cursor file with two entries (16 x 16 and 32 x 32), 32-bit DIBs with AND masks. The 32 x 32
// picture is opaque red in its left half (alpha 255) and clear in its right half; hot spot (5, 7).
const char* kCursorScript = R"PY(
import struct, sys
def entry(w, h, color):
    header = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b''
    for y in range(h):  # bottom-up
        for x in range(w):
            rows += bytes(color) + bytes([255]) if x < w // 2 else bytes([0, 0, 0, 0])
    stride = ((w + 31) // 32) * 4
    mask = b''
    for y in range(h):
        bits = 0
        for x in range(w):
            if x >= w // 2:
                bits |= 1 << (stride * 8 - 1 - x)
        mask += bits.to_bytes(stride, 'big')
    return header + rows + mask
small = entry(16, 16, (0, 255, 0))
big = entry(32, 32, (0, 0, 255))
out = struct.pack('<HHH', 0, 2, 2)
offset = 6 + 2 * 16
out += struct.pack('<BBBBHHII', 16, 16, 0, 0, 2, 3, len(small), offset)
out += struct.pack('<BBBBHHII', 32, 32, 0, 0, 5, 7, len(big), offset + len(small))
open(sys.argv[1], 'wb').write(out + small + big)
)PY";

TEST(GdiIcon, CursorFileGivesTheDefaultSizeEntryWithItsHotSpotAndMask) {
  vexo::testing::TempDir dir;
  python_ok(kCursorScript, dir.file("test.cur"));
  HCURSOR cursor = static_cast<HCURSOR>(
      LoadImageW(nullptr, u16(dir.file("test.cur")).c_str(), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_LOADFROMFILE));
  ASSERT_NE(cursor, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 5u);
  EXPECT_EQ(info.yHotspot, 7u);
  DIBSECTION color{}, mask{};
  GetObjectW(info.hbmColor, sizeof color, &color);
  GetObjectW(info.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(color.dsBm.bmWidth, 32);
  EXPECT_EQ(color.dsBm.bmBitsPixel, 32);
  EXPECT_EQ(mask.dsBm.bmBitsPixel, 1);
  const auto* c = static_cast<const uint32_t*>(color.dsBm.bmBits);
  EXPECT_EQ(c[3 * 32 + 2], 0xFFFF0000u) << "opaque red";
  EXPECT_EQ(c[3 * 32 + 20], 0u);
  const auto* m = static_cast<const uint8_t*>(mask.dsBm.bmBits);
  EXPECT_EQ(m[0], 0x00) << "left half opaque";
  EXPECT_EQ(m[2], 0xFF) << "right half transparent";
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  // Asked for 16 x 16 it takes the small entry (green) and scales the hot spot of that entry.
  HCURSOR small = static_cast<HCURSOR>(
      LoadImageW(nullptr, u16(dir.file("test.cur")).c_str(), IMAGE_CURSOR, 16, 16, LR_LOADFROMFILE));
  ASSERT_NE(small, nullptr);
  GetIconInfo(small, &info);
  EXPECT_EQ(info.xHotspot, 2u);
  GetObjectW(info.hbmColor, sizeof color, &color);
  EXPECT_EQ(color.dsBm.bmWidth, 16);
  EXPECT_EQ(static_cast<const uint32_t*>(color.dsBm.bmBits)[0], 0xFF00FF00u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_TRUE(DestroyCursor(small));
  EXPECT_FALSE(DestroyCursor(small));
  EXPECT_TRUE(DestroyCursor(cursor));
}

TEST(GdiIcon, DrawIconExBlendsThePictureOrDrawsTheMask) {
  vexo::testing::TempDir dir;
  python_ok(
      "from PIL import Image\nimport sys\n"
      "im = Image.new('RGBA', (48, 48), (0, 0, 0, 0))\n"
      "for y in range(48):\n"
      "    for x in range(48):\n"
      "        if x < 24: im.putpixel((x, y), (0, 0, 255, 255))\n"
      "        elif y < 24: im.putpixel((x, y), (255, 255, 255, 128))\n"
      "im.save(sys.argv[1], sizes=[(16, 16), (32, 32), (48, 48)])\n",
      dir.file("app.ico"));
  HICON icon = static_cast<HICON>(LoadImageW(nullptr, u16(dir.file("app.ico")).c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  GetIconInfo(icon, &info);
  EXPECT_TRUE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 16u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  Surface s(40, 40, 0xFF000000u | px(RGB(0, 200, 0)));
  ASSERT_TRUE(DrawIconEx(s.dc(), 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(s.at(5, 10), 0xFF0000FFu) << "opaque blue";
  EXPECT_EQ(s.at(30, 30), 0xFF000000u | px(RGB(0, 200, 0))) << "clear pixels leave the background";
  const uint32_t half = s.at(30, 10);
  EXPECT_NEAR(static_cast<int>((half >> 8) & 0xFF), 128 + 100, 3) << "half-transparent white over green";
  EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 3);

  Surface mask(32, 32, 0x12345678u);
  ASSERT_TRUE(DrawIconEx(mask.dc(), 0, 0, icon, 32, 32, 0, nullptr, DI_MASK));
  EXPECT_EQ(mask.at(3, 20), px(RGB(0, 0, 0))) << "opaque: 0 bits in the text colour";
  EXPECT_EQ(mask.at(28, 28), px(RGB(255, 255, 255))) << "clear: 1 bits in the background colour";
  EXPECT_EQ(mask.count(0x12345678u), 0);
  EXPECT_FALSE(DrawIconEx(mask.dc(), 0, 0, icon, 32, 32, 0, nullptr, 0));
  DestroyIcon(icon);
}

TEST(GdiIcon, SystemCursorsAreSharedPicturesWithTheirIds) {
  const struct {
    LPCWSTR id;
    DWORD hot_x;
  } cases[] = {{IDC_ARROW, 0}, {IDC_HAND, 6}, {IDC_SIZEWE, 11}, {IDC_SIZENS, 11}, {IDC_SIZENWSE, 11},
               {IDC_SIZENESW, 11}, {IDC_IBEAM, 4}};
  for (const auto& c : cases) {
    HCURSOR h = LoadCursorW(nullptr, c.id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, c.id), h) << "shared";
    EXPECT_TRUE(DestroyCursor(h));
    EXPECT_EQ(LoadCursorW(nullptr, c.id), h) << "a shared cursor is not destroyed";
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(h, &info));
    EXPECT_EQ(info.xHotspot, c.hot_x);
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    int opaque = 0;
    for (int i = 0; i < 32 * 32; ++i) opaque += (static_cast<const uint32_t*>(bm.bmBits)[i] >> 24) == 255;
    EXPECT_GT(opaque, 30) << "a visible shape";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);
}

// Numbered resources live in res/<program> beside the program; the test puts its own there.
TEST(GdiIcon, NumberedResourcesComeFromTheProgramsResourceFolder) {
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string exe(self);
  const std::string folder = exe.substr(0, exe.rfind('/')) + "/res/" + exe.substr(exe.rfind('/') + 1);
  const std::optional<std::u16string> path = vexo::resource_path(nullptr, MAKEINTRESOURCEW(15012), u".bmp");
  ASSERT_TRUE(path);
  EXPECT_EQ(*vexo::u16_to_utf8(*path), folder + "/15012.bmp");
  EXPECT_FALSE(vexo::resource_path(nullptr, u"../escape", u".bmp")) << "names must be plain file names";
  EXPECT_TRUE(vexo::resource_path(nullptr, u"menu", u".ico"));

  ::mkdir((exe.substr(0, exe.rfind('/')) + "/res").c_str(), 0755);
  ::mkdir(folder.c_str(), 0755);
  python_ok(
      "from PIL import Image\nimport sys\n"
      "im = Image.new('RGB', (5, 3), (10, 20, 30))\n"
      "im.putpixel((0, 0), (250, 0, 250))\n"
      "im.save(sys.argv[1])\n",
      folder + "/15012.bmp");
  HBITMAP bmp = static_cast<HBITMAP>(LoadImageW(nullptr, MAKEINTRESOURCEW(15012), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ::unlink((folder + "/15012.bmp").c_str());
  ASSERT_NE(bmp, nullptr);
  DIBSECTION ds{};
  GetObjectW(bmp, sizeof ds, &ds);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 24) << "a 24-bit BMP stays 24-bit";
  EXPECT_GT(ds.dsBmih.biHeight, 0) << "rows bottom-up as stored";
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bmp);
  Surface s(5, 3, 0xFFFFFFFFu);
  BitBlt(s.dc(), 0, 0, 5, 3, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(s.at(0, 0), px(RGB(250, 0, 250)));
  EXPECT_EQ(s.at(4, 2), px(RGB(10, 20, 30))) << "alpha 0, as a 24-bit copy on Windows gives";
  DeleteDC(dc);
  DeleteObject(bmp);
  EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(15012), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(GdiIcon, BadPictureFilesFailCleanly) {
  vexo::testing::TempDir dir;
  vexo::testing::write_file(dir.file("bad.cur"), std::string("\0\0\2\0\1\0garbage", 12));
  vexo::testing::write_file(dir.file("text.bmp"), "BM but not a bitmap at all");
  EXPECT_EQ(LoadImageW(nullptr, u16(dir.file("bad.cur")).c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(LoadImageW(nullptr, u16(dir.file("text.bmp")).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageW(nullptr, u16(dir.file("none.ico")).c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(7), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
}

// A cursor from memory goes through an exclusive temporary file that the loader deletes.
TEST(GdiIcon, CursorFromMemoryThroughATemporaryFile) {
  vexo::testing::TempDir dir;
  python_ok(kCursorScript, dir.file("src.cur"));
  const std::string bytes = vexo::testing::read_file(dir.file("src.cur"));
  WCHAR temp[MAX_PATH];
  ASSERT_NE(GetTempFileNameW(u16(dir.path()).c_str(), u"CUR", 0, temp), 0u);
  HANDLE f = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(f);
  HCURSOR cursor = static_cast<HCURSOR>(LoadImageW(nullptr, temp, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_LOADFROMFILE));
  EXPECT_TRUE(DeleteFileW(temp));
  ASSERT_NE(cursor, nullptr);
  ICONINFO info{};
  GetIconInfo(cursor, &info);
  EXPECT_EQ(info.yHotspot, 7u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyCursor(cursor);
}

}  // namespace
