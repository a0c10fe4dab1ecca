// vexoForceKillProcess: ends a renamed copy of /bin/sleep of this user by its name, in any case
// spelling, and nothing else.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "data/datacache/process_utils.h"
#include "platform/kernel/process.h"
#include "platform/testing/test_text.h"
#include "platform/testing/waits.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::testing::TempDir;

using vexo::testing::u16;

bool alive(pid_t pid) { return kill(pid, 0) == 0; }

// Copies /bin/sleep to `path` and makes it executable.
void copy_sleep(const std::string& path) {
  vexo::testing::write_file(path, vexo::testing::read_file("/bin/sleep"));
  ASSERT_EQ(chmod(path.c_str(), 0700), 0);
}

TEST(ProcessUtils, ForceKillEndsOnlyTheNamedProcess) {
  TempDir dir;
  const std::string target = dir.file("vexoSleepTarget");
  const std::string bystander = dir.file("vexoSleepBystander");
  copy_sleep(target);
  copy_sleep(bystander);
  const pid_t victim = vexo::start_process(u16(target), {u"30"});
  const pid_t other = vexo::start_process(u16(bystander), {u"30"});
  const pid_t plain = vexo::start_process(u"/bin/sleep", {u"30"});
  ASSERT_GT(victim, 0);
  ASSERT_GT(other, 0);
  ASSERT_GT(plain, 0);
  // The new processes show their executable once exec has run.
  ASSERT_TRUE(vexo::testing::wait_until([] { return !vexo::find_processes_by_name(u"vexoSleepTarget").empty(); }));
  ASSERT_EQ(vexo::find_processes_by_name(u"vexoSleepTarget").size(), 1u);

  vexoForceKillProcess(u"vexosleepmissing");
  EXPECT_TRUE(alive(victim));

  char16_t name[] = u"VEXOSLEEPTARGET";
  vexoForceKillProcess(name);
  EXPECT_EQ(std::u16string(name), u"VEXOSLEEPTARGET");  // the caller's text is untouched
  EXPECT_TRUE(vexo::testing::wait_until([&] { return !alive(victim); }));
  EXPECT_TRUE(vexo::find_processes_by_name(u"vexoSleepTarget").empty());
  EXPECT_TRUE(alive(other));
  EXPECT_TRUE(alive(plain));

  vexoForceKillProcess(nullptr);
  vexoForceKillProcess(u"");
  EXPECT_TRUE(alive(other));

  vexo::terminate_process(other);
  vexo::terminate_process(plain);
}

}  // namespace
