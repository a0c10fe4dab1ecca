#include "platform/shell/shell_execute.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/kernel/process.h"
#include "platform/shell/internal/web_address.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

constexpr size_t kMaxRecordedOpens = 256;  // a long session keeps only the latest

struct OpenerState {
  std::mutex mu;
  std::u16string set_opener;              // from set_url_opener; empty: none
  std::vector<testing::ShellOpen> opens;  // accepted addresses since the last clear
  std::vector<pid_t> running;             // openers started and not yet reaped
};

// Lives until the process ends: openers may be started from any thread until then.
OpenerState& state() {
  static OpenerState* s = new OpenerState;
  return *s;
}

HINSTANCE result(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

// An http or https address with a host, without blanks or control characters.
bool is_web_address(std::u16string_view url) {
  return shell_internal::check_web_address(url) == shell_internal::WebAddress::ok &&
         url.find(u' ') == std::u16string_view::npos;
}

bool has_display() {
  const char* mode = std::getenv("VEXO_DISPLAY");
  if (mode && std::string_view(mode) == "headless") return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// "xdg-open" in the first absolute folder of $PATH that has it as an executable file.
std::u16string default_opener() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    if (folder.empty() || folder[0] != '/') continue;
    std::string candidate = std::string(folder) + "/xdg-open";
    if (access(candidate.c_str(), X_OK) == 0) return utf8_to_u16(candidate, OnInvalid::replace).value_or(u"");
  }
  return u"";
}

// The opener to start now ("" when none was found), or nullopt when none may start (no display
// and no opener set by a test).
std::optional<std::u16string> opener_to_start(const std::u16string& set_opener) {
  if (!set_opener.empty()) return set_opener;
  if (!has_display()) return std::nullopt;
  if (const char* configured = std::getenv("VEXO_URL_OPENER"); configured && *configured) {
    return utf8_to_u16(configured, OnInvalid::replace).value_or(u"");
  }
  return default_opener();
}

// Reaps the openers that have ended (or that somebody else reaped).
void reap_openers(std::vector<pid_t>& running) {
  std::erase_if(running, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

void set_url_opener(const std::u16string& program) {
  std::lock_guard<std::mutex> lock(state().mu);
  state().set_opener = program;
}

namespace testing {

std::vector<ShellOpen> shell_opens() {
  std::lock_guard<std::mutex> lock(state().mu);
  return state().opens;
}

void clear_shell_opens() {
  std::lock_guard<std::mutex> lock(state().mu);
  state().opens.clear();
}

bool wait_for_openers(DWORD timeout_ms) {
  std::lock_guard<std::mutex> lock(state().mu);
  std::vector<pid_t>& running = state().running;
  for (pid_t pid : running) wait_process(pid, timeout_ms);
  reap_openers(running);  // drops those wait_process reaped
  return running.empty();
}

}  // namespace testing

}  // namespace vexo

extern "C" HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, INT) {
  using namespace vexo;
  if (verb && _wcsicmp(verb, u"open") != 0) return result(SE_ERR_NOASSOC);
  if (!file || (parameters && *parameters) || !is_web_address(file)) return result(SE_ERR_NOASSOC);
  OpenerState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  reap_openers(s.running);
  testing::ShellOpen record{file, 0};
  std::optional<std::u16string> opener = opener_to_start(s.set_opener);
  if (opener) {
    record.pid = opener->empty() ? 0 : start_process(*opener, {record.url});
    if (record.pid == 0) return result(SE_ERR_FNF);
    s.running.push_back(record.pid);
  }
  s.opens.push_back(std::move(record));
  if (s.opens.size() > kMaxRecordedOpens) s.opens.erase(s.opens.begin());
  return result(kShellExecuteOpened);
}
