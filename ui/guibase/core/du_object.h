// duObject: the head of every object of the skin engine (window manager, resources, style items,
// elements). Its nine virtual operations come first in every engine class, in this order, and
// hosts call them directly, so the order is part of the library's interface.
//
// Ownership: an engine object is freed only by its Destroy; Release never frees (the reference
// count is kept for the COM shape and nothing else). Destructors are protected so that nobody
// deletes an engine object by another way.
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/types.h"
#include "shared/export.h"

// The engine's own interface id {6F76069F-2BD3-4653-BF40-451A2461D0B0}.
inline constexpr GUID IID_duObject = {0x6F76069F, 0x2BD3, 0x4653,
                                      {0xBF, 0x40, 0x45, 0x1A, 0x24, 0x61, 0xD0, 0xB0}};

class VEXO_EXPORT duObject {
 public:
  duObject() = default;
  duObject(const duObject&) = delete;
  duObject& operator=(const duObject&) = delete;

  // For IID_IUnknown, IID_IDispatch and IID_duObject stores this object in *object (without
  // adding a reference) and returns S_OK; otherwise E_NOINTERFACE (E_POINTER for a null out).
  virtual HRESULT QueryInterface(const GUID& iid, void** object);
  // Increments the count and returns the new count.
  virtual ULONG AddRef();
  // Returns 1; never frees (Destroy does).
  virtual ULONG Release();
  // The dispatch operations are not implemented: E_NOTIMPL.
  virtual HRESULT GetTypeInfoCount(UINT* count);
  virtual HRESULT GetTypeInfo(UINT index, DWORD locale, void** info);
  virtual HRESULT GetIDsOfNames(const GUID& iid, LPWSTR* names, UINT count, DWORD locale,
                                LONG* ids);
  virtual HRESULT Invoke(LONG member, const GUID& iid, DWORD locale, WORD flags, void* params,
                         void* result, void* exception, UINT* arg_error);
  // Runs the object's destructor and frees it; the pointer is dead afterwards.
  virtual void Destroy() = 0;
  // The class name: "duObject", "duWindowManager", "duImage" ...
  virtual LPCWSTR GetType();

 protected:
  ~duObject() = default;

 private:
  LONG ref_count_ = 1;
};
