#include "ui/guibase/core/du_object.h"

#include <cstring>

namespace {

constexpr HRESULT kENotImpl = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT kENoInterface = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT kEPointer = static_cast<HRESULT>(0x80004003u);

constexpr GUID kIidIUnknown = {0x00000000, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidIDispatch = {0x00020400, 0x0000, 0x0000,
                                {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool same_guid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

}  // namespace

HRESULT duObject::QueryInterface(const GUID& iid, void** object) {
  if (object == nullptr) return kEPointer;
  if (same_guid(iid, kIidIUnknown) || same_guid(iid, kIidIDispatch) ||
      same_guid(iid, IID_duObject)) {
    *object = this;
    return S_OK;
  }
  *object = nullptr;
  return kENoInterface;
}

ULONG duObject::AddRef() { return static_cast<ULONG>(++ref_count_); }

ULONG duObject::Release() { return 1; }

HRESULT duObject::GetTypeInfoCount(UINT*) { return kENotImpl; }

HRESULT duObject::GetTypeInfo(UINT, DWORD, void**) { return kENotImpl; }

HRESULT duObject::GetIDsOfNames(const GUID&, LPWSTR*, UINT, DWORD, LONG*) { return kENotImpl; }

HRESULT duObject::Invoke(LONG, const GUID&, DWORD, WORD, void*, void*, void*, UINT*) {
  return kENotImpl;
}

LPCWSTR duObject::GetType() { return u"duObject"; }
