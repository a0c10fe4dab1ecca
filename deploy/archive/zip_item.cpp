// ZipGetItem: an item's cleaned name, attributes, sizes and times, read once per index.
#include <sys/stat.h>

#include <cstring>

#include "deploy/archive/internal/item_name.h"
#include "deploy/archive/internal/zip_state.h"
#include "platform/files/files.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"

namespace vexo::deploy {
namespace {

constexpr uint64_t kUnixEpochAsFileTime = 11644473600ull;  // seconds from 1601 to 1970
constexpr uint32_t kUtf8NameFlag = 1u << 11;
constexpr size_t kMaxRawName = 1023;  // longer names are refused (above 259 characters)
constexpr size_t kMaxExtraField = 65535;

FILETIME filetime_from(uint64_t value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

uint64_t filetime_value(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The seconds are signed, so times before 1970 work too: -1 becomes 11644473599 seconds after 1601
// and is then scaled to 100 ns ticks.
FILETIME filetime_from_unix_seconds(int32_t seconds) {
  return filetime_from((static_cast<int64_t>(seconds) + kUnixEpochAsFileTime) * 10000000ull);
}

// A local FILETIME as UTC (by TZ); {0, 0} stays {0, 0}.
FILETIME local_to_utc(const FILETIME& local) {
  SYSTEMTIME st{};
  int64_t unix_ms = 0;
  if (filetime_value(local) == 0 || !FileTimeToSystemTime(&local, &st) || !local_time_to_unix_ms(st, &unix_ms)) {
    return FILETIME{0, 0};
  }
  // The epoch is shifted in milliseconds, then each millisecond becomes 10,000 ticks.
  return filetime_from(static_cast<uint64_t>(unix_ms + static_cast<int64_t>(kUnixEpochAsFileTime) * 1000) * 10000ull);
}

// For these hosts attributes_from reads the external field as DOS attribute bits; all others are
// treated as Unix, with the mode in the upper half.
bool is_dos_host(uint32_t host) { return host == 0 || host == 7 || host == 11 || host == 14; }

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
// overflow an int. The result is signed, as the timestamps are.
int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Applies the first "UT" block of a local extra field: flags, then the modification, access and
// creation times for the flags set. Each block's size is bounded by the bytes the field has.
void apply_extended_timestamp(const uint8_t* extra, size_t size, ZipItem& item) {
  size_t at = 0;
  // A block has a 4-byte header, tag and length, and one with data needs at least a fifth byte. An
  // empty field never enters the loop, so its null data pointer is not read.
  while (size - at >= 5) {
    const uint16_t tag = le16(extra + at);
    const size_t block = le16(extra + at + 2);
    const size_t data = at + 4;
    // A block that claims more bytes than remain ends the scan, and the item keeps the times it
    // already has.
    if (block > size - data) return;
    if (tag == 0x5455) {
      const uint8_t flags = extra[data];
      size_t field = data + 1;
      const size_t end = data + block;
      FILETIME* targets[] = {&item.mtime, &item.atime, &item.ctime};
      // Times are packed without gaps for unset flags. With flags 5, the modification time is at
      // data + 1 and the creation time at data + 5; the access time is left alone.
      for (int bit = 0; bit < 3; ++bit) {
        if ((flags & (1u << bit)) == 0) continue;
        // Flags may promise more times than the block holds; those already applied stay.
        if (end < field + 4) return;
        *targets[bit] = filetime_from_unix_seconds(le32(extra + field));
        field += 4;
      }
      return;
    }
    at = data + block;
  }
}

// Reads the current item's local extra field (the reader stands on the item).
ZipResult read_local_extra(ZipArchive& archive, std::vector<uint8_t>* extra) {
  // minizip gives the local extra field only for an open item. The last argument opens it raw, so
  // no decompression is set up.
  if (unzOpenCurrentFile2(archive.reader, nullptr, nullptr, 1) != UNZ_OK) return ZipCorrupt;
  // With a null buffer the call returns the size of the field instead of copying it.
  const int size = unzGetLocalExtrafield(archive.reader, nullptr, 0);
  ZipResult code = ZipOk;
  if (size < 0) {
    code = ZipReadError;
  } else if (size > 0) {
    extra->resize(static_cast<size_t>(std::min<int>(size, kMaxExtraField)));
    const int got = unzGetLocalExtrafield(archive.reader, extra->data(), static_cast<unsigned>(extra->size()));
    if (got != static_cast<int>(extra->size())) code = ZipReadError;
  }
  unzCloseCurrentFile(archive.reader);
  return code;
}

// A Unix mode is translated to the few attributes callers use: 0100444 gives ARCHIVE and READONLY,
// 040755 gives ARCHIVE and DIRECTORY. The DOS branch leaves `mode` untouched.
DWORD attributes_from(uint32_t host, uint32_t external, bool* unix_host, uint32_t* mode, bool* safe_kind) {
  *safe_kind = true;
  if (is_dos_host(host)) {
    *unix_host = false;
    return external & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE);
  }
  *unix_host = true;
  const uint32_t unix_mode = external >> 16;
  *mode = unix_mode & 07777;
  // Only regular files, directories and modes without a type pass; a symbolic link or a device
  // makes the whole item ZipUnsafeEntry.
  const uint32_t kind = unix_mode & S_IFMT;
  *safe_kind = kind == 0 || kind == S_IFREG || kind == S_IFDIR;
  DWORD attr = FILE_ATTRIBUTE_ARCHIVE;
  // Bit 30 is the directory bit of the mode (040000) and bit 23 the owner's write bit (0200), both
  // shifted up by 16.
  if ((external & (1u << 30)) != 0) attr |= FILE_ATTRIBUTE_DIRECTORY;
  if ((external & (1u << 23)) == 0) attr |= FILE_ATTRIBUTE_READONLY;
  return attr;
}

// All steps that can fail with a read error come before `item` and `facts` are reset, so such a
// failure leaves them as they were. ZipUnsafeEntry is different: both are filled completely. The
// reader ends up on this item, with the item closed.
ZipResult read_item(ZipArchive& archive, int32_t index, ZipItem& item, ZipItemFacts& facts) {
  if (ZipResult moved = zip_go_to_item(archive, index); moved != ZipOk) return moved;
  unz_file_info64 info{};
  std::string raw(kMaxRawName + 1, '\0');
  if (unzGetCurrentFileInfo64(archive.reader, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0,
                              nullptr, 0) != UNZ_OK) {
    return ZipReadError;
  }
  // `size_filename` is the stored length, even when minizip copied less. A 1500-byte name is cut
  // to 1023 here, and the length comparison for `facts.safe` then refuses it.
  raw.resize(std::min<size_t>(info.size_filename, kMaxRawName));
  std::vector<uint8_t> extra;
  if (ZipResult local = read_local_extra(archive, &extra); local != ZipOk) return local;

  item = ZipItem{};
  facts = ZipItemFacts{};
  item.index = index;
  // The item's flag chooses the encoding: UTF-8 when it is set, GBK otherwise. If decoding fails,
  // the name stays empty and the item is unsafe.
  const std::optional<std::u16string> decoded =
      (info.flag & kUtf8NameFlag) != 0 ? utf8_to_u16(raw) : gbk_to_u16(raw);
  const std::u16string name = decoded ? clean_item_name(*decoded) : std::u16string();
  // Only the copy in the item is cut; the safety check below sees the full cleaned name.
  const size_t kept = std::min(name.size(), kZipMaxName);
  std::memcpy(item.name, name.data(), kept * sizeof(char16_t));
  bool safe_kind = true;
  item.attr = attributes_from(static_cast<uint32_t>(info.version >> 8), static_cast<uint32_t>(info.external_fa),
                              &facts.unix_host, &facts.unix_mode, &safe_kind);
  // The narrowing loses nothing, because opening the archive refuses any item whose sizes exceed
  // 32 bits.
  item.comp_size = static_cast<uint32_t>(info.compressed_size);
  item.unc_size = static_cast<uint32_t>(info.uncompressed_size);
  const FILETIME dos = local_to_utc(ZipDosTimeToFileTime(static_cast<uint16_t>(info.dosDate & 0xFFFF),
                                                         static_cast<uint16_t>(info.dosDate >> 16)));
  // The DOS time, local and in two-second steps, fills all three fields first; the extended block
  // then replaces the ones it carries. In the other order the UTC times would be lost.
  item.atime = item.ctime = item.mtime = dos;
  apply_extended_timestamp(extra.data(), extra.size(), item);
  facts.crc = static_cast<uint32_t>(info.crc);
  facts.encrypted = (info.flag & 1u) != 0;
  facts.safe = decoded.has_value() && safe_kind && is_safe_item_name(name) && raw.size() == info.size_filename;
  return facts.safe ? ZipOk : ZipUnsafeEntry;
}

}  // namespace

// The date packs year - 1980, month and day, the time packs hour, minute and half the seconds.
// Date 0x5A21 is 45, 1, 1, so 2025-01-01; time 0x6C20 is 13:33:00. A date of 0 has month 0, which
// does not convert, and gives {0, 0}.
FILETIME ZipDosTimeToFileTime(uint16_t dos_time, uint16_t dos_date) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(dos_date / 512 + 1980);
  st.wMonth = static_cast<WORD>((dos_date / 32) % 16);
  st.wDay = static_cast<WORD>(dos_date % 32);
  st.wHour = static_cast<WORD>((dos_time / 2048) % 32);
  st.wMinute = static_cast<WORD>((dos_time / 32) % 64);
  st.wSecond = static_cast<WORD>((dos_time % 32) * 2);
  FILETIME out{0, 0};
  if (!SystemTimeToFileTime(&st, &out)) return FILETIME{0, 0};
  return out;
}

// `index` must be within 0 to count - 1; it is not checked here. The positions saved at opening
// allow a direct jump instead of a walk through the directory.
ZipResult zip_go_to_item(ZipArchive& archive, int32_t index) {
  unz64_file_pos position = archive.positions[static_cast<size_t>(index)];
  return unzGoToFilePos64(archive.reader, &position) == UNZ_OK ? ZipOk : ZipReadError;
}

// The cache holds one item. An unsafe item is cached as well, so asking again gives the same code
// without reading.
ZipResult zip_load_item(ZipArchive& archive, int32_t index) {
  if (index == archive.cached_index && index >= 0) return archive.cached_facts.safe ? ZipOk : ZipUnsafeEntry;
  ZipItem item{};
  ZipItemFacts facts;
  const ZipResult code = read_item(archive, index, item, facts);
  // After a read error the cache still describes the previous item, with its index.
  if (code != ZipOk && code != ZipUnsafeEntry) return code;
  archive.cached = item;
  archive.cached_facts = facts;
  archive.cached_index = index;
  return code;
}

ZipResult ZipGetItem(ZipHandle* zip, ZipItem& item, int32_t index) {
  if (zip == nullptr || zip->kind != kZipKindFile) return zip_result(ZipWrongMode);
  ZipArchive& archive = *zip->archive;
  if (index < -1 || index >= archive.count) return zip_result(ZipBadArgs);
  // Loading moves the reader, which has a single current item, so an item still open for reading
  // is closed first. Its unread data is no longer available to the caller.
  if (archive.open_item >= 0) {
    unzCloseCurrentFile(archive.reader);
    archive.open_item = -1;
  }
  // Index -1 asks for the archive as a whole: the item is blank except for `index`, which carries
  // the number of items.
  if (index == -1) {
    item = ZipItem{};
    item.index = archive.count;
    return zip_result(ZipOk);
  }
  const ZipResult code = zip_load_item(archive, index);
  // An unsafe item is still handed out together with its code; after a read error the cached index
  // differs and the caller's item is left alone.
  if (archive.cached_index == index) item = archive.cached;
  return zip_result(code);
}

}  // namespace vexo::deploy
