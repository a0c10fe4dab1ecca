// The packets of the upgrade download, decoded apart from the link: the answers of cmd_filedown,
// one per chunk,
//
//   int32 status (0 = ok) at 0 | file name at 4 | int32 total size at 132 | int32 offset at 136 |
//   u8 more chunks follow at 140 | int32 chunk length at 141 | chunk from 145
//
// and the package list (command 0x10005): int32 n, then n bytes of text, entries separated by
// ';', each "<name>,<display name in UTF-8>,<version>,<file name>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::shell {

inline constexpr size_t kChunkHeaderBytes = 145;
inline constexpr size_t kUpdaterLimit = 5u << 20;   // the updater program
inline constexpr size_t kPackageLimit = 10u << 20;  // one package

// A download in progress: the bytes so far and the total the first chunk announced.
struct DownloadProgress {
  std::string bytes;
  int64_t total = -1;
};

enum class ChunkResult { more, done, failed };

// Takes one answer chunk. Failed unless: the answer holds the header, status 0, a total of 0 to
// `limit` (the same in every chunk), an offset equal to the bytes so far, a chunk length of 0 or
// more with offset + length within the total and 145 + length within the answer. Done when the
// more-flag is clear and the bytes reached the total (failed when they fall short).
ChunkResult TakeDownloadChunk(std::string_view answer, size_t limit, DownloadProgress& progress);

// The entries of a package-list answer: nullopt when the answer is shorter than 4 bytes, its
// length is below 1 or runs past the answer. Empty pieces between ';' are dropped.
std::optional<std::vector<std::string>> ParsePackageList(std::string_view answer);

// One entry of the list.
struct PackageEntry {
  std::string name;          // at most 19 bytes
  std::u16string display;    // from UTF-8
  std::string version;       // at most 9 bytes
  std::string file;          // ANSI, at most 29 bytes
};
// nullopt for an entry of more or fewer than four fields, or fields longer than their limits.
std::optional<PackageEntry> ParsePackageEntry(std::string_view entry);

// True when `file` may name a file in the update folder: not empty, no '\', '/', ':' or "..".
bool PackageFileNameSafe(std::string_view file);

}  // namespace vexo::shell
