// Note on vexoRunDownLoad: the download program takes the user name and the password digest as
// its two arguments, and that is the only way it accepts them. The digest is therefore visible
// in the program's argument list to processes of the same user (/proc/<pid>/cmdline) while it
// runs. It is never logged here.
#include "data/dataengine/launch.h"

#include <algorithm>

#include "base/memoryfactory/vexo_log.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/kernel/process.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// The name without a trailing ".exe" (any case).
std::u16string without_exe(std::u16string_view name) {
  constexpr std::u16string_view kExe = u".exe";
  if (name.size() > kExe.size()) {
    const std::u16string_view tail = name.substr(name.size() - kExe.size());
    if (std::equal(tail.begin(), tail.end(), kExe.begin(),
                   [](char16_t a, char16_t b) { return lower(a) == b; })) {
      name.remove_suffix(kExe.size());
    }
  }
  return std::u16string(name);
}

// The folder of the running program, without a trailing separator; empty when unknown.
std::u16string program_folder() {
  char16_t path[4096];
  const DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  if (n == 0 || n >= 4096) return {};
  std::u16string text(path, n);
  const size_t cut = text.rfind(u'/');
  return cut == std::u16string::npos ? std::u16string() : text.substr(0, cut);
}

std::u16string widen(std::string_view gbk) {
  std::u16string text = vexo::gbk_to_u16(gbk, vexo::OnInvalid::replace).value_or(u"");
  if (text.size() > 100) text.resize(100);
  return text;
}

int32_t run_line(LPCWSTR commandLine, bool wait) {
  if (commandLine == nullptr) return 0;
  std::vector<std::u16string> tokens = vexo::split_command_line(commandLine);
  if (tokens.empty()) return 0;
  const std::u16string name = tokens.front();
  tokens.erase(tokens.begin());
  return vexo::run_program_from_home(name, tokens, wait);
}

}  // namespace

namespace vexo {

std::vector<std::u16string> split_command_line(std::u16string_view line) {
  std::vector<std::u16string> tokens;
  std::u16string token;
  bool in_token = false;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == u'"') {
      in_token = true;
      if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
        token.push_back(u'"');
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if ((c == u' ' || c == u'\t') && !quoted) {
      if (in_token) tokens.push_back(token);
      token.clear();
      in_token = false;
    } else {
      token.push_back(c);
      in_token = true;
    }
  }
  if (in_token) tokens.push_back(token);
  return tokens;
}

int32_t run_program_from_home(std::u16string_view name, const std::vector<std::u16string>& args,
                              bool wait) {
  const std::u16string file = without_exe(name);
  const std::u16string folder = program_folder();
  if (folder.empty() || !is_safe_component(file)) {
    write_log(u"launch: refused a program name that is not a bare file name");
    return 0;
  }
  const std::u16string path = path_join(folder, file);
  const pid_t pid = start_process(path, args);
  if (pid <= 0) {
    write_log(u"launch: cannot start %s", path.c_str());
    return 0;
  }
  if (wait) wait_process(pid, INFINITE);
  return static_cast<int32_t>(pid);
}

}  // namespace vexo

int32_t vexoRunExec(LPCWSTR commandLine) { return run_line(commandLine, true); }

int32_t vexoRunExecNoWait(LPCWSTR commandLine) { return run_line(commandLine, false); }

void vexoRunDownLoad() {
  const tagUserLogonRequest logon = _mySocket.get_logon();
  const std::vector<std::u16string> args = {widen(vexo::text_field(logon.user_name)),
                                            widen(vexo::text_field(logon.password_digest))};
  vexo::run_program_from_home(u"vexoDataDownload.exe", args, false);
}

int32_t CheckProcessStatus(LPCWSTR exeName) {
  if (exeName == nullptr) return 0;
  std::u16string wanted(exeName, std::min<size_t>(vexo::wlen(exeName), MAX_PATH));
  if (wanted.find_first_of(u"/\\") != std::u16string::npos) return 0;
  wanted = without_exe(wanted);
  if (wanted.empty()) return 0;
  return vexo::find_processes_by_name(wanted).empty() ? 0 : 1;
}
