#include "base/memoryfactory/vexo_memory.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Room a buffer keeps behind its contents, so copied text stays terminated.
constexpr int64_t kSlack = 16;

// True when n is a size the pool can be asked for (0 to INT32_MAX).
bool IsPoolSize(int64_t n) { return n >= 0 && n <= INT32_MAX; }

}  // namespace

vexo_memory::vexo_memory() : length_(0), capacity_(0), data_(nullptr) {}

vexo_memory::~vexo_memory() { Release(); }

bool vexo_memory::Holds(const void* p) const {
  if (data_ == nullptr || p == nullptr) return false;
  auto at = reinterpret_cast<uintptr_t>(p);
  auto begin = reinterpret_cast<uintptr_t>(data_);
  return at >= begin && at < begin + static_cast<uintptr_t>(capacity_);
}

char* vexo_memory::GetBuf(int32_t n) {
  if (n < 0 || !IsPoolSize(int64_t{n} + kSlack)) {
    Release();
    return nullptr;
  }
  if (capacity_ < n) {
    Release();
    int32_t allocated = 0;
    data_ = reinterpret_cast<char*>(vexo_memory_malloc(static_cast<int32_t>(n + kSlack), &allocated));
    if (data_ == nullptr) return nullptr;  // length stays 0: nothing is left to read
    capacity_ = allocated;
  }
  if (data_ != nullptr) std::memset(data_, 0, static_cast<size_t>(capacity_));
  length_ = n;
  return data_;
}

void vexo_memory::Release() {
  vexo_memory_release(data_);
  length_ = 0;
  capacity_ = 0;
}

char* vexo_memory::Copy(const void* source, int32_t n) {
  if (n < 0 || (n > 0 && source == nullptr) || !IsPoolSize(int64_t{n} + 2 * kSlack)) {
    Release();
    return nullptr;
  }
  if (n > 0 && Holds(source)) {
    // GetBuf zeroes (or replaces) this block, so copy out of it into a second buffer first.
    vexo_memory fresh;
    if (fresh.Copy(source, n) == nullptr) {
      Release();
      return nullptr;
    }
    return Attach(&fresh);
  }
  if (GetBuf(static_cast<int32_t>(n + kSlack)) == nullptr) return nullptr;
  if (n > 0) std::memcpy(data_, source, static_cast<size_t>(n));
  length_ = n;
  return data_;
}

char* vexo_memory::Append(const void* source, int32_t n) {
  if (n == 0) return data_;
  const int64_t need = int64_t{length_} + n + kSlack;
  if (n < 0 || source == nullptr || !IsPoolSize(need)) return nullptr;
  // Extern may move the contents to a new block; a source inside them moves along.
  const bool inside = Holds(source);
  const ptrdiff_t offset = inside ? static_cast<const char*>(source) - data_ : 0;
  if (Extern(static_cast<int32_t>(need)) == nullptr) return nullptr;
  const void* from = inside ? data_ + offset : source;
  std::memmove(data_ + length_, from, static_cast<size_t>(n));
  length_ += n;
  return data_;
}

char* vexo_memory::Extern(int32_t n) {
  if (capacity_ >= n) return data_;
  int32_t allocated = 0;
  auto* block = reinterpret_cast<char*>(vexo_memory_malloc(n, &allocated));
  if (block == nullptr) return nullptr;
  if (length_ > 0) std::memcpy(block, data_, static_cast<size_t>(length_));
  vexo_memory_release(data_);
  data_ = block;
  capacity_ = allocated;
  return data_;
}

vexo_memory& vexo_memory::operator=(const char* text) {
  Copy(text, text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text)));
  return *this;
}

vexo_memory& vexo_memory::operator+=(const char* text) {
  if (text != nullptr) Append(text, static_cast<int32_t>(std::strlen(text)));
  return *this;
}

char* vexo_memory::Attach(vexo_memory* other) {
  if (other == nullptr || other == this) return data_;
  Release();
  length_ = other->length_;
  capacity_ = other->capacity_;
  data_ = other->data_;
  other->length_ = 0;
  other->capacity_ = 0;
  other->data_ = nullptr;
  return data_;
}
