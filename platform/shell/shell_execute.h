// Opening web addresses with the desktop's browser: ShellExecuteW with the verb "open".
//
// Only an http or https address opens. It is handed, as the one argument, to the opener program
// started by absolute path without a shell (platform/kernel/process.h), so no character of the
// address can change what runs. Every other scheme, a file path, a program name, parameters, and
// an address with a control character or a blank are refused with a result of 32 or less, and
// nothing starts.
//
// The opener is the program set with vexo::set_url_opener, else $VEXO_URL_OPENER, else
// "xdg-open" found in the absolute folders of $PATH. Without a display ($DISPLAY and
// $WAYLAND_DISPLAY empty, or $VEXO_DISPLAY=headless) only an opener set with set_url_opener is
// started; the default opener is not (there is no desktop to show a browser on). Every address
// accepted is recorded for tests (vexo::testing::shell_opens), started or not.
// Any thread may call these functions.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/types.h"
#include "shared/export.h"

// Results of 32 or less (failures).
constexpr INT_PTR SE_ERR_FNF = 2;        // the opener could not be started
constexpr INT_PTR SE_ERR_NOASSOC = 31;   // nothing opens this (not an http/https address)
// The result of an address accepted.
constexpr INT_PTR kShellExecuteOpened = 42;

extern "C" {

// `verb` null or "open"; `file` the address; `parameters` null or empty; `folder` and `show` are
// ignored. Returns (as HINSTANCE) kShellExecuteOpened, SE_ERR_NOASSOC or SE_ERR_FNF.
VEXO_EXPORT HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                    LPCWSTR folder, INT show);

}  // extern "C"

namespace vexo {

// Makes `program` (an absolute path; empty: back to the default) the opener, started with or
// without a display. For tests, which point it at a stub that records its arguments.
VEXO_EXPORT void set_url_opener(const std::u16string& program);

}  // namespace vexo

namespace vexo::testing {

struct ShellOpen {
  std::u16string url;  // the address as given
  pid_t pid = 0;       // the opener started for it, 0 when none was
};

// The addresses ShellExecuteW accepted since the last clear (the latest 256), oldest first.
VEXO_EXPORT std::vector<ShellOpen> shell_opens();
VEXO_EXPORT void clear_shell_opens();

// Waits up to `timeout_ms` for every opener started so far to end (and reaps them). False when
// one still runs at the end.
VEXO_EXPORT bool wait_for_openers(DWORD timeout_ms);

}  // namespace vexo::testing
