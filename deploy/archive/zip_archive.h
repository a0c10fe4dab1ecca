// The deployment programs' archive layer: open a zip archive, list its items (names, attributes,
// sizes, times) and write one item below a base folder with its mode and times. The
// self-extracting setup, the installer's install thread and the updater unpack through it.
//
// Archives come from outside, so every item is checked before anything is written:
//  - names are cleaned of drive letters, leading separators and ".." steps; a name that still
//    holds a ".." component or a control character, is empty, longer than 259 characters, or
//    cannot be decoded (UTF-8 when its writer set bit 11, else GBK) is refused (ZipUnsafeEntry);
//  - entries of Unix hosts that are symbolic links, devices, FIFOs or sockets are refused;
//  - folders below the base are walked without following links: a link or a non-folder on the
//    way fails the item;
//  - at open, the sizes the archive declares are added up and checked against
//    kZipMaxTotalSize; before the first write below a base, against the free space there;
//  - a file is written under a temporary name beside its target, checked (size as declared,
//    CRC-32) and only then renamed over the target; a failed item leaves no file behind.
//
// Ownership: ZipOpenArchive gives a ZipHandle the caller frees with ZipCloseArchive. A handle is
// used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

namespace vexo::deploy {

// The archive's state (internal/zip_state.h).
struct ZipArchive;

// The wrapped handle the callers hold: kind 1 is an archive opened from a file (or memory).
struct ZipHandle {
  int32_t kind;
  ZipArchive* archive;
};
constexpr int32_t kZipKindFile = 1;

#pragma pack(push, 1)
// One item of an archive, as ZipGetItem gives it.
struct ZipItem {
  int32_t index;       //   0: item number; for index -1 the number of items
  char16_t name[260];  //   4: cleaned name, at most 259 characters and a terminator
  DWORD attr;          // 524: FILE_ATTRIBUTE_* built from the host's attributes
  FILETIME atime;      // 528: last access, UTC (0: unknown)
  FILETIME ctime;      // 536: creation, UTC (0: unknown)
  FILETIME mtime;      // 544: last write, UTC (0: unknown)
  uint32_t comp_size;  // 552: compressed size
  uint32_t unc_size;   // 556: uncompressed size
};
#pragma pack(pop)
static_assert(sizeof(ZipItem) == 560);
static_assert(offsetof(ZipItem, name) == 4);
static_assert(offsetof(ZipItem, attr) == 524);
static_assert(offsetof(ZipItem, atime) == 528);
static_assert(offsetof(ZipItem, ctime) == 536);
static_assert(offsetof(ZipItem, mtime) == 544);
static_assert(offsetof(ZipItem, comp_size) == 552);
static_assert(offsetof(ZipItem, unc_size) == 556);

enum ZipResult : uint32_t {
  ZipOk = 0,
  ZipNoFile = 0x200,          // archive or target cannot be opened or created; not a zip
  ZipBadCrc = 0x300,          // the item's data fails its CRC-32
  ZipWriteError = 0x400,      // writing a target file failed
  ZipCorrupt = 0x700,         // an item's local header cannot be read
  ZipReadError = 0x800,       // reading the archive failed, or it cannot be positioned
  ZipPassword = 0x1000,       // the item needs a password
  ZipBadArgs = 0x10000,       // item index out of range
  ZipUnsafeEntry = 0x20000,   // the item's name, kind or target path is refused
  ZipTooLarge = 0x40000,      // declared sizes above the cap or the free space
  ZipWrongMode = 0x80000,     // the handle is not an archive opened from a file
  ZipNotInitialised = 0x1000000,
  ZipInflateError = 0x5000000,  // inflating failed, stopped early or gave more than declared
};

// Upper bound of the sum of an archive's declared sizes (a build setting).
#ifndef VEXO_ARCHIVE_MAX_TOTAL
#define VEXO_ARCHIVE_MAX_TOTAL (2ull << 30)
#endif
constexpr uint64_t kZipMaxTotalSize = VEXO_ARCHIVE_MAX_TOTAL;

// The code of the last call of this layer that failed or succeeded (callers keep it, show none).
ZipResult ZipLastResult();

// Opens the archive file at `path` (read, shared for reading). The base folder starts as the
// current folder. Null on failure (ZipNoFile: missing or not a zip; ZipTooLarge: declared sizes
// above kZipMaxTotalSize; ZipReadError), the code kept as ZipLastResult().
ZipHandle* ZipOpenArchive(const char16_t* path);
// The same over `size` bytes at `data`, copied into the handle (fuzzing, tests).
ZipHandle* ZipOpenArchiveMemory(const void* data, size_t size);

// Sets the folder items are written below; "/" is appended when it ends in neither "/" nor "\".
// A folder of 260 characters or more is kept as unusable: every later write fails. Returns 0.
ZipResult ZipSetBaseDir(ZipHandle* zip, const char16_t* folder);

// index -1: `item.index` = number of items, the rest zeroed. 0 and above: that item (asking for the
// same index again reads nothing). ZipBadArgs for an index out of range, ZipCorrupt / ZipReadError
// for a damaged header. ZipUnsafeEntry fills `item` but tells the caller not to write it.
ZipResult ZipGetItem(ZipHandle* zip, ZipItem& item, int32_t index);

// Writes item `index` as `target`: a relative target below the base folder, an absolute one (the
// caller's own path) as it stands. Folders are created; a file gets its mode (Unix entries: mode
// & 0755; DOS entries 0644, 0444 when read-only) and its access and write times. Any failure leaves
// the target as it was.
ZipResult ZipExtractItem(ZipHandle* zip, const char16_t* target, int32_t index);

// Creates every folder of the relative `path` below `base` (the base itself when missing), walking
// below the base without following links; with a null base, `path` is the caller's absolute path,
// created like `mkdir -p`. False when a folder cannot be made or a link or file is in the way.
bool ZipEnsureFolder(const char16_t* base, const char16_t* path);

// Closes the reader and frees the handle (null is fine).
void ZipCloseArchive(ZipHandle* zip);

// A DOS time and date as a FILETIME of local time; {0, 0} when they are no calendar date.
FILETIME ZipDosTimeToFileTime(uint16_t dos_time, uint16_t dos_date);

// True when the file at `path` exists and its last-write time equals the item's mtime to the
// minute (UTC; seconds ignored).
bool IsSameFileTime(const char16_t* path, const ZipItem& item);

// True when the regular file at `path` (not a link) has the item's time to the minute, its size
// and its CRC-32, or, for a folder item, when `path` is a folder (not a link): the item need not be
// written again.
bool IsSameFile(ZipHandle* zip, const char16_t* path, const ZipItem& item);

// The "*.zip" files of `folder` (folders left out), sorted by name, stored as found[folder].
void FindZipFiles(const char16_t* folder, std::map<std::u16string, std::vector<std::u16string>>& found);

}  // namespace vexo::deploy
