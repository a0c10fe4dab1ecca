// Share modes of CreateFileW, DeleteFileW and MoveFileExW: the Windows results of a second open
// against an open handle, in the same process and in another (vexo_files_peer).
//
// The rules (Microsoft's "Creating and Opening Files" and CreateFile pages): a second open
// succeeds only when every open handle shares each access it asks for (FILE_SHARE_READ for
// GENERIC_READ, FILE_SHARE_WRITE for GENERIC_WRITE, FILE_SHARE_DELETE for deleting), and when it
// shares each access an open handle has; else ERROR_SHARING_VIOLATION (32). A handle opened with
// access 0 takes no part.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/tests/share_case.h"
#include "platform/testing/peer_process.h"
#include "platform/testing/test_text.h"
#include "testing/support.h"

namespace {

using vexo::files_test::try_open;
using vexo::testing::ReportingPeer;
using vexo::testing::TempDir;

constexpr DWORD kOk = 0;
constexpr DWORD kViolation = ERROR_SHARING_VIOLATION;

using vexo::testing::u16;

// First open: "<access>/<share>" as in share_case.h ("0" asks for no access).
HANDLE open_first(const std::string& op, const std::string& path) {
  const size_t slash = op.find('/');
  const std::string access = op.substr(0, slash);
  DWORD rights = 0;
  if (access.find('r') != std::string::npos) rights |= GENERIC_READ;
  if (access.find('w') != std::string::npos) rights |= GENERIC_WRITE;
  return CreateFileW(u16(path).c_str(), rights, vexo::files_test::share_flags(op.substr(slash + 1)),
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

struct Case {
  const char* first;   // the open handle
  const char* second;  // what the second open asks
  DWORD result;        // Windows' answer
};

// clang-format off
const Case kCases[] = {
    // The first handle reads and writes; its share flags against the second's access (which
    // itself shares everything).
    {"rw/-",   "r/rwd", kViolation}, {"rw/-",   "w/rwd", kViolation}, {"rw/-",   "rw/rwd", kViolation}, {"rw/-",   "del", kViolation},
    {"rw/r",   "r/rwd", kOk},        {"rw/r",   "w/rwd", kViolation}, {"rw/r",   "rw/rwd", kViolation}, {"rw/r",   "del", kViolation},
    {"rw/w",   "r/rwd", kViolation}, {"rw/w",   "w/rwd", kOk},        {"rw/w",   "rw/rwd", kViolation}, {"rw/w",   "del", kViolation},
    {"rw/d",   "r/rwd", kViolation}, {"rw/d",   "w/rwd", kViolation}, {"rw/d",   "rw/rwd", kViolation}, {"rw/d",   "del", kOk},
    {"rw/rw",  "r/rwd", kOk},        {"rw/rw",  "w/rwd", kOk},        {"rw/rw",  "rw/rwd", kOk},        {"rw/rw",  "del", kViolation},
    {"rw/rd",  "r/rwd", kOk},        {"rw/rd",  "w/rwd", kViolation}, {"rw/rd",  "rw/rwd", kViolation}, {"rw/rd",  "del", kOk},
    {"rw/wd",  "r/rwd", kViolation}, {"rw/wd",  "w/rwd", kOk},        {"rw/wd",  "rw/rwd", kViolation}, {"rw/wd",  "del", kOk},
    {"rw/rwd", "r/rwd", kOk},        {"rw/rwd", "w/rwd", kOk},        {"rw/rwd", "rw/rwd", kOk},        {"rw/rwd", "del", kOk},
    // The first handle shares everything; its access against the second's share flags.
    {"r/rwd",  "r/-",   kViolation}, {"r/rwd",  "r/r",   kOk},        {"r/rwd",  "r/w",    kViolation}, {"r/rwd",  "r/rw", kOk},
    {"w/rwd",  "r/-",   kViolation}, {"w/rwd",  "r/r",   kViolation}, {"w/rwd",  "r/w",    kOk},        {"w/rwd",  "r/rw", kOk},
    {"rw/rwd", "r/-",   kViolation}, {"rw/rwd", "r/r",   kViolation}, {"rw/rwd", "r/w",    kViolation}, {"rw/rwd", "r/rw", kOk},
    // A handle without access takes no part, as first or as second.
    {"0/-",    "rw/-",  kOk},        {"rw/-",   "0/-",   kOk},        {"0/-",    "del",    kOk},
};
// clang-format on

TEST(ShareModes, SecondOpenWithinAndAcrossProcesses) {
  TempDir dir;
  std::vector<std::string> in_process, across;
  std::vector<HANDLE> first;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    for (auto* list : {&in_process, &across}) {
      const std::string path = dir.file((list == &across ? "x" : "i") + std::to_string(i));
      vexo::testing::write_file(path, "data");
      first.push_back(open_first(kCases[i].first, path));
      ASSERT_NE(first.back(), INVALID_HANDLE_VALUE) << kCases[i].first;
      list->push_back(path);
    }
  }
  ReportingPeer peer(dir.file("fifo"));
  std::vector<std::string> args = {"try", peer.fifo()};
  for (size_t i = 0; i < std::size(kCases); ++i) {
    args.push_back(kCases[i].second);
    args.push_back(across[i]);
  }
  ASSERT_TRUE(peer.start(vexo::testing::own_folder() + "/vexo_files_peer", args));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    EXPECT_EQ(try_open(c.second, in_process[i]), c.result) << "in the same process";
    EXPECT_EQ(peer.next_line(), std::to_string(c.result)) << "in another process";
    // A refused delete leaves the file; an allowed one removes it.
    if (std::string(c.second) == "del") {
      struct stat st;
      EXPECT_EQ(::stat(across[i].c_str(), &st) == 0, c.result != kOk);
    }
  }
  EXPECT_EQ(peer.wait(), 0);
  for (HANDLE h : first) CloseHandle(h);
  // Closed handles refuse nothing any more.
  for (const std::string& path : in_process) {
    vexo::testing::write_file(path, "data");
    EXPECT_EQ(try_open("rw/-", path), kOk);
  }
}

// An open that is refused changes nothing: CREATE_ALWAYS does not truncate, MoveFileExW does not
// move; a closed handle and a killed process let go of the file.
TEST(ShareModes, RefusedOpensChangeNothingAndHoldersLetGo) {
  TempDir dir;
  const std::string path = dir.file("bars.quote");
  vexo::testing::write_file(path, "12345678");
  HANDLE mine = open_first("rw/r", path);
  ASSERT_NE(mine, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileW(u16(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), kViolation);
  EXPECT_EQ(vexo::testing::read_file(path), "12345678");
  EXPECT_FALSE(MoveFileExW(u16(path).c_str(), u16(path + ".moved").c_str(), 0));
  EXPECT_EQ(GetLastError(), kViolation);
  // Replacing the open file by a rename is allowed: its readers keep the old file.
  vexo::testing::write_file(path + ".new", "new");
  EXPECT_TRUE(MoveFileExW(u16(path + ".new").c_str(), u16(path).c_str(), MOVEFILE_REPLACE_EXISTING));
  char buf[16] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(mine, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "12345678");
  CloseHandle(mine);
  EXPECT_EQ(try_open("rw/-", path), kOk);

  ReportingPeer holder(dir.file("fifo"));
  ASSERT_TRUE(holder.start(vexo::testing::own_folder() + "/vexo_files_peer",
                           {"hold", holder.fifo(), "r/-", path}));
  ASSERT_EQ(holder.next_line(), "held");
  EXPECT_EQ(try_open("r/rwd", path), kViolation);
  EXPECT_EQ(try_open("del", path), kViolation);
  holder.kill();
  EXPECT_EQ(try_open("rw/-", path), kOk);
}

}  // namespace
