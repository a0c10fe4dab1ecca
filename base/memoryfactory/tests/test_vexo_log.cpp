// The daily log, read back by an independent Python reader (tests/check_daily_log.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "platform/kernel/clock.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

namespace fs = std::filesystem;
using vexo::testing::TempDir;

std::u16string Wide(const std::string& utf8) { return *vexo::utf8_to_u16(utf8); }

// Runs the Python reader on a log file; returns its complaint, or "" when the file is right.
std::string Check(const std::vector<std::string>& args) {
  const std::string here = vexo::testing::source_dir() + "/base/memoryfactory/tests";
  std::vector<std::string> argv = {vexo::testing::python(), here + "/check_daily_log.py"};
  argv.insert(argv.end(), args.begin(), args.end());
  vexo::testing::RunResult r = vexo::testing::run(argv);
  return r.exit_code == 0 ? "" : "reader failed (exit " + std::to_string(r.exit_code) + ")";
}

// Logs on a virtual clock standing at a chosen local time (TZ=Asia/Shanghai in the tests).
class DailyLog : public ::testing::Test {
 protected:
  void SetUp() override { vexo::set_clock(&clock_); }
  void TearDown() override { vexo::set_clock(nullptr); }

  void SetLocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
    SYSTEMTIME t{year, month, 0, day, hour, minute, second, ms};
    ASSERT_TRUE(clock_.set_local_time(t));
  }

  vexo::VirtualClock clock_;
  TempDir dir_;
};

TEST_F(DailyLog, TheDayRollsOverAtMidnightIntoTheNextFile) {
  SetLocalTime(2024, 1, 2, 23, 59, 59, 500);
  set_logdir(Wide(dir_.path()).c_str(), nullptr);
  write_log(u"before midnight");
  clock_.advance(499);
  write_log(u"last of the day %d, %s", 1, u"系统提示");
  clock_.advance(1);
  write_log(u"first of the day");
  clock_.advance(61001);
  write_log(u"");
  write_log(u"%s", u"100% sure: %s %n %d");  // outside text passes through "%s" untouched

  const std::string log = dir_.path() + "/log/";
  EXPECT_EQ(Check({log + "20240102.txt", "23:59:59.500 before midnight", "23:59:59.999 last of the day 1, 系统提示"}),
            "");
  EXPECT_EQ(Check({log + "20240103.txt", "00:00:00.000 first of the day", "00:01:01.001 ",
                   "00:01:01.001 100% sure: %s %n %d"}),
            "");
}

TEST_F(DailyLog, SetLogdirMakesTheSubFolderAndItsLogFolder) {
  SetLocalTime(2024, 3, 4, 9, 30, 0, 0);
  set_logdir(Wide(dir_.path()).c_str(), u"sub");
  EXPECT_TRUE(fs::is_directory(dir_.path() + "/sub/log"));
  write_log(u"in sub");
  EXPECT_EQ(Check({dir_.path() + "/sub/log/20240304.txt", "09:30:00.000 in sub"}), "");

  set_logdir(Wide(dir_.path()).c_str(), u"");
  EXPECT_TRUE(fs::is_directory(dir_.path() + "/log"));
  write_log(u"in base");
  EXPECT_EQ(Check({dir_.path() + "/log/20240304.txt", "09:30:00.000 in base"}), "");

  // A folder that cannot be made loses the lines, and the caller goes on.
  vexo::testing::write_file(dir_.path() + "/blocked", "a file, not a folder");
  set_logdir(Wide(dir_.path() + "/blocked").c_str(), nullptr);
  write_log(u"lost");
  EXPECT_FALSE(fs::exists(dir_.path() + "/blocked/log"));
}

TEST_F(DailyLog, ALongMessageIsCutAtTheLineBuffer) {
  SetLocalTime(2024, 3, 5, 10, 0, 0, 0);
  set_logdir(Wide(dir_.path()).c_str(), nullptr);
  const std::u16string longer(3000, u'x');
  write_log(u"%s", longer.c_str());
  EXPECT_EQ(Check({dir_.path() + "/log/20240305.txt", "10:00:00.000 " + std::string(2032, 'x')}), "");
}

TEST_F(DailyLog, LinesOfManyThreadsStayWhole) {
  SetLocalTime(2024, 3, 6, 14, 0, 0, 0);
  set_logdir(Wide(dir_.path()).c_str(), nullptr);
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) write_log(u"writer %d line %d", t, i);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Check({"--pattern", dir_.path() + "/log/20240306.txt", std::to_string(kThreads * kLines)}), "");
}

// Lines written before the first set_logdir. Runs in a fresh process (the folder cannot be
// unset), started by the test below with the folder to use in VEXO_PENDING_LOG_DIR.
TEST(DailyLogChild, DISABLED_WritesBeforeTheFolderIsSet) {
  const char* dir = std::getenv("VEXO_PENDING_LOG_DIR");
  ASSERT_NE(dir, nullptr);
  ASSERT_EQ(chdir(dir), 0);  // a file name without a folder would land here (or in /)
  vexo::VirtualClock clock;
  SYSTEMTIME t{2024, 5, 0, 6, 8, 0, 0, 0};
  ASSERT_TRUE(clock.set_local_time(t));
  vexo::set_clock(&clock);
  for (int i = 0; i < 300; ++i) write_log(u"early %d", i);
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_FALSE(fs::exists("/20240506.txt"));
  set_logdir(Wide(dir).c_str(), nullptr);
  write_log(u"set");
  vexo::set_clock(nullptr);
}

TEST(DailyLogPending, LinesBeforeTheFolderIsSetWaitForItInMemory) {
  TempDir dir;
  setenv("VEXO_PENDING_LOG_DIR", dir.path().c_str(), 1);
  vexo::testing::RunResult child = vexo::testing::run(
      {fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
       "--gtest_filter=DailyLogChild.DISABLED_WritesBeforeTheFolderIsSet"});
  unsetenv("VEXO_PENDING_LOG_DIR");
  ASSERT_EQ(child.exit_code, 0) << child.out;
  // The first 256 early lines are kept, the rest dropped; then the folder's own line.
  std::vector<std::string> expected;
  for (int i = 0; i < 256; ++i) expected.push_back("08:00:00.000 early " + std::to_string(i));
  expected.push_back("08:00:00.000 set");
  expected.insert(expected.begin(), dir.path() + "/log/20240506.txt");
  EXPECT_EQ(Check(expected), "");
}

}  // namespace
