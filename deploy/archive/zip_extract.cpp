// ZipExtractItem: one item written below the base folder through a checked temporary file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "deploy/archive/internal/folder_walk.h"
#include "deploy/archive/internal/item_name.h"
#include "deploy/archive/internal/zip_state.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace vexo::deploy {
namespace {

// Writes one archive item to disk so that the target name appears only once its contents are
// complete and checked. ZipExtractItem passes to extract(), which loads the item, vets the target,
// opens its folder and checks free space; write_file_item() then inflates into a temporary file
// and renames it. The reader position, the cached item and the open folder descriptors live in the
// shared ZipArchive, so calls on one handle must not overlap. Relative targets reuse the cached
// descriptors, while absolute ones get a descriptor of their own.
constexpr int64_t kUnixEpochAsFileTime = 11644473600;  // seconds from 1601 to 1970

// An open folder descriptor, closed when it goes.
class Folder {
 public:
  // Accepts -1 for "owns nothing", which the destructor skips.
  explicit Folder(int fd) : fd_(fd) {}
  ~Folder() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Splits the 100 ns count into seconds and nanoseconds: 132444736005000000 gives 13244473600 -
// 11644473600 = 1600000000 seconds and 500000000 ns. Zero means unknown and becomes UTIME_OMIT, so
// futimens leaves that time untouched.
timespec timespec_from(const FILETIME& t) {
  const uint64_t value = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  if (value == 0) return timespec{0, UTIME_OMIT};
  const int64_t seconds = static_cast<int64_t>(value / 10000000) - kUnixEpochAsFileTime;
  return timespec{static_cast<time_t>(seconds), static_cast<long>((value % 10000000) * 100)};
}

// Unix permissions lose the write bits of group and others as well as setuid, setgid and sticky:
// 0666 becomes 0644. A Unix entry without permission bits is treated like a DOS one and goes by
// its read-only attribute.
mode_t file_mode(const ZipItem& item, const ZipItemFacts& facts) {
  if (facts.unix_host && (facts.unix_mode & 0777) != 0) return static_cast<mode_t>(facts.unix_mode & 0755);
  return (item.attr & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0644;
}

// The folder the target goes into: the caller's own for an absolute target (a new descriptor the
// caller closes), else below the base (the archive's cached descriptor: the base and the last
// folder stay open from item to item). -1 when it cannot be made or entered.
int open_target_folder(ZipArchive& archive, bool absolute, std::u16string_view folder) {
  if (absolute) return open_trusted_folder(folder.empty() ? std::u16string_view(u"/") : folder);
  // The descriptor has to be tested as well as the path, because an empty folder_path is both the
  // base folder itself and the state with nothing cached.
  if (archive.folder_fd >= 0 && archive.folder_path == folder) return archive.folder_fd;
  if (archive.base_fd < 0) archive.base_fd = open_trusted_folder(archive.base);
  if (archive.base_fd < 0) return -1;
  if (archive.folder_fd >= 0) ::close(archive.folder_fd);
  archive.folder_fd = open_folder_below(archive.base_fd, folder);
  // After a failure the path is cleared along with the descriptor, so the next item walks the
  // folders again.
  archive.folder_path = archive.folder_fd >= 0 ? std::u16string(folder) : std::u16string();
  return archive.folder_fd;
}

// Whether the folder's file system has room for what the archive declares: checked once per base
// for relative targets, per item for absolute ones.
bool has_room(ZipArchive& archive, int folder_fd, bool absolute, uint64_t item_size) {
  // The optional keeps a negative answer as well, so later relative items are turned down without
  // asking the file system again.
  if (!absolute && archive.room_checked) return *archive.room_checked;
  struct statvfs fs {};
  bool room = true;
  if (::fstatvfs(folder_fd, &fs) == 0) {
    // Widened to 64 bits before the multiplication so that the product is not cut on platforms
    // with narrower counters.
    const uint64_t free_bytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    room = (absolute ? item_size : archive.declared_total) <= free_bytes;
  }
  if (!absolute) archive.room_checked = room;
  return room;
}

// Creates a fresh temporary file in the folder; its name goes to *name.
int create_temp(int folder_fd, std::string* name) {
  // Shared by all threads of the process; relaxed order is enough because only the uniqueness of
  // the number matters.
  static std::atomic<unsigned> serial{0};
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char text[64];
    std::snprintf(text, sizeof text, ".vexo-extract-%d-%u.tmp", static_cast<int>(::getpid()),
                  serial.fetch_add(1, std::memory_order_relaxed));
    // O_EXCL makes an existing name, even a link, fail with EEXIST, and the loop then tries the
    // next number. The file stays private to its owner until write_file_item sets the final mode.
    const int fd = ::openat(folder_fd, text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *name = text;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Inflates the open item into `fd`: exactly the declared size, then the CRC-32 check.
ZipResult copy_item(ZipArchive& archive, const ZipItem& item, int fd) {
  if (archive.buffer.empty()) archive.buffer.resize(kZipReadBuffer);
  uint64_t written = 0;
  ZipResult code = ZipOk;
  for (;;) {
    const int got = unzReadCurrentFile(archive.reader, archive.buffer.data(), static_cast<unsigned>(archive.buffer.size()));
    if (got < 0) {
      code = ZipInflateError;
      break;
    }
    if (got == 0) break;
    // Checked before writing, so the file never grows past the declared size: with 10 declared, 8
    // written and 4 more inflated, 12 > 10 stops here.
    if (written + static_cast<uint64_t>(got) > item.unc_size) {
      code = ZipInflateError;
      break;
    }
    size_t done = 0;
    while (done < static_cast<size_t>(got)) {
      const ssize_t n = ::write(fd, archive.buffer.data() + done, static_cast<size_t>(got) - done);
      if (n < 0 && errno == EINTR) continue;
      // Leaves the item open in the reader with open_item still set; the next extract() closes it.
      // A write of zero bytes counts as failure, which keeps the loop from spinning.
      if (n <= 0) return ZipWriteError;
      done += static_cast<size_t>(n);
    }
    written += static_cast<uint64_t>(got);
  }
  // The reader reports a CRC mismatch on closing, and only if all data was read, which is why the
  // size is compared before this result is used.
  const int closed = unzCloseCurrentFile(archive.reader);
  archive.open_item = -1;
  if (code != ZipOk) return code;
  if (written != item.unc_size) return ZipInflateError;
  if (closed == UNZ_CRCERROR) return ZipBadCrc;
  return closed == UNZ_OK ? ZipOk : ZipInflateError;
}

ZipResult write_file_item(ZipArchive& archive, int folder_fd, const std::string& name) {
  const ZipItem& item = archive.cached;
  std::string temp;
  const int fd = create_temp(folder_fd, &temp);
  if (fd < 0) return ZipNoFile;
  ZipResult code = ZipOk;
  if (unzOpenCurrentFile(archive.reader) != UNZ_OK) {
    code = ZipCorrupt;
  } else {
    archive.open_item = archive.cached_index;
    code = copy_item(archive, item, fd);
  }
  // Mode and times are set through the descriptor after the last write, since a later write would
  // move the modification time again.
  if (code == ZipOk && ::fchmod(fd, file_mode(item, archive.cached_facts)) != 0) code = ZipWriteError;
  if (code == ZipOk) {
    const timespec times[2] = {timespec_from(item.atime), timespec_from(item.mtime)};
    if (::futimens(fd, times) != 0) code = ZipWriteError;
  }
  if (::close(fd) != 0 && code == ZipOk) code = ZipWriteError;
  // Both names are in the same folder, so the rename replaces an old file in one step. A link of
  // that name is itself replaced, not followed.
  if (code == ZipOk && ::renameat(folder_fd, temp.c_str(), folder_fd, name.c_str()) != 0) code = ZipNoFile;
  if (code != ZipOk) ::unlinkat(folder_fd, temp.c_str(), 0);
  return code;
}

ZipResult extract(ZipArchive& archive, std::u16string_view target, int32_t index) {
  // Closes an item that an earlier failed write left open, before the reader is moved to another
  // one.
  if (archive.open_item >= 0) {
    unzCloseCurrentFile(archive.reader);
    archive.open_item = -1;
  }
  if (index < 0 || index >= archive.count) return ZipBadArgs;
  if (ZipResult loaded = zip_load_item(archive, index); loaded != ZipOk) return loaded;
  const bool absolute = is_absolute_target(target);
  if (!absolute && (!archive.base_usable || !is_safe_item_name(target))) return ZipUnsafeEntry;
  if (archive.cached_facts.encrypted) return ZipPassword;
  const bool folder_item = (archive.cached.attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // "a/b.txt" splits into folder "a" and file "b.txt"; "b.txt" has no separator and goes straight
  // into the base. For a folder item the whole target is the folder, so opening it already does
  // the work.
  const size_t split = folder_item ? target.size() : target.find_last_of(u"/\\");
  const std::u16string_view folder = split == std::u16string_view::npos ? std::u16string_view() : target.substr(0, split);
  const std::u16string_view file =
      folder_item ? std::u16string_view() : split == std::u16string_view::npos ? target : target.substr(split + 1);
  const int into = open_target_folder(archive, absolute, folder);
  if (into < 0) return ZipNoFile;
  // Takes over only the absolute target's descriptor; closing a relative one here would leave the
  // archive's cache holding a dead number.
  Folder own(absolute ? into : -1);
  if (!has_room(archive, into, absolute, archive.cached.unc_size)) return ZipTooLarge;
  if (folder_item) return ZipOk;
  const std::optional<std::string> name = u16_to_utf8(file);
  // Absolute targets skipped is_safe_item_name(), so the last component is checked here for them
  // too, along with names that do not convert to UTF-8.
  if (!name || name->empty() || *name == "." || *name == "..") return ZipUnsafeEntry;
  return write_file_item(archive, into, *name);
}

}  // namespace

// Resetting to -1 makes a second call harmless and lets the next relative item open the base
// afresh.
void zip_close_folders(ZipArchive& archive) {
  if (archive.folder_fd >= 0) ::close(archive.folder_fd);
  if (archive.base_fd >= 0) ::close(archive.base_fd);
  archive.folder_fd = archive.base_fd = -1;
  archive.folder_path.clear();
}

ZipResult ZipExtractItem(ZipHandle* zip, const char16_t* target, int32_t index) {
  if (zip == nullptr || zip->kind != kZipKindFile) return zip_result(ZipWrongMode);
  if (target == nullptr) return zip_result(ZipUnsafeEntry);
  return zip_result(extract(*zip->archive, target, index));
}

}  // namespace vexo::deploy
