#include "ui/guibase/core/internal/read_file.h"

#include "platform/files/files.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"

namespace vexo::guibase {

bool read_whole_file(LPCWSTR path, size_t max_size, std::vector<BYTE>* out, std::string* reason) {
  out->clear();
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = format_a("cannot be opened (error %u)", GetLastError());
    return false;
  }
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  const uint64_t size = (uint64_t{high} << 32) | low;
  bool ok = false;
  if (low == INVALID_FILE_SIZE && GetLastError() != 0) {
    *reason = "its size cannot be read";
  } else if (size == 0) {
    *reason = "the file is empty";
  } else if (size > max_size) {
    *reason = format_a("%llu bytes, above the limit of %zu", static_cast<unsigned long long>(size),
                       max_size);
  } else {
    out->resize(static_cast<size_t>(size));
    DWORD read = 0;
    ok = ReadFile(file, out->data(), static_cast<DWORD>(size), &read, nullptr) && read == size;
    if (!ok) {
      *reason = "the file cannot be read whole";
      out->clear();
    }
  }
  CloseHandle(file);
  return ok;
}

}  // namespace vexo::guibase
