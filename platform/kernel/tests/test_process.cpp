#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/test_text.h"
#include "platform/window/messagebox.h"
#include "platform/kernel/process.h"
#include "platform/testing/waits.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::testing::TempDir;

using vexo::testing::u16;

// A copy of /bin/sleep named like the download program is found by its full name, which is
// longer than the 15 characters the kernel keeps as a process's short name.
TEST(Process, FindsAndEndsARenamedCopyByItsFullName) {
  // The data engine's tests run the real download program under that name; they and this test
  // take turns through one lock file, so neither sees the other's process.
  const int lock = open((vexo::testing::bin_dir() + "/vexoDataDownload.test-lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  TempDir dir;
  std::string exe = dir.file("vexoDataDownload");
  std::filesystem::copy_file("/bin/sleep", exe);
  pid_t pid = vexo::start_process(u16(exe), {u"30"});
  ASSERT_GT(pid, 0);
  // Until the child has replaced its image.
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    for (const auto& p : vexo::find_processes_by_name(u"VEXODATADOWNLOAD")) {
      if (p.pid == pid) return true;
    }
    return false;
  }));
  EXPECT_TRUE(vexo::find_processes_by_name(u"vexoDataDownloa").empty());
  EXPECT_TRUE(vexo::find_processes_by_name(u16(exe)).empty());  // a folder in the name matches nothing
  EXPECT_TRUE(vexo::terminate_process(pid));
  // A download program another test started may still be running until it idles out.
  for (const auto& p : vexo::find_processes_by_name(u"vexoDataDownload")) EXPECT_NE(p.pid, pid);
  close(lock);
}

TEST(Process, StartsOnlyAbsolutePathsAndPassesArgumentsVerbatim) {
  EXPECT_EQ(vexo::start_process(u"sh", {u"-c", u"true"}), 0);
  EXPECT_EQ(vexo::start_process(u"/nonexistent/program", {}), 0);
  TempDir dir;
  std::string out = dir.file("argv.txt");
  // The arguments reach the program as they are: quotes and blanks add no arguments.
  pid_t pid = vexo::start_process(u"/bin/sh", {u"-c", u"printf '%s|' \"$@\" > \"$0\"", u16(out),
                                               u"\"user\" x", u"$(id)", u"普通"});
  ASSERT_GT(pid, 0);
  int code = -1;
  ASSERT_TRUE(vexo::wait_process(pid, vexo::testing::kPatienceMs, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(vexo::testing::read_file(out), "\"user\" x|$(id)|普通|");
}

TEST(Process, WaitTimesOutAndRefusesOtherUsersProcesses) {
  pid_t pid = vexo::start_process(u"/bin/sleep", {u"30"});
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(vexo::wait_process(pid, 50));
  EXPECT_TRUE(vexo::terminate_process(pid));
  EXPECT_FALSE(vexo::wait_process(pid, 50));  // already reaped
  if (getuid() != 0) {
    EXPECT_FALSE(vexo::terminate_process(1));
  }
  EXPECT_FALSE(vexo::terminate_process(-1));
}

TEST(MessageBox, HookAnswersElseTheDefaultButton) {
  std::u16string seen;
  vexo::set_message_box_hook([&](HWND, const std::u16string& text, const std::u16string& caption, UINT) {
    seen = caption + u":" + text;
    return IDNO;
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"合约不存在", u"系统提示", MB_YESNO), IDNO);
  EXPECT_EQ(seen, u"系统提示:合约不存在");
  vexo::set_message_box_hook(nullptr);
  struct Case {
    UINT type;
    int answer;
  } cases[] = {{MB_OK, IDOK}, {MB_YESNO, IDYES}, {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_OKCANCEL | MB_DEFBUTTON3, IDOK}, {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
               {MB_RETRYCANCEL | MB_ICONWARNING, IDRETRY}};
  for (const auto& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer) << c.type;
}

}  // namespace
