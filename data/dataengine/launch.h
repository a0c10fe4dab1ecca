// Starting outside programs and finding running ones: the data-download program vexoDataDownload
// and any program the terminal starts by command line.
//
// Programs are started only from the running program's own folder (the folder of
// GetModuleFileNameW(NULL)), by absolute path, with an argument vector and no shell: nothing on
// PATH or in the current folder is ever started, and no quote or blank inside an argument can add
// another. A program the command line names "X.exe" is the file "X" there. These functions keep
// no state; any thread may call them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "shared/export.h"

// Starts the command line's program and waits until it has ended. The first token (a bare file
// name, without a folder) names the program; the further tokens are its arguments. Tokens are
// separated by blanks or tabs; a double-quoted run is part of one token (the quotes removed), and
// "" inside quotes is one quote character. Returns the process id, 0 when it cannot be started
// (no such program in the program folder, a name with a folder, an empty line).
VEXO_EXPORT int32_t vexoRunExec(LPCWSTR commandLine);

// The same without waiting.
VEXO_EXPORT int32_t vexoRunExecNoWait(LPCWSTR commandLine);

// Starts the download program "vexoDataDownload" of the program folder with two arguments: the
// user name and the password digest of the log-on record (_mySocket), each widened from GBK, at
// most 100 characters. The program speaks only this command line, so the digest does reach its
// argument list (readable by the user's own processes); see the note in launch.cpp.
VEXO_EXPORT void vexoRunDownLoad();

// 1 when a running process of the calling user has the executable file name `exeName`, compared
// without regard to case and without a trailing ".exe" on either side; 0 otherwise (also for a
// name with a folder in it, an empty name, or when the process list cannot be read).
VEXO_EXPORT int32_t CheckProcessStatus(LPCWSTR exeName);

namespace vexo {

// The tokens of a command line as described at vexoRunExec (exported for the tests).
VEXO_EXPORT std::vector<std::u16string> split_command_line(std::u16string_view line);

// Starts program `name` (a bare file name; ".exe" dropped) of the program folder with `args`;
// waits for its end when `wait`. The process id, or 0.
VEXO_EXPORT int32_t run_program_from_home(std::u16string_view name,
                                          const std::vector<std::u16string>& args, bool wait);

}  // namespace vexo
