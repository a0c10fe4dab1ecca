// Special folders from HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and the user-dirs file.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/shell/known_folders.h"
#include "platform/shell/tests/shell_test_util.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using shell_test::ScopedEnv;
using vexo::testing::TempDir;
using vexo::testing::write_file;

std::string folder(int csidl, bool create = false) {
  WCHAR path[MAX_PATH];
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, create)) return "<failed>";
  return vexo::u16_to_utf8(path).value();
}

TEST(SpecialFolders, FollowHomeXdgAndUserDirs) {
  TempDir config;
  struct Case {
    const char* what;
    const char* home;
    const char* data_home;
    bool config_here;        // XDG_CONFIG_HOME points at the test's folder holding user-dirs.dirs
    const char* user_dirs;   // its content; null: no file
    std::string appdata, desktop, programs, fonts;
  };
  passwd* me = getpwuid(getuid());
  const std::string db_home = me && me->pw_dir ? me->pw_dir : "/";
  const Case cases[] = {
      {"home only", "/h", nullptr, false, nullptr, "/h/.local/share", "/h/Desktop", "/h/.local/share/applications",
       "/h/.local/share/fonts"},
      {"data home", "/h", "/d", false, nullptr, "/d", "/h/Desktop", "/d/applications", "/d/fonts"},
      {"relative data home ignored", "/h", "rel/d", false, nullptr, "/h/.local/share", "/h/Desktop",
       "/h/.local/share/applications", "/h/.local/share/fonts"},
      {"no HOME: the password database", nullptr, nullptr, false, nullptr, db_home + "/.local/share",
       db_home + "/Desktop", db_home + "/.local/share/applications", db_home + "/.local/share/fonts"},
      {"desktop under home", "/h", nullptr, true, "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n", "/h/.local/share", "/h/桌面",
       "/h/.local/share/applications", "/h/.local/share/fonts"},
      {"absolute desktop", "/h", nullptr, true, "XDG_DESKTOP_DIR=\"/srv/desk/\"\n", "/h/.local/share", "/srv/desk",
       "/h/.local/share/applications", "/h/.local/share/fonts"},
      {"relative desktop ignored", "/h", nullptr, true, "XDG_DESKTOP_DIR=\"desk\"\n", "/h/.local/share", "/h/Desktop",
       "/h/.local/share/applications", "/h/.local/share/fonts"},
      {"home itself", "/h", nullptr, true, "XDG_DESKTOP_DIR=\"$HOME\"\n", "/h/.local/share", "/h",
       "/h/.local/share/applications", "/h/.local/share/fonts"},
      {"comments, other keys, the last line counts, escapes", "/h", nullptr, true,
       "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n  XDG_DESKTOP_DIR=\"$HOME/old\"\n"
       "XDG_DESKTOP_DIR=\"$HOME/My \\\"D\\\" \\$x\"\r\n",
       "/h/.local/share", "/h/My \"D\" $x", "/h/.local/share/applications", "/h/.local/share/fonts"},
      {"unquoted value ignored", "/h", nullptr, true, "XDG_DESKTOP_DIR=$HOME/bare\n", "/h/.local/share",
       "/h/Desktop", "/h/.local/share/applications", "/h/.local/share/fonts"},
  };
  for (const Case& c : cases) {
    if (c.user_dirs) {
      write_file(config.file("user-dirs.dirs"), c.user_dirs);
    } else {
      unlink(config.file("user-dirs.dirs").c_str());
    }
    ScopedEnv home("HOME", c.home);
    ScopedEnv data("XDG_DATA_HOME", c.data_home);
    ScopedEnv conf("XDG_CONFIG_HOME", c.config_here ? config.path().c_str() : nullptr);
    EXPECT_EQ(folder(CSIDL_APPDATA), c.appdata) << c.what;
    EXPECT_EQ(folder(CSIDL_DESKTOPDIRECTORY), c.desktop) << c.what;
    EXPECT_EQ(folder(CSIDL_PROGRAMS), c.programs) << c.what;
    EXPECT_EQ(vexo::u16_to_utf8(vexo::font_folder()).value(), c.fonts) << c.what;
  }
}

TEST(SpecialFolders, CreateMakesTheFolderAndLongPathsFail) {
  TempDir home;
  ScopedEnv h("HOME", home.path());
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv conf("XDG_CONFIG_HOME", nullptr);
  const std::string programs = home.path() + "/.local/share/applications";
  struct stat st;
  EXPECT_EQ(folder(CSIDL_PROGRAMS), programs);
  EXPECT_NE(stat(programs.c_str(), &st), 0);  // asked without create: not made
  EXPECT_EQ(folder(CSIDL_PROGRAMS, true), programs);
  ASSERT_EQ(stat(programs.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  WCHAR path[MAX_PATH];
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, 0x0005, FALSE));  // a folder we do not have
  ScopedEnv deep("HOME", "/" + std::string(MAX_PATH, 'x'));
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
