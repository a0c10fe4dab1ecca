// The library's start: its home folder, the font table with [sysfont], the shared cursors and
// the images vexoui_InitInstance builds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "platform/config/profile.h"
#include "platform/files/files.h"
#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

using wb_test::u16;
using wb_test::utf8;

// GetObjectW returns the number of bytes it filled in, so a null handle or one that is not a font
// fails the size check. The marker text then shows up in the failed comparison instead of an empty
// name.
std::u16string face_of(HFONT font) {
  LOGFONTW lf{};
  if (GetObjectW(font, sizeof lf, &lf) != sizeof lf) return u"<no font>";
  return lf.lfFaceName;
}

// The result is not checked here. A failed read leaves the structure zeroed, and the height,
// weight and charset comparisons then fail because they expect nonzero values.
LOGFONTW logfont_of(HFONT font) {
  LOGFONTW lf{};
  GetObjectW(font, sizeof lf, &lf);
  return lf;
}

// Sets __iniSysConfig__ for the scope and rebuilds the default table afterwards.
class SysConfig {
 public:
  explicit SysConfig(const std::string& path) {
    const std::u16string wide = u16(path);
    // The copy holds at most MAX_PATH - 1 characters plus the terminator. Setting the path does
    // not touch the font table; the test must call vexoui_InitInstance or vexoBuildFontTable to
    // have it read.
    lstrcpynW(__iniSysConfig__, wide.c_str(), MAX_PATH);
  }
  ~SysConfig() {
    // The path is global to the process, so it is cleared before the rebuild. In the other order
    // the table would be built from the test's own file again and leak its faces into later tests.
    __iniSysConfig__[0] = 0;
    vexoui_ExitInstance();
    vexoBuildFontTable();
  }
  // A copy would run the destructor twice and clear the path while the other guard is still in
  // scope.
  SysConfig(const SysConfig&) = delete;
  SysConfig& operator=(const SysConfig&) = delete;
};

TEST(LibraryStart, HomeFolderIsTheLibrarysOwnAndCurrent) {
  const std::string bin = vexo::testing::bin_dir();
  char real[4096];
  // Links in the build path are resolved first, as both folders are compared as text. The home
  // folder ends in a slash and the current directory does not.
  ASSERT_NE(realpath(bin.c_str(), real), nullptr);
  EXPECT_EQ(utf8(__main_home__), std::string(real) + "/");
  WCHAR cwd[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
  EXPECT_EQ(utf8(cwd), std::string(real));
  EXPECT_NE(vexoWindowBaseInstance(), nullptr);
}

TEST(LibraryStart, ACopyLoadedElsewhereTakesThatFolder) {
  vexo::testing::TempDir dir;
  // The space and the Chinese characters in the name check that the path survives both the loading
  // and the text conversion.
  const std::string folder = dir.file("app 程序");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string bin = vexo::testing::bin_dir();
  const std::string copy = folder + "/libvexowindowbase.so";
  vexo::testing::write_file(copy, vexo::testing::read_file(bin + "/libvexowindowbase.so"));
  char real[4096];
  ASSERT_NE(realpath(folder.c_str(), real), nullptr);
  // The copy finds the libraries it links in the build's folder.
  const vexo::testing::RunResult r =
      vexo::testing::run({"/usr/bin/env", "LD_LIBRARY_PATH=" + bin, bin + "/vexowindowbase_load_peer", copy});
  // The copy is loaded in a process of its own, so this process keeps its current directory. The
  // output is attached to explain a failed load.
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, std::string(real) + "/\n" + std::string(real) + "\n");
}

TEST(LibraryStart, FontTableTakesSysfontOnceThePathIsSet) {
  // Loaded before any configuration path: all nineteen faces are the default.
  std::vector<HFONT> all = {SharedFonts.menuFont};
  // One menu font, nine normal and nine medium fonts make the nineteen handles.
  all.insert(all.end(), SharedFonts.normal, SharedFonts.normal + 9);
  all.insert(all.end(), SharedFonts.medium, SharedFonts.medium + 9);
  for (HFONT f : all) EXPECT_EQ(face_of(f), u"微软雅黑");
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(logfont_of(SharedFonts.normal[i]).lfHeight, kSharedFontSizes[i]);
    EXPECT_EQ(logfont_of(SharedFonts.normal[i]).lfWeight, FW_NORMAL);
    EXPECT_EQ(logfont_of(SharedFonts.medium[i]).lfWeight, FW_MEDIUM);
    EXPECT_EQ(logfont_of(SharedFonts.medium[i]).lfCharSet, DEFAULT_CHARSET);
  }
  // Size 20 is index 2 of both arrays. A size that is not in the table gives null, not the nearest
  // font.
  EXPECT_EQ(SharedFonts.font(20), SharedFonts.normal[2]);
  EXPECT_EQ(SharedFonts.font(20, true), SharedFonts.medium[2]);
  EXPECT_EQ(SharedFonts.font(19), nullptr);

  // The terminal sets the path after the library has loaded; vexoui_InitInstance applies it.
  vexo::testing::TempDir dir;
  const std::string conf = dir.file("vexotrader.conf");
  ASSERT_TRUE(WritePrivateProfileStringW(u"sysfont", u"font20b", u"宋体", u16(conf).c_str()));
  // Declared after dir, so it is destroyed first and the path is cleared while the folder object
  // still exists.
  SysConfig config(conf);
  vexoui_InitInstance();
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(face_of(SharedFonts.normal[i]), u"微软雅黑") << kSharedFontSizes[i];
    // The key font20b is size 20 with the suffix b, so it reaches medium[2] alone; normal[2] keeps
    // the default face.
    EXPECT_EQ(face_of(SharedFonts.medium[i]), i == 2 ? u"宋体" : u"微软雅黑") << kSharedFontSizes[i];
  }
  EXPECT_EQ(face_of(SharedFonts.menuFont), u"微软雅黑");

  // The menu follows key font18; a face longer than 31 characters is cut.
  ASSERT_TRUE(WritePrivateProfileStringW(u"sysfont", u"font18", u"WenQuanYi Micro Hei Mono Extra Long Name",
                                         u16(conf).c_str()));
  vexoBuildFontTable();
  // LOGFONTW has room for 32 characters with the terminator. The 31 that remain end in the space
  // after "Extra".
  EXPECT_EQ(face_of(SharedFonts.menuFont), u"WenQuanYi Micro Hei Mono Extra ");
  EXPECT_EQ(face_of(SharedFonts.normal[1]), face_of(SharedFonts.menuFont));
  EXPECT_EQ(logfont_of(SharedFonts.menuFont).lfHeight, 18);
}

TEST(LibraryStart, CursorsAreTheSystemOnes) {
  // Loading a system cursor with a null instance returns the same shared handle each time, so
  // comparing handles is enough.
  EXPECT_EQ(SharedCursors.arrow, LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(SharedCursors.hand, LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(SharedCursors.sizeWE, LoadCursorW(nullptr, IDC_SIZEWE));
  EXPECT_EQ(SharedCursors.sizeNS, LoadCursorW(nullptr, IDC_SIZENS));
}

// Sizes and the distinct colours of a bitmap.
struct BitmapFacts {
  int width = 0;
  int height = 0;
  std::set<uint32_t> colours;
};

BitmapFacts facts(HBITMAP bitmap) {
  BitmapFacts f;
  // pixels_of also fills in the width and height. The set drops repeats: the 16 x 23 hot image has
  // 368 pixels but two colours.
  for (uint32_t p : wb_test::pixels_of(bitmap, &f.width, &f.height)) f.colours.insert(p);
  return f;
}

SIZE icon_size(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return SIZE{0, 0};
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  // GetIconInfo creates both bitmaps for the caller, who has to delete them, or each call would
  // leak two GDI objects.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return SIZE{bm.bmWidth, bm.bmHeight};
}

TEST(LibraryStart, InitInstanceBuildsTheMenuListAndChartImages) {
  SysConfig config("");
  // Starts from a value other than the expected one, so the check below proves that
  // vexoui_InitInstance assigns the colour.
  uwpEnv.menuBkColor = 0xD5D5D5;
  vexoui_InitInstance();
  EXPECT_EQ(uwpEnv.menuBkColor, 0xE0E0E0u);
  EXPECT_EQ(uwpEnv.menuColor2, 0xE0E0E0u);
  using wb_test::rgb_of;
  // White is the same number in either byte order, so it needs no rgb_of.
  const uint32_t white = 0xFFFFFF;
  struct Case {
    const char* name;
    HBITMAP bitmap;
    int width, height;
    std::set<uint32_t> colours;
  };
  // The table copies the handles, so it has to be built after vexoui_InitInstance. The colour sets
  // must match exactly: one stray colour fails as surely as a missing one.
  const Case cases[] = {
      {"hot", SharedImages.menuHotBitmap, 16, 23, {white, rgb_of(0x9FB5DE)}},
      {"separator", SharedImages.menuSeparatorBitmap, 8, 2, {rgb_of(0xB7BECB)}},
      {"arrow", SharedImages.menuArrowBitmaps[0], 5, 9, {white, rgb_of(0x181818), rgb_of(0xF0F0F0)}},
      {"hot arrow", SharedImages.menuArrowBitmaps[1], 5, 9, {white, rgb_of(0x404040), rgb_of(0x9FB5DD)}},
  };
  for (const Case& c : cases) {
    const BitmapFacts f = facts(c.bitmap);
    EXPECT_EQ(f.width, c.width) << c.name;
    EXPECT_EQ(f.height, c.height) << c.name;
    EXPECT_EQ(f.colours, c.colours) << c.name;
  }
  struct Sized {
    HGDIOBJ bitmap;
    int width, height;
  };
  for (const Sized& s : {Sized{SharedImages.listHeaderBitmaps[0], 9, 12}, Sized{SharedImages.listHeaderBitmaps[1], 9, 12},
                         Sized{SharedImages.listHeaderBitmaps[2], 2, 19}}) {
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(s.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, s.width);
    EXPECT_EQ(bm.bmHeight, s.height);
  }
  for (HICON icon : SharedImages.listIcons) EXPECT_EQ(icon_size(icon).cx, 8);
  for (HICON icon : SharedImages.chartIcons) {
    EXPECT_EQ(icon_size(icon).cx, 23);
    EXPECT_EQ(icon_size(icon).cy, 23);
  }
  LOGPEN pen{};
  ASSERT_EQ(GetObjectW(SharedImages.menuBorderPen, sizeof pen, &pen), static_cast<int>(sizeof pen));
  EXPECT_EQ(pen.lopnColor, 0x8A8A8Au);

  // The handles are saved first because vexoui_ExitInstance sets the fields to null, after which
  // there would be nothing left to test for deletion.
  const HGDIOBJ made[] = {SharedImages.menuHotBitmap, SharedImages.menuSeparatorBitmap, SharedImages.menuArrowBitmaps[0],
                          SharedImages.menuArrowBitmaps[1], SharedImages.menuBorderPen, SharedImages.listHeaderBitmaps[2]};
  // The guard's destructor calls this again at the end of the scope, so a second call in a row has
  // to be harmless.
  vexoui_ExitInstance();
  // GetObjectType returns 0 for a handle that no longer names a GDI object.
  for (HGDIOBJ object : made) EXPECT_EQ(GetObjectType(object), 0u);
  EXPECT_EQ(SharedImages.menuHotBitmap, nullptr);
  EXPECT_EQ(SharedImages.chartIcons[0], nullptr);
}

}  // namespace
