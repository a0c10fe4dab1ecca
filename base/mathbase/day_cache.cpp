#include "base/mathbase/day_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files/path.h"
#include "platform/text/text.h"

namespace {

using vexo::daycache::kHeaderBytes;
using vexo::daycache::kSlotTableBytes;

struct DayKey {
  int32_t year;
  uint32_t slot;  // 1..372
};

// Splits YYYYMMDD; false for a date whose month or day is out of range.
bool dayKey(int32_t date, DayKey& key) {
  if (date < 10000) return false;
  int32_t month = date / 100 % 100;
  int32_t day = date % 100;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  key.year = date / 10000;
  key.slot = static_cast<uint32_t>((month - 1) * 31 + day);
  return true;
}

uint32_t getLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void putLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

bool readAt(int fd, uint64_t offset, uint8_t* out, size_t n) {
  while (n > 0) {
    ssize_t r = pread(fd, out, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    out += r;
    offset += static_cast<uint64_t>(r);
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool writeAt(int fd, uint64_t offset, const uint8_t* in, size_t n) {
  while (n > 0) {
    ssize_t r = pwrite(fd, in, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    in += r;
    offset += static_cast<uint64_t>(r);
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Holds an open file with its advisory lock; closes it when it goes.
class LockedFile {
 public:
  LockedFile(const std::string& path, bool write) {
    fd_ = write ? open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) {
      while (flock(fd_, write ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) close(fd_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  int fd() const { return fd_; }
  // Closes now; true when the close succeeded.
  bool finish() {
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

bool fileSize(int fd, uint64_t& size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

// The header of an existing file: at least kHeaderBytes long and of the given year.
bool headerMatches(int fd, uint64_t size, int32_t year) {
  if (size < kHeaderBytes) return false;
  uint8_t bytes[4];
  return readAt(fd, 0, bytes, sizeof bytes) && static_cast<int32_t>(getLE32(bytes)) == year;
}

bool writeHeader(int fd, int32_t year, const uint8_t* emptySlots) {
  uint8_t header[kHeaderBytes];
  putLE32(header, static_cast<uint32_t>(year));
  putLE32(header + 4, static_cast<uint32_t>(year));
  std::memcpy(header + 8, emptySlots, kSlotTableBytes);
  if (writeAt(fd, 0, header, sizeof header)) return true;
  // A half-written header would make the file unusable: leave it empty instead.
  (void)ftruncate(fd, 0);
  return false;
}

std::optional<std::string> nativePath(const WCHAR* fileName) {
  if (fileName == nullptr || fileName[0] == 0) return std::nullopt;
  return vexo::native_path(std::u16string_view(fileName, vexo::wlen(fileName)));
}

}  // namespace

int32_t vexoCacheDataForPersistent(const WCHAR* fileName, int32_t date, const uint8_t* emptySlots,
                                   const uint8_t* data, uint32_t length) {
  DayKey key;
  if (!dayKey(date, key) || emptySlots == nullptr || (data == nullptr && length != 0)) return 0;
  std::optional<std::string> path = nativePath(fileName);
  if (!path) return -1;
  LockedFile file(*path, true);
  if (file.fd() < 0) return -1;

  uint64_t size;
  if (!fileSize(file.fd(), size)) return 0;
  if (size == 0) {
    if (!writeHeader(file.fd(), key.year, emptySlots)) return 0;
    size = kHeaderBytes;
  } else if (!headerMatches(file.fd(), size, key.year)) {
    return 0;
  }

  uint8_t slot[8];
  if (!readAt(file.fd(), key.slot * 8ull, slot, sizeof slot)) return 0;
  uint32_t start = getLE32(slot);
  uint32_t end = getLE32(slot + 4);
  if ((start == 0) != (end == 0)) return 0;
  if (size + length > UINT32_MAX) return 0;

  // The block goes in first and the slot is repointed after it, so a failed write leaves the
  // day's previous block in place.
  start = static_cast<uint32_t>(size);
  end = start + length;
  if (!writeAt(file.fd(), start, data, length)) return 0;
  putLE32(slot, start);
  putLE32(slot + 4, end);
  if (!writeAt(file.fd(), key.slot * 8ull, slot, sizeof slot)) return 0;
  return file.finish() ? 1 : 0;
}

int32_t vexoReadDataFromPersistent(const WCHAR* fileName, int32_t date, uint8_t* buffer,
                                   uint32_t bufferSize, uint32_t* length) {
  if (length == nullptr) return 0;
  *length = 0;
  DayKey key;
  if (!dayKey(date, key)) return 0;
  std::optional<std::string> path = nativePath(fileName);
  if (!path) return 0;
  LockedFile file(*path, false);
  if (file.fd() < 0) return 0;

  uint64_t size;
  if (!fileSize(file.fd(), size) || !headerMatches(file.fd(), size, key.year)) return 0;
  uint8_t slot[8];
  if (!readAt(file.fd(), key.slot * 8ull, slot, sizeof slot)) return 0;
  uint32_t start = getLE32(slot);
  uint32_t end = getLE32(slot + 4);
  if (start == 0 && end == 0) return 1;
  if (start == 0 || end == 0 || start < kHeaderBytes || end < start || end > size) return 0;
  uint32_t n = end - start;
  if (n > bufferSize || (buffer == nullptr && n != 0)) return 0;
  if (!readAt(file.fd(), start, buffer, n)) return 0;
  *length = n;
  return 1;
}
