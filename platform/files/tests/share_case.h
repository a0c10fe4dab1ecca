// One second open of the share-mode tables, made by the tests in their own process and by
// vexo_files_peer in another, and the values both write into the files they fill.
#pragma once

#include <string>

#include "platform/files/files.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"

namespace vexo::files_test {

// Share flags from letters: "r" FILE_SHARE_READ, "w" FILE_SHARE_WRITE, "d" FILE_SHARE_DELETE,
// "-" none.
inline DWORD share_flags(const std::string& letters) {
  DWORD share = 0;
  if (letters.find('r') != std::string::npos) share |= FILE_SHARE_READ;
  if (letters.find('w') != std::string::npos) share |= FILE_SHARE_WRITE;
  if (letters.find('d') != std::string::npos) share |= FILE_SHARE_DELETE;
  return share;
}

// Opens `path` as `op` says and closes it again: "<access>/<share>" with access "r", "w" or
// "rw" (CreateFileW, OPEN_EXISTING) or "del" (DeleteFileW). 0 when it succeeded, else the last
// error.
inline DWORD try_open(const std::string& op, const std::string& path) {
  const std::u16string wide = utf8_to_u16(path).value_or(u"");
  const size_t slash = op.find('/');
  const std::string access = op.substr(0, slash);
  if (access == "del") return DeleteFileW(wide.c_str()) ? 0 : GetLastError();
  DWORD rights = 0;
  if (access.find('r') != std::string::npos) rights |= GENERIC_READ;
  if (access.find('w') != std::string::npos) rights |= GENERIC_WRITE;
  const DWORD share = slash == std::string::npos ? 0 : share_flags(op.substr(slash + 1));
  HANDLE h = CreateFileW(wide.c_str(), rights, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(h);
  return 0;
}

// The value the writers of the multi-process tests give key or value number `i`: its number
// followed by `pad` letters, so the files are big enough for a kill to land inside a write.
inline std::u16string value_of(int i, int pad) {
  return utf8_to_u16("v" + std::to_string(i) + "-" + std::string(static_cast<size_t>(pad), 'x')).value_or(u"");
}

}  // namespace vexo::files_test
