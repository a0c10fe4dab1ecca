// A skin packed as a zip archive, from a file or from a zip image in memory (minizip over zlib,
// with a memory ioapi of our own for images). Entries are found by name without regard to case
// (ASCII letters) and extracted whole into memory; no entry is extracted to disk.
//
// Archives are outside input: an entry's declared size is bounded (kMaxSkinFileSize) before
// anything is allocated, and an extraction counts only when it yields exactly the declared
// number of bytes with a good CRC.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace vexo::guibase {

// The largest skin file (description, picture, cursor) read from a folder or an archive.
constexpr size_t kMaxSkinFileSize = size_t{64} << 20;

class SkinArchive {
 public:
  // Opens the zip file at `path` (a program path). Null with *reason set when it cannot.
  static std::unique_ptr<SkinArchive> open_file(std::u16string_view path, std::string* reason);
  // Opens a zip image; the archive keeps its own copy of the bytes. Null with *reason set.
  static std::unique_ptr<SkinArchive> open_memory(const BYTE* data, size_t size, std::string* reason);

  ~SkinArchive();
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  // Extracts the entry whose name equals `name` (UTF-8, '/' between folders) without regard to
  // ASCII case, the first such entry in the archive. False with *reason set when there is none,
  // its declared size passes kMaxSkinFileSize, or it does not inflate to exactly its declared
  // size with a good CRC.
  bool extract(std::string_view name, std::vector<BYTE>* out, std::string* reason);

  // A zip image and the read position of the stream minizip reads it through.
  struct Memory;

 private:
  SkinArchive() = default;

  void* zip_ = nullptr;             // unzFile
  std::unique_ptr<Memory> memory_;  // the image and its read position, for open_memory
};

}  // namespace vexo::guibase
