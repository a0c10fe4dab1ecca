// The callers' questions about files beside an archive: which zip files a folder holds, and
// whether a file already is what an item would write.
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "deploy/archive/internal/zip_state.h"
#include "platform/files/files.h"
#include "platform/files/path.h"

namespace vexo::deploy {
namespace {

constexpr int64_t kUnixEpochAsFileTime = 11644473600;  // seconds from 1601 to 1970

// The minute (since 1601, UTC) of a FILETIME.
int64_t minute_of(const FILETIME& t) {
  // A FILETIME counts 100 ns ticks, so dividing by 10,000,000 gives seconds and by 60 gives whole
  // minutes; the remainder is dropped.
  const uint64_t value = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<int64_t>(value / 10000000 / 60);
}

// With `follow` a link's target is described, without it the link itself. A null path, a name that
// does not convert and a failing call all come back as nullopt.
std::optional<struct stat> stat_of(const char16_t* path, bool follow) {
  const std::optional<std::string> native = path == nullptr ? std::nullopt : native_path(path);
  struct stat st {};
  if (!native || (follow ? ::stat(native->c_str(), &st) : ::lstat(native->c_str(), &st)) != 0) return std::nullopt;
  return st;
}

// Both sides are cut to whole minutes before comparing, not measured by their distance: file
// seconds 60 and 119 after 1970 fall in the same minute, 119 and 120 do not. An item time of zero
// counts as unknown and matches nothing.
bool same_minute(const struct stat& st, const ZipItem& item) {
  const uint64_t item_value = (static_cast<uint64_t>(item.mtime.dwHighDateTime) << 32) | item.mtime.dwLowDateTime;
  if (item_value == 0) return false;
  const int64_t file_minute = (static_cast<int64_t>(st.st_mtim.tv_sec) + kUnixEpochAsFileTime) / 60;
  return file_minute == minute_of(item.mtime);
}

std::optional<uint32_t> crc_of_file(const char16_t* path) {
  const std::optional<std::string> native = native_path(path);
  if (!native) return std::nullopt;
  FILE* f = std::fopen(native->c_str(), "rbe");
  if (f == nullptr) return std::nullopt;
  uLong crc = crc32(0, nullptr, 0);
  unsigned char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) crc = crc32(crc, buffer, static_cast<uInt>(n));
  // fread returns 0 both at the end of the file and on an error, so the stream is asked before it
  // is closed; a partial checksum must not be returned.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return static_cast<uint32_t>(crc);
}

}  // namespace

bool IsSameFileTime(const char16_t* path, const ZipItem& item) {
  const std::optional<struct stat> st = stat_of(path, true);
  return st && same_minute(*st, item);
}

// The cheap tests come first (kind, size, minute), and the file's bytes are read only when they
// agree. The path is examined without following a link, so a link never counts as the item's file.
// For a directory item only the kind is compared.
bool IsSameFile(ZipHandle* zip, const char16_t* path, const ZipItem& item) {
  if (zip == nullptr || zip->kind != kZipKindFile || item.index < 0 || item.index >= zip->archive->count) return false;
  const std::optional<struct stat> st = stat_of(path, false);
  if (st && (item.attr & FILE_ATTRIBUTE_DIRECTORY) != 0) return S_ISDIR(st->st_mode);
  if (!st || !S_ISREG(st->st_mode) || static_cast<uint64_t>(st->st_size) != item.unc_size || !same_minute(*st, item)) {
    return false;
  }
  ZipArchive& archive = *zip->archive;
  // Loading puts this index's facts into the archive's cache, from which the checksum is taken
  // below; the item's data is not decompressed.
  if (zip_load_item(archive, item.index) != ZipOk) return false;
  const std::optional<uint32_t> crc = crc_of_file(path);
  return crc && *crc == archive.cached_facts.crc;
}

// The folder gets an entry in `found` even when the search fails or finds nothing, and names from
// an earlier call are dropped. `folder` must not be null, since it becomes the map key.
void FindZipFiles(const char16_t* folder, std::map<std::u16string, std::vector<std::u16string>>& found) {
  std::vector<std::u16string>& names = found[folder];
  names.clear();
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(path_join(folder, u"*.zip").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  std::sort(names.begin(), names.end());
}

}  // namespace vexo::deploy
