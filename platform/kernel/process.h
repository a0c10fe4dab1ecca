// Processes: starting programs without a shell, waiting for them, listing the running ones by
// executable name and ending them.
//
// Programs are started only by absolute path with an argument vector, so no text an argument
// carries can change what runs. The process list comes from /proc/<pid>/exe (the full file name
// of the executable, where /proc/<pid>/comm would be cut to 15 characters); only processes whose
// executable can be read are listed, which for an ordinary user means the user's own. A process
// is ended only when it belongs to the calling user.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/types.h"
#include "shared/export.h"

namespace vexo {

struct ProcessEntry {
  pid_t pid = 0;
  uid_t uid = 0;             // owner (real user id)
  std::u16string exe_name;   // file name of the executable, without its folder
  std::u16string exe_path;   // full path of the executable
};

// The running processes whose executable can be read.
VEXO_EXPORT std::vector<ProcessEntry> list_processes();

// The processes of the calling user whose executable file name equals `name` without regard to
// ASCII case. A name with a folder in it matches nothing.
VEXO_EXPORT std::vector<ProcessEntry> find_processes_by_name(const std::u16string& name);

// Starts the program `path` (absolute; a relative path is refused) with `args` as argv[1...],
// argv[0] being the path. The child gets the caller's environment and current folder, standard
// input from /dev/null, and inherits no descriptor but standard output and error. Returns the
// process id, 0 when the program cannot be started (last error set).
VEXO_EXPORT pid_t start_process(const std::u16string& path, const std::vector<std::u16string>& args);

// Waits up to `timeout_ms` (INFINITE: no limit) for a child started by start_process to end.
// True when it ended, with its exit code (128 + signal when killed) in `*exit_code` if given;
// false on time-out or when `pid` is not a child of this process.
VEXO_EXPORT bool wait_process(pid_t pid, DWORD timeout_ms, int* exit_code = nullptr);

// Ends the process `pid` (SIGKILL) when it belongs to the calling user and, when it is our
// child, reaps it (waiting up to a second). False when it does not exist or belongs to another user.
VEXO_EXPORT bool terminate_process(pid_t pid);

}  // namespace vexo
