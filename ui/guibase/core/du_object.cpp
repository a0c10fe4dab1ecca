#include "ui/guibase/core/du_object.h"

HRESULT duObject::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_duObject) {
    *object = this;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG duObject::AddRef() { return static_cast<ULONG>(++ref_count_); }

ULONG duObject::Release() { return 1; }

HRESULT duObject::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }

HRESULT duObject::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT duObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT duObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, tagVARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

LPCWSTR duObject::GetType() { return u"duObject"; }
