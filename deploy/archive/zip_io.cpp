// Our own ioapi for minizip: reads through a platform file handle or from bytes in memory, and
// counts the reads (a cached item must read nothing).
#include <algorithm>
#include <cstring>

#include "deploy/archive/internal/zip_state.h"
#include "platform/files/files.h"

namespace vexo::deploy {
namespace {

voidpf ZCALLBACK source_open(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
  return opaque;
}

uLong ZCALLBACK source_read(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* source = static_cast<ZipSource*>(stream);
  ++source->read_calls;
  if (source->file == nullptr) {
    const uint64_t left = source->memory.size() - std::min<uint64_t>(source->position, source->memory.size());
    const uLong count = static_cast<uLong>(std::min<uint64_t>(size, left));
    if (count > 0) std::memcpy(buffer, source->memory.data() + source->position, count);
    source->position += count;
    return count;
  }
  uLong done = 0;
  while (done < size) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<uLong>(size - done, 1u << 30));
    if (!ReadFile(source->file, static_cast<char*>(buffer) + done, ask, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

uLong ZCALLBACK source_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK source_tell(voidpf, voidpf stream) {
  auto* source = static_cast<ZipSource*>(stream);
  if (source->file == nullptr) return source->position;
  LONG high = 0;
  const DWORD low = SetFilePointer(source->file, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return static_cast<ZPOS64_T>(-1);
  return (static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low;
}

long ZCALLBACK source_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* source = static_cast<ZipSource*>(stream);
  if (source->file == nullptr) {
    const uint64_t size = source->memory.size();
    uint64_t base = 0;
    switch (origin) {
      case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
      case ZLIB_FILEFUNC_SEEK_CUR: base = source->position; break;
      case ZLIB_FILEFUNC_SEEK_END: base = size; break;
      default: return -1;
    }
    if (base > size || offset > size - base) return -1;
    source->position = base + offset;
    return 0;
  }
  DWORD method = FILE_BEGIN;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: method = FILE_BEGIN; break;
    case ZLIB_FILEFUNC_SEEK_CUR: method = FILE_CURRENT; break;
    case ZLIB_FILEFUNC_SEEK_END: method = FILE_END; break;
    default: return -1;
  }
  if (offset > static_cast<ZPOS64_T>(INT64_MAX)) return -1;
  LONG high = static_cast<LONG>(offset >> 32);
  const DWORD low = SetFilePointer(source->file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
  return 0;
}

int ZCALLBACK source_close(voidpf, voidpf) { return 0; }

int ZCALLBACK source_error(voidpf, voidpf) { return 0; }

}  // namespace

unzFile zip_open_reader(ZipSource* source) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = source_open;
  functions.zread_file = source_read;
  functions.zwrite_file = source_write;
  functions.ztell64_file = source_tell;
  functions.zseek64_file = source_seek;
  functions.zclose_file = source_close;
  functions.zerror_file = source_error;
  functions.opaque = source;
  return unzOpen2_64("archive", &functions);
}

}  // namespace vexo::deploy
