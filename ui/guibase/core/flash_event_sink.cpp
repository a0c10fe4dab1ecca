#include "ui/guibase/core/flash_event_sink.h"

#include "platform/text/text.h"
#include "ui/guibase/core/du_flash.h"

namespace {

// The type information of interface `iid` of the control, or null (one reference for the
// caller).
ITypeInfo* find_type_info(IUnknown* control, REFIID iid) {
  ITypeInfo* class_info = nullptr;
  if (FAILED(control->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&class_info)))) {
    class_info = nullptr;
    IProvideClassInfo* provider = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider)))) {
      if (FAILED(provider->GetClassInfo(&class_info))) class_info = nullptr;
      provider->Release();
    }
  }
  if (class_info == nullptr) return nullptr;
  ITypeInfo* found = nullptr;
  TYPEATTR* attr = nullptr;
  if (SUCCEEDED(class_info->GetTypeAttr(&attr)) && attr != nullptr) {
    for (UINT i = 0; i < attr->cImplTypes && found == nullptr; ++i) {
      HREFTYPE ref = 0;
      ITypeInfo* impl = nullptr;
      if (FAILED(class_info->GetRefTypeOfImplType(i, &ref)) || FAILED(class_info->GetRefTypeInfo(ref, &impl)) ||
          impl == nullptr) {
        continue;
      }
      TYPEATTR* impl_attr = nullptr;
      if (SUCCEEDED(impl->GetTypeAttr(&impl_attr)) && impl_attr != nullptr) {
        if (impl_attr->guid == iid) found = impl;
        impl->ReleaseTypeAttr(impl_attr);
      }
      if (found == nullptr) impl->Release();
    }
    class_info->ReleaseTypeAttr(attr);
  }
  if (found == nullptr) {
    ITypeLib* library = nullptr;
    UINT index = 0;
    if (SUCCEEDED(class_info->GetContainingTypeLib(&library, &index)) && library != nullptr) {
      if (FAILED(library->GetTypeInfoOfGuid(iid, &found))) found = nullptr;
      library->Release();
    }
  }
  class_info->Release();
  return found;
}

}  // namespace

void duFlashEventSink::Init(REFIID iid, duFlash* owner, IUnknown* control) {
  iid_ = iid;
  owner_ = owner;
  names_.clear();
  ITypeInfo* info = control != nullptr ? find_type_info(control, iid) : nullptr;
  bool dispatch = false;
  if (info != nullptr) {
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr != nullptr) {
      dispatch = attr->typekind == TKIND_DISPATCH;
      for (UINT i = 0; dispatch && i < attr->cFuncs; ++i) {
        FUNCDESC* desc = nullptr;
        if (FAILED(info->GetFuncDesc(i, &desc)) || desc == nullptr) continue;
        BSTR name = nullptr;
        UINT count = 0;
        if (SUCCEEDED(info->GetNames(desc->memid, &name, 1, &count)) && count >= 1) {
          names_[desc->memid] = std::u16string(name != nullptr ? name : u"", SysStringLen(name));
        }
        SysFreeString(name);
        info->ReleaseFuncDesc(desc);
      }
      info->ReleaseTypeAttr(attr);
    }
    info->Release();
  }
  if (!dispatch) iid_ = IID_NULL;
}

std::u16string duFlashEventSink::MemberName(DISPID member) const {
  auto it = names_.find(member);
  return it != names_.end() ? it->second : vexo::format(u"%d", static_cast<int>(member));
}

HRESULT duFlashEventSink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  const bool served = !(iid_ == IID_NULL) && iid == iid_;
  if (!(iid == IID_IUnknown || iid == IID_IDispatch || served)) return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG duFlashEventSink::AddRef() { return static_cast<ULONG>(++ref_count_); }

ULONG duFlashEventSink::Release() {
  const int32_t left = --ref_count_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT duFlashEventSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT duFlashEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT duFlashEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

std::u16string duFlashEventSink::ArgumentText(const DISPPARAMS* params) {
  std::u16string text;
  if (params == nullptr || params->rgvarg == nullptr) return text;
  for (UINT i = 0; i < params->cArgs; ++i) {
    const VARIANT& arg = params->rgvarg[i];
    if (arg.vt == VT_BSTR) {
      text += u'"';
      text.append(arg.bstrVal != nullptr ? arg.bstrVal : u"", SysStringLen(arg.bstrVal));
      text += u'"';
    } else if (arg.vt == VT_EMPTY) {
      text += u"<EMPTY>";
    } else if (arg.vt == VT_NULL) {
      text += u"<NULL>";
    } else {
      VARIANT converted;
      VariantInit(&converted);
      if (SUCCEEDED(VariantChangeType(&converted, &arg, 0, VT_BSTR)) && converted.vt == VT_BSTR) {
        text.append(converted.bstrVal != nullptr ? converted.bstrVal : u"", SysStringLen(converted.bstrVal));
      } else {
        text += vexo::format(u"<Unknown:%d>", static_cast<int>(arg.vt));
      }
      VariantClear(&converted);
    }
  }
  return text;
}

HRESULT duFlashEventSink::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (ArgumentText(params).find(u"name=\"playerReady\"") != std::u16string::npos && owner_ != nullptr) {
    owner_->OnPlayerReady();
  }
  return E_NOTIMPL;
}
