// The state behind a ZipHandle and the pieces of the archive layer that share it. Owned by the
// handle; one thread at a time.
#pragma once

#include <minizip/unzip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deploy/archive/zip_archive.h"

namespace vexo::deploy {

// What the ioapi reads from: a platform file handle (read through a buffer, as minizip reads
// headers a byte at a time), or bytes in memory.
struct ZipSource {
  HANDLE file = nullptr;          // open archive file, or null for memory
  std::vector<uint8_t> memory;    // the bytes of a memory archive
  uint64_t file_size = 0;         // size of the file, taken at open (others may only read it)
  uint64_t position = 0;          // read position (file or memory)
  uint64_t read_calls = 0;        // reads asked of the source (tests: a cached item reads nothing)
  std::vector<uint8_t> buffer;    // file bytes from buffer_start on
  uint64_t buffer_start = 0;
};

// The checks ZipGetItem made of an item that ZipExtractItem needs.
struct ZipItemFacts {
  bool safe = false;        // name and kind may be written
  bool unix_host = false;   // mode comes from the high 16 bits of the external attributes
  uint32_t unix_mode = 0;   // permission bits of a Unix entry
  uint32_t crc = 0;         // CRC-32 the central directory declares
  bool encrypted = false;   // bit 0 of the flags
};

struct ZipArchive {
  unzFile reader = nullptr;       // the minizip reader, null before opening
  int32_t open_item = -1;         // item opened for reading, -1 when none
  ZipItem cached{};               // the last item read, valid when cached_index >= 0
  int32_t cached_index = -1;
  ZipItemFacts cached_facts;
  int32_t count = 0;              // number of items
  std::vector<unz64_file_pos> positions;  // central directory position of each item
  uint64_t declared_total = 0;    // sum of the declared uncompressed sizes
  std::vector<uint8_t> buffer;    // read buffer of 16,384 bytes, made on first extraction
  std::u16string base;            // base folder, ending in '/' or '\'
  bool base_usable = true;        // false when the base was too long to keep whole
  std::optional<bool> room_checked;  // free space below the current base, checked once
  int base_fd = -1;               // the base folder, open once per base
  std::u16string folder_path;     // the folder below the base that folder_fd holds open
  int folder_fd = -1;
  std::unique_ptr<ZipSource> source;
};

constexpr size_t kZipReadBuffer = 16384;
constexpr size_t kZipMaxName = 259;

// The reader over `source` (our own ioapi); null when it is no zip archive.
unzFile zip_open_reader(ZipSource* source);

// Moves the reader onto item `index` (0 <= index < count).
ZipResult zip_go_to_item(ZipArchive& archive, int32_t index);

// Ensures the cached item is item `index` (reads it unless it already is). ZipOk, or the code of
// ZipGetItem.
ZipResult zip_load_item(ZipArchive& archive, int32_t index);

// Closes the open folders of the base (a new base, or the archive closes).
void zip_close_folders(ZipArchive& archive);

// Sets the layer's last result and returns it.
ZipResult zip_result(ZipResult code);

}  // namespace vexo::deploy
