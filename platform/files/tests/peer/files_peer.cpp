// The other process of the tests of files that several processes write. It reports through the
// FIFO named in its arguments (one line per step) and ends with 0, or 1 when a step failed.
//   try <fifo> (<op> <path>)...      makes each second open (share_case.h) and reports its
//                                    result: 0 or the error code
//   hold <fifo> <op> <path>          opens the file (CreateFileW, OPEN_EXISTING), reports "held"
//                                    and keeps it open until it is killed
//   profile <fifo> <file> <prefix> <first> <count> <pad>
//                                    writes keys <prefix><i> of section [s], i from first on,
//                                    reporting i after each write
//   registry <fifo> <subkey> <prefix> <first> <count> <pad>
//                                    the same as REG_SZ values of HKEY_CURRENT_USER\<subkey>
//   serve <fifo> <command fifo>      runs each command "profile|registry <the arguments after
//                                    the fifo>" in a writer of its own (serve_commands)
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/config/profile.h"
#include "platform/config/registry.h"
#include "platform/files/tests/share_case.h"
#include "platform/testing/peer_process.h"

namespace {

using vexo::files_test::try_open;
using vexo::files_test::value_of;

int g_fifo = -1;

void report(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(g_fifo, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(1);
}

std::u16string wide(const char* text) { return vexo::utf8_to_u16(text).value_or(u""); }

int hold(const std::string& op, const std::string& path) {
  const std::string access = op.substr(0, op.find('/'));
  DWORD rights = 0;
  if (access.find('r') != std::string::npos) rights |= GENERIC_READ;
  if (access.find('w') != std::string::npos) rights |= GENERIC_WRITE;
  const DWORD share = vexo::files_test::share_flags(op.substr(op.find('/') + 1));
  HANDLE h = CreateFileW(wide(path.c_str()).c_str(), rights, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    report(std::to_string(GetLastError()));
    return 1;
  }
  report("held");
  for (;;) ::pause();
}

int profile(const char* file, const char* prefix, int first, int count, int pad) {
  const std::u16string path = wide(file);
  for (int i = first; i < first + count; ++i) {
    const std::u16string key = wide(prefix) + wide(std::to_string(i).c_str());
    if (!WritePrivateProfileStringW(u"s", key.c_str(), value_of(i, pad).c_str(), path.c_str())) return 1;
    report(std::to_string(i));
  }
  return 0;
}

int registry(const char* subkey, const char* prefix, int first, int count, int pad) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(subkey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  for (int i = first; i < first + count; ++i) {
    const std::u16string name = wide(prefix) + wide(std::to_string(i).c_str());
    const std::u16string value = value_of(i, pad);
    if (RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * 2)) != ERROR_SUCCESS) {
      return 1;
    }
    report(std::to_string(i));
  }
  RegCloseKey(key);
  return 0;
}

// A profile or registry command: the mode and its arguments after the FIFO.
int write_command(const std::vector<std::string>& a) {
  if (a.size() != 6) return 2;
  const int first = std::atoi(a[3].c_str()), count = std::atoi(a[4].c_str()), pad = std::atoi(a[5].c_str());
  if (a[0] == "profile") return profile(a[1].c_str(), a[2].c_str(), first, count, pad);
  if (a[0] == "registry") return registry(a[1].c_str(), a[2].c_str(), first, count, pad);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  g_fifo = ::open(argv[2], O_WRONLY | O_CLOEXEC);
  if (g_fifo < 0) return 2;
  if (mode == "try") {
    for (int i = 3; i + 1 < argc; i += 2) report(std::to_string(try_open(argv[i], argv[i + 1])));
    return 0;
  }
  if (mode == "hold" && argc == 5) return hold(argv[3], argv[4]);
  if (mode == "serve" && argc == 4) return vexo::testing::serve_commands(argv[3], g_fifo, write_command);
  std::vector<std::string> command = {mode};
  for (int i = 3; i < argc; ++i) command.emplace_back(argv[i]);
  return write_command(command);
}
