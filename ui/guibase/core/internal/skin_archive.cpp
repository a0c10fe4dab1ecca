#include "ui/guibase/core/internal/skin_archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

#include "platform/files/path.h"
#include "platform/text/text.h"
#include "ui/guibase/core/internal/ascii.h"

namespace vexo::guibase {

// The zip image and the read position of the one stream minizip opens on it.
struct SkinArchive::Memory {
  std::vector<BYTE> bytes;
  uint64_t position = 0;
};

namespace {

voidpf ZCALLBACK memory_open(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
  return opaque;
}

uLong ZCALLBACK memory_read(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* memory = static_cast<SkinArchive::Memory*>(stream);
  const uint64_t left = memory->bytes.size() - memory->position;
  const uLong count = static_cast<uLong>(std::min<uint64_t>(size, left));
  std::memcpy(buffer, memory->bytes.data() + memory->position, count);
  memory->position += count;
  return count;
}

uLong ZCALLBACK memory_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memory_tell(voidpf, voidpf stream) {
  return static_cast<SkinArchive::Memory*>(stream)->position;
}

long ZCALLBACK memory_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* memory = static_cast<SkinArchive::Memory*>(stream);
  const uint64_t size = memory->bytes.size();
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = memory->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = size; break;
    default: return -1;
  }
  if (offset > size - base) return -1;
  memory->position = base + offset;
  return 0;
}

int ZCALLBACK memory_close(voidpf, voidpf) { return 0; }

int ZCALLBACK memory_error(voidpf, voidpf) { return 0; }

}  // namespace

std::unique_ptr<SkinArchive> SkinArchive::open_file(std::u16string_view path, std::string* reason) {
  const std::optional<std::string> native = native_path(path);
  if (!native) {
    *reason = "the archive path is not a valid file name";
    return nullptr;
  }
  std::unique_ptr<SkinArchive> archive(new SkinArchive);
  archive->zip_ = unzOpen64(native->c_str());
  if (archive->zip_ == nullptr) {
    *reason = "not a readable zip archive";
    return nullptr;
  }
  return archive;
}

std::unique_ptr<SkinArchive> SkinArchive::open_memory(const BYTE* data, size_t size,
                                                      std::string* reason) {
  std::unique_ptr<SkinArchive> archive(new SkinArchive);
  archive->memory_ = std::make_unique<Memory>();
  archive->memory_->bytes.assign(data, data + size);
  zlib_filefunc64_def functions{};
  functions.zopen64_file = memory_open;
  functions.zread_file = memory_read;
  functions.zwrite_file = memory_write;
  functions.ztell64_file = memory_tell;
  functions.zseek64_file = memory_seek;
  functions.zclose_file = memory_close;
  functions.zerror_file = memory_error;
  functions.opaque = archive->memory_.get();
  archive->zip_ = unzOpen2_64("memory", &functions);
  if (archive->zip_ == nullptr) {
    *reason = "not a readable zip archive";
    return nullptr;
  }
  return archive;
}

SkinArchive::~SkinArchive() {
  if (zip_ != nullptr) unzClose(zip_);
}

bool SkinArchive::extract(std::string_view name, std::vector<BYTE>* out, std::string* reason) {
  out->clear();
  unz_file_info64 info{};
  char entry_name[1024];
  bool found = false;
  for (int rc = unzGoToFirstFile(zip_); rc == UNZ_OK; rc = unzGoToNextFile(zip_)) {
    if (unzGetCurrentFileInfo64(zip_, &info, entry_name, sizeof entry_name, nullptr, 0, nullptr,
                                0) != UNZ_OK) {
      *reason = "damaged central directory";
      return false;
    }
    found = info.size_filename < sizeof entry_name && ascii_iequal(entry_name, name);
    if (found) break;
  }
  if (!found) {
    *reason = "no such entry in the archive";
    return false;
  }
  if (info.uncompressed_size > kMaxSkinFileSize) {
    *reason = format_a("entry declares %llu bytes, above the limit of %llu",
                       static_cast<unsigned long long>(info.uncompressed_size),
                       static_cast<unsigned long long>(kMaxSkinFileSize));
    return false;
  }
  if (unzOpenCurrentFile(zip_) != UNZ_OK) {
    *reason = "entry cannot be opened (method or header)";
    return false;
  }
  out->resize(static_cast<size_t>(info.uncompressed_size));
  size_t done = 0;
  int got = 0;
  while (done < out->size() &&
         (got = unzReadCurrentFile(zip_, out->data() + done,
                                   static_cast<unsigned>(out->size() - done))) > 0) {
    done += static_cast<size_t>(got);
  }
  const int closed = unzCloseCurrentFile(zip_);
  if (got < 0 || done != out->size()) {
    *reason = format_a("entry inflates to %zu of its %zu declared bytes", done, out->size());
  } else if (closed != UNZ_OK) {
    *reason = closed == UNZ_CRCERROR ? "entry fails its CRC check" : "entry is damaged";
  } else {
    return true;
  }
  out->clear();
  return false;
}

}  // namespace vexo::guibase
