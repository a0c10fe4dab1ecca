// Our own ioapi for minizip: reads through a platform file handle (buffered) or from bytes in
// memory, and counts the reads (a cached item must read nothing).
#include <algorithm>
#include <cstring>

#include "deploy/archive/internal/zip_state.h"
#include "platform/files/files.h"

namespace vexo::deploy {
namespace {

// The opaque pointer is the ZipSource and is handed back as the stream, so the other callbacks
// receive it as their `stream`. The name is ignored and write modes are refused.
voidpf ZCALLBACK source_open(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
  return opaque;
}

constexpr size_t kFileBuffer = 64 * 1024;

// Reads up to `size` bytes of the file at `offset` into `out`; the count read.
uLong read_file_at(HANDLE file, uint64_t offset, uint8_t* out, uLong size) {
  LONG high = static_cast<LONG>(offset >> 32);
  // INVALID_SET_FILE_POINTER is also the low half of a valid position such as 0x1FFFFFFFF, so the
  // return value alone does not show a failure.
  if (SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    return 0;
  }
  uLong done = 0;
  while (done < size) {
    DWORD got = 0;
    // uLong can be wider than DWORD, so one request is capped at 1 GiB and the loop asks for the
    // rest. An error or the end of the file leaves a short count.
    const DWORD ask = static_cast<DWORD>(std::min<uLong>(size - done, 1u << 30));
    if (!ReadFile(file, out + done, ask, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

uLong read_memory(ZipSource* source, uint8_t* out, uLong size) {
  // Clamping the position keeps the subtraction from wrapping. With 100 bytes, position 90 and a
  // request for 20, `left` is 10 and 10 bytes are copied.
  const uint64_t left = source->memory.size() - std::min<uint64_t>(source->position, source->memory.size());
  const uLong count = static_cast<uLong>(std::min<uint64_t>(size, left));
  if (count > 0) std::memcpy(out, source->memory.data() + source->position, count);
  source->position += count;
  return count;
}

// Serves small reads from the buffer, refilled at the position; large ones go straight to the file.
uLong read_buffered(ZipSource* source, uint8_t* out, uLong size) {
  uLong done = 0;
  while (done < size) {
    const uint64_t at = source->position;
    // The buffer covers the file from `buffer_start` for its current size; an empty buffer matches
    // no position, so the first read falls through to a refill.
    if (at >= source->buffer_start && at < source->buffer_start + source->buffer.size()) {
      const size_t offset = static_cast<size_t>(at - source->buffer_start);
      const uLong count = static_cast<uLong>(std::min<size_t>(size - done, source->buffer.size() - offset));
      std::memcpy(out + done, source->buffer.data() + offset, count);
      done += count;
      source->position += count;
      continue;
    }
    // The test uses what is still missing, not the original request: with 100 buffered bytes and a
    // request for 70000, 100 are copied and the other 69900 are read directly. The buffer keeps
    // its old range, which stays valid for a later seek back.
    if (size - done >= kFileBuffer) {
      const uLong got = read_file_at(source->file, at, out + done, size - done);
      done += got;
      source->position += got;
      break;
    }
    source->buffer.resize(kFileBuffer);
    const uLong got = read_file_at(source->file, at, source->buffer.data(), kFileBuffer);
    // Cutting the buffer to the bytes really read keeps the range test above from serving the zero
    // fill or stale bytes after a short read near the end.
    source->buffer.resize(got);
    source->buffer_start = at;
    if (got == 0) break;
  }
  return done;
}

uLong ZCALLBACK source_read(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* source = static_cast<ZipSource*>(stream);
  // Counts calls from minizip, including those answered from the buffer or from memory.
  ++source->read_calls;
  auto* out = static_cast<uint8_t*>(buffer);
  // A null file handle marks a source whose bytes are in memory.
  return source->file == nullptr ? read_memory(source, out, size) : read_buffered(source, out, size);
}

uLong ZCALLBACK source_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK source_tell(voidpf, voidpf stream) { return static_cast<ZipSource*>(stream)->position; }

// Offsets are unsigned, so a seek only goes forward from its origin; from the end only offset 0 is
// accepted. The position may equal the size but not pass it, and a refused seek leaves it
// unchanged.
long ZCALLBACK source_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* source = static_cast<ZipSource*>(stream);
  const uint64_t size = source->file == nullptr ? source->memory.size() : source->file_size;
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = source->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = size; break;
    default: return -1;
  }
  // Comparing with `size - base` instead of adding first keeps a huge offset from wrapping round
  // to a small position.
  if (base > size || offset > size - base) return -1;
  source->position = base + offset;
  return 0;
}

// Nothing is released here: the file handle belongs to whoever owns the ZipSource and is closed
// after the reader.
int ZCALLBACK source_close(voidpf, voidpf) { return 0; }

// No error state is kept; a failed read shows only as a count smaller than the one asked for.
int ZCALLBACK source_error(voidpf, voidpf) { return 0; }

}  // namespace

// The source must outlive the reader, which keeps the pointer for every later read. The name
// "archive" opens nothing, as source_open ignores it.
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
