// Small owners for the COM tests: an interface pointer that releases itself, a BSTR that frees
// itself, and the calling thread's COM initialisation for the length of a scope.
#pragma once

#include <string>

#include "platform/com/com.h"
#include "platform/com/variant.h"

namespace com_test {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out parameters: releases what it held and hands out its slot.
  T** out() {
    reset();
    return &p_;
  }
  void** out_void() { return reinterpret_cast<void**>(out()); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

class Bstr {
 public:
  explicit Bstr(const char16_t* text) : b_(SysAllocString(text)) {}
  Bstr() = default;
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return b_; }
  BSTR* out() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  std::u16string text() const { return std::u16string(b_ ? b_ : u"", SysStringLen(b_)); }

 private:
  BSTR b_ = nullptr;
};

class ComInit {
 public:
  ComInit() { CoInitialize(nullptr); }
  ~ComInit() { CoUninitialize(); }
  ComInit(const ComInit&) = delete;
  ComInit& operator=(const ComInit&) = delete;
};

}  // namespace com_test
