// duObject: the head of every object of the skin engine (window manager, resources, style items,
// elements): the operations of IDispatch, then Destroy and GetType. These nine virtual operations
// come first in every engine class, in this order, and hosts call them directly, so the order is
// part of the library's interface.
//
// Ownership: an engine object is freed only by its Destroy; Release never frees (the reference
// count is kept for the COM shape and nothing else). Destructors are protected so that nobody
// deletes an engine object by another way.
#pragma once

#include "platform/com/com.h"
#include "platform/types.h"
#include "shared/export.h"

// The engine's own interface id {6F76069F-2BD3-4653-BF40-451A2461D0B0}.
inline constexpr GUID IID_duObject = {0x6F76069F, 0x2BD3, 0x4653,
                                      {0xBF, 0x40, 0x45, 0x1A, 0x24, 0x61, 0xD0, 0xB0}};

class VEXO_EXPORT duObject : public IDispatch {
 public:
  duObject() = default;
  duObject(const duObject&) = delete;
  duObject& operator=(const duObject&) = delete;

  // For IID_IUnknown, IID_IDispatch and IID_duObject stores this object in *object (without
  // adding a reference) and returns S_OK; otherwise E_NOINTERFACE (E_POINTER for a null out).
  HRESULT QueryInterface(REFIID iid, void** object) override;
  // Increments the count and returns the new count.
  ULONG AddRef() override;
  // Returns 1; never frees (Destroy does).
  ULONG Release() override;
  // The dispatch operations are not implemented: E_NOTIMPL.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                 tagVARIANT* result, EXCEPINFO* exception, UINT* arg_error) override;
  // Runs the object's destructor and frees it; the pointer is dead afterwards.
  virtual void Destroy() = 0;
  // The class name: "duObject", "duWindowManager", "duImage" ...
  virtual LPCWSTR GetType();

 protected:
  ~duObject() = default;

 private:
  LONG ref_count_ = 1;
};
