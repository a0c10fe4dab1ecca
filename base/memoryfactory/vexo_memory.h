// vexo_memory: a growable byte buffer whose storage is always one block of the memory pool
// (vexo_memory_pool.h, included here so that this one header gives callers the whole pool).
//
//   +---------------------------+-----------------------------+
//   | bytes in use (length)     | zero bytes up to capacity   |
//   +---------------------------+-----------------------------+
//   ^ data                      ^ data + length               ^ data + capacity
//
// The buffer owns its block and gives it back to the pool when it is destroyed or released. It
// is never copied: a block moves between two buffers only through Attach.
//
// Threads: no lock of its own; one buffer is used by one thread at a time.
// Failures: a member that cannot get a block (pool exhausted, or a negative or overflowing size)
// returns null; see each member for what the buffer holds afterwards.
#pragma once

#include <cstdint>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "shared/export.h"

class VEXO_EXPORT vexo_memory {
 public:
  // Empty: length 0, capacity 0, data null.
  vexo_memory();
  // Gives the block back to the pool.
  ~vexo_memory();
  vexo_memory(const vexo_memory&) = delete;
  vexo_memory& operator=(const vexo_memory&) = delete;

  // Makes room for n bytes and zeroes the whole block: keeps the block when it holds n bytes,
  // else takes a pool block for n + 16 bytes. Sets length to n and returns data (null for
  // GetBuf(0) on a buffer without a block: nothing is taken).
  // On failure (n negative, n + 16 above 2^31 - 1, or pool exhausted) the buffer is left empty
  // (no block, length 0) and null is returned.
  char* GetBuf(int32_t n);

  // Gives the block back to the pool; the buffer is empty afterwards.
  void Release();

  // Replaces the contents with n bytes from source, followed by at least 16 zero bytes (a copied
  // 8-bit string is terminated). The source may lie inside this buffer. Returns data, or null on
  // failure (n negative or too large, null source with n > 0, pool exhausted); the buffer is then
  // empty, as after a failed GetBuf.
  char* Copy(const void* source, int32_t n);

  // Adds n bytes from source behind the contents, growing the block when needed; earlier bytes
  // are kept. The source may lie inside this buffer. n == 0 returns data untouched (null
  // included). On failure (n negative, size overflow, null source, pool exhausted) returns null
  // and keeps the old block and contents.
  char* Append(const void* source, int32_t n);

  // Makes the capacity at least n: takes a pool block for exactly n bytes, copies the bytes in
  // use into it and gives the old block back. Length is unchanged. Returns data, or null when the
  // pool failed (the old block and contents then stay).
  char* Extern(int32_t n);

  // The data pointer (null when the buffer holds no block).
  operator const char*() const { return data_; }

  // Copy(text, strlen(text)); a null text counts as length 0.
  vexo_memory& operator=(const char* text);
  // Append(text, strlen(text)); a null text appends nothing.
  vexo_memory& operator+=(const char* text);

  // Gives its own block back, takes over other's block, length and capacity, and leaves other
  // empty. Attaching itself or null changes nothing. Returns data.
  char* Attach(vexo_memory* other);

  int32_t length() const { return length_; }
  int32_t capacity() const { return capacity_; }
  char* data() const { return data_; }

 private:
  // True when [p, p + n) starts inside this buffer's block.
  bool Holds(const void* p) const;

  int32_t length_;    // bytes in use
  int32_t capacity_;  // usable size of the current block, 0 without one
  char* data_;        // usable area of the current pool block, or null
};
