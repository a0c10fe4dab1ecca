// Encoding and checked decoding of the cross-process window requests (little-endian).
#include "platform/ipc/internal/ipc_wire.h"

#include <cstring>
#include <string_view>

namespace vexo::ipc_wire {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wire format is little-endian");

constexpr uint32_t kAnyName = 0xFFFFFFFFu;

class Writer {
 public:
  void u32(uint32_t v) { put(&v, 4); }
  void u64(uint64_t v) { put(&v, 8); }
  void name(LPCWSTR s) {
    if (s == nullptr) {
      u32(kAnyName);
      return;
    }
    std::u16string_view v(s);
    if (v.size() > kMaxName) v = v.substr(0, kMaxName);
    u32(static_cast<uint32_t>(v.size()));
    put(v.data(), v.size() * 2);
  }
  void put(const void* p, size_t n) { bytes_.append(static_cast<const char*>(p), n); }
  std::string request(uint32_t type) const {
    Writer w;
    w.u32(kMagic);
    w.u32(type);
    w.u32(static_cast<uint32_t>(bytes_.size()));
    return w.bytes_ + bytes_;
  }

 private:
  std::string bytes_;
};

// Reads fields in order; a field that does not fit clears ok() and reads as zero.
class Reader {
 public:
  Reader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}
  uint32_t u32() { return get<uint32_t>(); }
  uint64_t u64() { return get<uint64_t>(); }
  std::u16string name(bool* present) {
    uint32_t n = u32();
    *present = ok_ && n != kAnyName;
    if (!*present) return {};
    if (n > kMaxName || left() < n * 2u) {
      ok_ = false;
      return {};
    }
    std::u16string s(n, u'\0');
    memcpy(s.data(), p_, n * 2u);
    p_ += n * 2u;
    return s;
  }
  const uint8_t* bytes(size_t n) {
    if (!ok_ || left() < n) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* at = p_;
    p_ += n;
    return at;
  }
  // True when every read fitted and the input is used up.
  bool complete() const { return ok_ && p_ == end_; }

 private:
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  template <class T>
  T get() {
    T v{};
    if (!ok_ || left() < sizeof v) {
      ok_ = false;
      return v;
    }
    memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    return v;
  }
  const uint8_t* p_;
  const uint8_t* end_;
  bool ok_ = true;
};

}  // namespace

std::string encode_find(LPCWSTR class_name, LPCWSTR title) {
  Writer w;
  w.name(class_name);
  w.name(title);
  return w.request(kFind);
}

std::string encode_copydata(const CopyDataRequest& r) {
  Writer w;
  w.u32(r.target);
  w.u32(r.timeout_ms);
  w.u64(r.wparam);
  w.u32(r.wparam_is_window ? 1 : 0);
  w.u64(r.data);
  w.u32(r.size);
  if (r.size > 0) w.put(r.bytes, r.size);
  return w.request(kCopyData);
}

bool decode_header(const uint8_t* begin, const uint8_t* end, uint32_t* type, uint32_t* body_length) {
  Reader r(begin, end);
  uint32_t magic = r.u32();
  *type = r.u32();
  *body_length = r.u32();
  return r.complete() && magic == kMagic && (*type == kFind || *type == kCopyData) &&
         *body_length <= kMaxBody;
}

bool decode_find(const uint8_t* begin, const uint8_t* end, FindRequest* out) {
  Reader r(begin, end);
  out->class_name = r.name(&out->has_class);
  out->title = r.name(&out->has_title);
  return r.complete();
}

bool decode_copydata(const uint8_t* begin, const uint8_t* end, CopyDataRequest* out) {
  Reader r(begin, end);
  out->target = r.u32();
  out->timeout_ms = r.u32();
  out->wparam = r.u64();
  uint32_t is_window = r.u32();
  out->data = r.u64();
  out->size = r.u32();
  out->bytes = r.bytes(out->size);
  out->wparam_is_window = is_window == 1;
  return r.complete() && is_window <= 1;
}

}  // namespace vexo::ipc_wire
