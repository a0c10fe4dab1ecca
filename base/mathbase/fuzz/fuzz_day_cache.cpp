// Reads arbitrary file contents as a per-year day cache: the first four bytes choose the date,
// the rest is the file. Every read must stay inside the file and the caller's buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/mathbase/day_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int32_t date;
  std::memcpy(&date, data, 4);
  static int fd = memfd_create("day_cache", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (pwrite(fd, data + 4, size - 4, 0) != static_cast<ssize_t>(size - 4)) return 0;
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::u16string wide(path.begin(), path.end());
  static uint8_t buffer[4096];
  uint32_t length = 0;
  vexoReadDataFromPersistent(wide.c_str(), date, buffer, sizeof buffer, &length);
  if (length > sizeof buffer) __builtin_trap();
  return 0;
}
