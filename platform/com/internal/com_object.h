// Reference counting for the layer's own COM objects (internal to libvexoplatform).
//
// ComObject<I1, I2 ...> derives from every interface it implements and gives them one AddRef
// and Release: the count starts at 1 (the creator's reference) and the object deletes itself
// when it reaches 0. The concrete class writes QueryInterface. DispatchObject adds the IDispatch
// members for objects that are used only through their interfaces (no type information, no
// late binding).
#pragma once

#include <atomic>
#include <utility>

#include "platform/com/com.h"

namespace vexo::com_internal {

template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  ULONG AddRef() override { return refs_.fetch_add(1) + 1; }
  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

template <class... Interfaces>
class DispatchObject : public ComObject<Interfaces...> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, tagVARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

// Makes a T, asks it for `iid` and lets go of the maker's reference: *object then owns the only
// one (or the object is gone again when T has no such interface).
template <class T, class... Args>
HRESULT create_object(REFIID iid, void** object, Args&&... args) {
  T* made = new T(std::forward<Args>(args)...);
  HRESULT hr = made->QueryInterface(iid, object);
  made->Release();
  return hr;
}

// Hands out `iface` with a reference added: the tail of every QueryInterface. I is the exact
// interface asked for, so *object is that interface's pointer.
template <class I>
HRESULT give(I* iface, void** object) {
  iface->AddRef();
  *object = iface;
  return S_OK;
}

}  // namespace vexo::com_internal
