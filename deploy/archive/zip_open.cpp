// Opening and closing archives, the base folder and the layer's last result.
#include <atomic>
#include <limits>

#include "deploy/archive/internal/zip_state.h"
#include "platform/files/files.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"

namespace vexo::deploy {
namespace {

// One value for the whole process, shared by all archives and threads, so another thread's call
// can replace it. Relaxed order is enough because no other data depends on it.
std::atomic<uint32_t> g_last_result{ZipOk};

// Adds up the central directory's declared sizes; ZipTooLarge above the cap (or an item that a
// ZipItem cannot describe), ZipReadError when the directory cannot be walked.
ZipResult check_declared_sizes(ZipArchive& archive) {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive.reader, &global) != UNZ_OK) return ZipReadError;
  uint64_t total = 0;
  uint64_t count = 0;
  int rc = unzGoToFirstFile(archive.reader);
  // One walk checks the sizes and saves each item's position in directory order; an item's index
  // is its place in `positions`.
  for (; rc == UNZ_OK; rc = unzGoToNextFile(archive.reader)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive.reader, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return ZipReadError;
    }
    if (info.uncompressed_size > std::numeric_limits<uint32_t>::max() ||
        info.compressed_size > std::numeric_limits<uint32_t>::max()) {
      return ZipTooLarge;
    }
    unz64_file_pos position{};
    if (unzGetFilePos64(archive.reader, &position) != UNZ_OK) return ZipReadError;
    archive.positions.push_back(position);
    total += info.uncompressed_size;
    // Checked after each addition: a single size fits 32 bits and the total was within the cap
    // before, so the 64-bit sum cannot wrap.
    if (total > kZipMaxTotalSize) return ZipTooLarge;
    if (++count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return ZipTooLarge;
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE && !(rc == UNZ_OK && count == 0)) return ZipReadError;
  archive.declared_total = total;
  archive.count = static_cast<int32_t>(count);
  unzGoToFirstFile(archive.reader);
  return ZipOk;
}

// A folder that is too long is not reported here; it is cut, and `base_usable` turns false. The
// stored base ends with a separator, so a name can be appended directly.
void set_base(ZipArchive& archive, std::u16string_view folder) {
  archive.base_usable = folder.size() <= kZipMaxName;
  archive.base.assign(folder.substr(0, kZipMaxName));
  if (archive.base.empty() || (archive.base.back() != u'/' && archive.base.back() != u'\\')) {
    archive.base.push_back(u'/');
    // The '/' must fit too, or the folder was cut.
    if (archive.base.size() > kZipMaxName + 1) archive.base_usable = false;
  }
  // The room check and the open folders belong to the previous base and must not be used for the
  // new one.
  archive.room_checked.reset();
  zip_close_folders(archive);
}

// Takes over the source, including its file handle. The handle is closed by hand on each failure
// path, after the reader where there is one. On success the ZipHandle owns the archive until
// ZipCloseArchive.
ZipHandle* open_source(std::unique_ptr<ZipSource> source) {
  auto archive = std::make_unique<ZipArchive>();
  archive->source = std::move(source);
  char16_t current[MAX_PATH + 1] = {};
  // If the buffer is too small, the call returns the length it needs, so a value above MAX_PATH
  // means `current` holds no path. The archive still opens, but with an unusable base.
  const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, current);
  set_base(*archive, n > 0 && n <= MAX_PATH ? std::u16string_view(current, n) : std::u16string_view());
  if (n == 0 || n > MAX_PATH) archive->base_usable = false;
  archive->reader = zip_open_reader(archive->source.get());
  if (archive->reader == nullptr) {
    zip_result(ZipNoFile);
    if (archive->source->file != nullptr) CloseHandle(archive->source->file);
    return nullptr;
  }
  const ZipResult sizes = check_declared_sizes(*archive);
  if (sizes != ZipOk) {
    zip_result(sizes);
    unzClose(archive->reader);
    if (archive->source->file != nullptr) CloseHandle(archive->source->file);
    return nullptr;
  }
  zip_result(ZipOk);
  return new ZipHandle{kZipKindFile, archive.release()};
}

}  // namespace

// Returns its argument so that a caller can record and return a code in one expression.
ZipResult zip_result(ZipResult code) {
  g_last_result.store(code, std::memory_order_relaxed);
  return code;
}

ZipResult ZipLastResult() { return static_cast<ZipResult>(g_last_result.load(std::memory_order_relaxed)); }

ZipHandle* ZipOpenArchive(const char16_t* path) {
  if (path == nullptr) {
    zip_result(ZipNoFile);
    return nullptr;
  }
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    zip_result(ZipNoFile);
    return nullptr;
  }
  auto source = std::make_unique<ZipSource>();
  source->file = file;
  // A size such as 0x1FFFFFFFF has INVALID_FILE_SIZE as its low half. Clearing the last error
  // first means that an old error cannot make such a size look like a failure.
  SetLastError(NO_ERROR);
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    CloseHandle(file);
    zip_result(ZipReadError);
    return nullptr;
  }
  // The two halves form the 64-bit size: high 1 and low 0 give 4 GiB. source_seek uses it as the
  // limit.
  source->file_size = (static_cast<uint64_t>(high) << 32) | low;
  return open_source(std::move(source));
}

// The bytes are copied, so the caller may release its buffer once this returns.
ZipHandle* ZipOpenArchiveMemory(const void* data, size_t size) {
  auto source = std::make_unique<ZipSource>();
  const auto* bytes = static_cast<const uint8_t*>(data);
  source->memory.assign(bytes, bytes + size);
  return open_source(std::move(source));
}

ZipResult ZipSetBaseDir(ZipHandle* zip, const char16_t* folder) {
  if (zip == nullptr || zip->kind != kZipKindFile) return zip_result(ZipWrongMode);
  set_base(*zip->archive, folder == nullptr ? std::u16string_view() : std::u16string_view(folder));
  return ZipOk;
}

// The order matters: the open item is closed before its reader, and the reader before the file it
// reads through; the archive object, which owns the source, goes last. A null handle is ignored.
void ZipCloseArchive(ZipHandle* zip) {
  if (zip == nullptr) return;
  ZipArchive* archive = zip->kind == kZipKindFile ? zip->archive : nullptr;
  if (archive != nullptr) {
    if (archive->open_item >= 0) unzCloseCurrentFile(archive->reader);
    zip_close_folders(*archive);
    if (archive->reader != nullptr) unzClose(archive->reader);
    if (archive->source && archive->source->file != nullptr) CloseHandle(archive->source->file);
    delete archive;
  }
  delete zip;
}

}  // namespace vexo::deploy
