#include "platform/kernel/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/kernel/errors.h"
#include "platform/text/text.h"

extern char** environ;

namespace vexo {

namespace {

std::string to_native(const std::u16string& text) {
  return u16_to_utf8(text, OnInvalid::replace).value_or(std::string());
}

bool names_equal(const std::u16string& a, const std::u16string& b) {
  return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// The owner of a process, from the owner of its /proc folder.
bool process_uid(pid_t pid, uid_t& uid) {
  struct stat st;
  if (stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return false;
  uid = st.st_uid;
  return true;
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> result;
  DIR* dir = opendir("/proc");
  if (!dir) return result;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (!end || *end || pid <= 0) continue;
    std::string link = std::string("/proc/") + e->d_name + "/exe";
    char target[4096];
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string path(target, static_cast<size_t>(n));
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      path.resize(path.size() - deleted.size());
    ProcessEntry entry;
    entry.pid = static_cast<pid_t>(pid);
    if (!process_uid(entry.pid, entry.uid)) continue;
    entry.exe_path = utf8_to_u16(path, OnInvalid::replace).value_or(u"");
    size_t slash = entry.exe_path.rfind(u'/');
    entry.exe_name = slash == std::u16string::npos ? entry.exe_path : entry.exe_path.substr(slash + 1);
    result.push_back(std::move(entry));
  }
  closedir(dir);
  return result;
}

std::vector<ProcessEntry> find_processes_by_name(const std::u16string& name) {
  std::vector<ProcessEntry> found;
  if (name.empty() || name.find_first_of(u"/\\") != std::u16string::npos) return found;
  uid_t me = getuid();
  for (auto& p : list_processes())
    if (p.uid == me && names_equal(p.exe_name, name)) found.push_back(std::move(p));
  return found;
}

pid_t start_process(const std::u16string& path, const std::vector<std::u16string>& args) {
  std::string program = to_native(path);
  if (program.empty() || program[0] != '/') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<std::string> argv_text{program};
  for (const auto& a : args) argv_text.push_back(to_native(a));
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with the default signal dispositions and an empty mask.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SetLastError(win32_error_from_errno(rc));
    return 0;
  }
  return pid;
}

bool wait_process(pid_t pid, DWORD timeout_ms, int* exit_code) {
  if (pid <= 0) return false;
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (r < 0 && errno != EINTR) return false;
    if (timeout_ms != INFINITE) {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (elapsed >= timeout_ms) return false;
    }
    usleep(2000);
  }
}

bool terminate_process(pid_t pid) {
  uid_t owner;
  if (pid <= 0 || !process_uid(pid, owner) || owner != getuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (kill(pid, SIGKILL) != 0) {
    set_last_error_from_errno();
    return false;
  }
  wait_process(pid, 1000);  // reaps it when it is our child; returns at once otherwise
  return true;
}

}  // namespace vexo
