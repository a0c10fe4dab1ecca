// The launcher: programs start only from the program folder with exactly the arguments given,
// never from PATH; running programs are found by name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/dataengine/launch.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/process.h"
#include "platform/text/text.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace vexo::dataengine::test {
namespace {

std::vector<std::string> split_nuls(const std::string& bytes) {
  std::vector<std::string> out;
  std::string piece;
  for (char c : bytes) {
    if (c == '\0') {
      out.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  return out;
}

// The processes this test program has started that have not been reaped (running or ended).
std::set<pid_t> children() {
  std::set<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = vexo::testing::read_file(entry.path().string() + "/stat");
    const size_t end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos) continue;
    std::istringstream fields(stat.substr(end_of_name + 1));
    char state = 0;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == getpid()) out.insert(std::stoi(entry.path().filename().string()));
  }
  return out;
}

class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = dir_.file("argv.bin");
    setenv("VEXO_PROBE_OUT", out_.c_str(), 1);
    setenv("VEXO_PROBE_RELEASE", dir_.file("release").c_str(), 1);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("VEXO_PROBE_OUT");
    unsetenv("VEXO_PROBE_RELEASE");
  }
  // An executable shell script `name` in a folder put first on PATH; it writes "path" to the
  // marker file when run.
  std::string path_program(const std::string& name) {
    const std::string folder = dir_.path() + "/onpath";
    vexo::testing::run({"/bin/mkdir", "-p", folder});
    const std::string marker = dir_.file("marker");
    vexo::testing::write_file(folder + "/" + name, "#!/bin/sh\necho path > " + marker + "\n");
    chmod((folder + "/" + name).c_str(), 0755);
    setenv("PATH", (folder + ":" + old_path_).c_str(), 1);
    return marker;
  }

  vexo::testing::TempDir dir_;
  std::string out_;
  std::string old_path_;
};

TEST_F(Launch, StartsFromTheProgramFolderWithExactArguments) {
  const std::string marker = path_program("dataengine_argv_probe");
  const int32_t pid = vexoRunExec(u"dataengine_argv_probe.exe  \"user \"\" name\" plain \"\" tab\there");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(split_nuls(vexo::testing::read_file(out_)),
            (std::vector<std::string>{"user \" name", "plain", "", "tab", "here"}));
  EXPECT_EQ(vexo::testing::read_file(marker), "") << "the program of the same name on PATH ran";
}

TEST_F(Launch, RefusesProgramsOutsideTheProgramFolder) {
  const std::string marker = path_program("dataengine_path_only");
  const char16_t* lines[] = {u"dataengine_path_only.exe", u"/bin/true", u"..\\bin\\true", u"sub/dataengine_argv_probe",
                             u"", u"   "};
  const std::set<pid_t> before = children();
  for (const char16_t* line : lines) {
    EXPECT_EQ(vexoRunExec(line), 0);
    EXPECT_EQ(vexoRunExecNoWait(line), 0);
  }
  EXPECT_EQ(vexoRunExec(nullptr), 0);
  EXPECT_EQ(children(), before) << "a program was started";
  EXPECT_EQ(vexo::testing::read_file(marker), "");
}

// The probe stays running until the test releases it.
TEST_F(Launch, FindsRunningProgramsByNameOnly) {
  const int32_t pid = vexoRunExecNoWait(u"dataengine_argv_probe hold");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(CheckProcessStatus(u"DATAENGINE_ARGV_PROBE.EXE"), 1);
  EXPECT_EQ(CheckProcessStatus(u"dataengine_argv_probe"), 1);
  EXPECT_EQ(CheckProcessStatus(u"bin/dataengine_argv_probe"), 0);
  EXPECT_EQ(CheckProcessStatus(u"dataengine_argv_prob"), 0);
  EXPECT_EQ(CheckProcessStatus(u""), 0);
  EXPECT_EQ(CheckProcessStatus(nullptr), 0);
  EXPECT_GT(vexoRunExec(u"dataengine_argv_probe done"), 0);
  vexo::testing::write_file(dir_.file("release"), "");
  EXPECT_TRUE(vexo::wait_process(pid, vexo::testing::kPatienceMs));
}

}  // namespace
}  // namespace vexo::dataengine::test
