/*
 * Turns the raw answers of the upgrade download into values, without any input or output of its
 * own. Both answer parsers compare the lengths an answer claims with its real size before copying
 * from it. DownloadProgress, kept by the caller, ties the chunks of one file together; the package
 * list is first cut into entries, and each entry then into its fields.
 */
#include "terminal/shell/upgrade_packets.h"

#include <cstring>

#include "platform/text/text.h"

namespace vexo::shell {

namespace {

// Copies the bytes because fields such as the one at 141 are not aligned. The caller must have
// made sure that at + 4 lies within the bytes.
int32_t get32(std::string_view bytes, size_t at) {
  int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Keeps empty pieces, so "a,,b" gives three and an empty text gives one. The pieces point into
// `text` and are valid only as long as it is.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t at = 0;
  for (;;) {
    const size_t next = text.find(separator, at);
    pieces.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return pieces;
    at = next + 1;
  }
}

}  // namespace

ChunkResult TakeDownloadChunk(std::string_view answer, size_t limit, DownloadProgress& progress) {
  if (answer.size() < kChunkHeaderBytes || get32(answer, 0) != 0) return ChunkResult::failed;
  // Held in 64 bits so that offset + length cannot overflow. With a total of 1000, a first chunk
  // of 600 at offset 0 must be followed by one at offset 600 with the same total; 400 more bytes
  // and a clear flag then give done.
  const int64_t total = get32(answer, 132);
  const int64_t offset = get32(answer, 136);
  const bool more = answer[140] != 0;
  const int64_t length = get32(answer, 141);
  if (total < 0 || static_cast<uint64_t>(total) > limit || (progress.total >= 0 && total != progress.total) ||
      offset != static_cast<int64_t>(progress.bytes.size()) || length < 0 || offset + length > total ||
      static_cast<uint64_t>(length) > answer.size() - kChunkHeaderBytes) {
    return ChunkResult::failed;
  }
  progress.total = total;
  progress.bytes.append(answer.substr(kChunkHeaderBytes, static_cast<size_t>(length)));
  if (more) return ChunkResult::more;
  return static_cast<int64_t>(progress.bytes.size()) == total ? ChunkResult::done : ChunkResult::failed;
}

std::optional<std::vector<std::string>> ParsePackageList(std::string_view answer) {
  if (answer.size() < 4) return std::nullopt;
  const int32_t n = get32(answer, 0);
  if (n < 1 || static_cast<size_t>(n) > answer.size() - 4) return std::nullopt;
  std::vector<std::string> entries;
  for (std::string_view piece : split(answer.substr(4, static_cast<size_t>(n)), ';')) {
    if (!piece.empty()) entries.emplace_back(piece);
  }
  return entries;
}

std::optional<PackageEntry> ParsePackageEntry(std::string_view entry) {
  const std::vector<std::string_view> fields = split(entry, ',');
  // The count must be exact, so a comma inside the display name rejects the entry. The version and
  // file name may be empty here; PackageFileNameSafe turns down the empty file name later.
  if (fields.size() != 4 || fields[0].empty() || fields[0].size() > 19 || fields[2].size() > 9 || fields[3].size() > 29) {
    return std::nullopt;
  }
  PackageEntry parsed;
  parsed.name = fields[0];
  parsed.display = vexo::utf8_to_u16(fields[1], vexo::OnInvalid::replace).value_or(u"");
  parsed.version = fields[2];
  parsed.file = fields[3];
  return parsed;
}

bool PackageFileNameSafe(std::string_view file) {
  return !file.empty() && file.find_first_of("\\/:") == std::string_view::npos && file.find("..") == std::string_view::npos;
}

}  // namespace vexo::shell
