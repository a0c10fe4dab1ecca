#include "platform/com/internal/file_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"

namespace vexo::com_internal {

namespace {

// Closes a file handle when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (ok()) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// "<path>.<pid>-<n>.tmp": unique within this process, and CREATE_NEW refuses a leftover.
std::u16string temp_name(const std::u16string& path) {
  static std::atomic<unsigned> counter{0};
  std::string suffix = "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
  return path + std::u16string(suffix.begin(), suffix.end());
}

}  // namespace

std::optional<std::string> read_whole_file(const std::u16string& path, size_t max_bytes) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.ok()) return std::nullopt;
  DWORD high = 0;
  DWORD low = GetFileSize(file.get(), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return std::nullopt;
  uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
  if (size > max_bytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    if (!ReadFile(file.get(), bytes.data() + done, chunk, &got, nullptr)) return std::nullopt;
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

bool replace_file(const std::u16string& path, std::string_view bytes, bool executable) {
  std::u16string temp = temp_name(path);
  bool ok;
  {
    FileHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (!file.ok()) return false;
    ok = write_all(file.get(), bytes) && FlushFileBuffers(file.get());
  }
  if (ok && executable) {
    std::optional<std::string> native = native_path(temp);
    ok = native && chmod(native->c_str(), 0755) == 0;
    if (!ok) set_last_error_from_errno();
  }
  if (ok) ok = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) {
    DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    SetLastError(error);
  }
  return ok;
}

}  // namespace vexo::com_internal
