// The download program in the data engine's tests: one test of this build at a time may run it
// (its window is looked up by title), and only this build's copies are the tests' to find and
// end. A download program of another build on the machine (another checkout's test run) is left
// alone.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/dataengine/data_prehandle.h"
#include "platform/kernel/process.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace vexo::dataengine::test {

// Holds this build's turn at the download program for the life of the object.
class DownloadProgramTurn {
 public:
  DownloadProgramTurn()
      : fd_(::open((vexo::testing::bin_dir() + "/vexoDataDownload.test-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                   0600)) {
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
  }
  ~DownloadProgramTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  DownloadProgramTurn(const DownloadProgramTurn&) = delete;
  DownloadProgramTurn& operator=(const DownloadProgramTurn&) = delete;

  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// The running download programs started from this build's program folder (where the terminal's
// pre-handler starts it) or from `also_folder` (a test's own copy).
inline std::vector<ProcessEntry> own_download_programs(const std::string& also_folder = "") {
  std::vector<std::u16string> ours = {utf8_to_u16(vexo::testing::bin_dir() + "/vexoDataDownload").value()};
  if (!also_folder.empty()) ours.push_back(utf8_to_u16(also_folder + "/vexoDataDownload").value());
  std::vector<ProcessEntry> out;
  for (const ProcessEntry& p : find_processes_by_name(kDownloadProgram)) {
    for (const std::u16string& path : ours) {
      if (p.exe_path == path) out.push_back(p);
    }
  }
  return out;
}

// Ends what own_download_programs finds.
inline void end_own_download_programs(const std::string& also_folder = "") {
  for (const ProcessEntry& p : own_download_programs(also_folder)) terminate_process(p.pid);
}

}  // namespace vexo::dataengine::test
