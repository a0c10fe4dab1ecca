// duFlashEventSink: the dispatch sink the flash element connects to one event interface of its
// control. It learns the member names of that interface from the control's type information
// and turns every event's arguments into text; an event whose text holds name="playerReady"
// tells the owning element that the movie's player is ready.
//
// Ownership follows COM: the sink counts its references (1 after creation) and frees itself at
// 0. The control keeps the sink as long as it likes; the owner is not owned, and the element
// detaches itself (Detach) before it goes, so a late event reaches nobody. All calls come on the
// thread of the host window.
#pragma once

#include <map>
#include <string>

#include "platform/com/ole.h"
#include "shared/export.h"

class duFlash;

class VEXO_EXPORT duFlashEventSink final : public IDispatch {
 public:
  duFlashEventSink() = default;
  duFlashEventSink(const duFlashEventSink&) = delete;
  duFlashEventSink& operator=(const duFlashEventSink&) = delete;

  // Serves `iid` for `owner`: the member names come from the dispatch type information of that
  // interface, found through the control's own ITypeInfo, else its IProvideClassInfo (the
  // class's implemented interfaces, then its type library). Without dispatch type information
  // the interface id is cleared and the sink answers only IUnknown and IDispatch.
  void Init(REFIID iid, duFlash* owner, IUnknown* control);
  // The owner is gone: later events touch nothing.
  void Detach() { owner_ = nullptr; }
  // The interface id served (all zero when its type information was not found).
  const IID& GetIid() const { return iid_; }
  // The member name of a dispatch id, or the id in decimal.
  std::u16string MemberName(DISPID member) const;

  // IUnknown, IDispatch and the served interface give the sink (with a reference).
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // E_NOTIMPL: the sink only receives.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  // An event: the arguments become text (strings in double quotes, "<EMPTY>", "<NULL>", other
  // values converted, "<Unknown:vt>" when that fails); name="playerReady" in it makes the owner
  // ready. E_NOTIMPL in every case.
  HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* arg_error) override;

  // The text an event's arguments make, in the order they arrive.
  static std::u16string ArgumentText(const DISPPARAMS* params);

 private:
  ~duFlashEventSink() = default;

  int32_t ref_count_ = 1;
  IID iid_ = IID_NULL;
  std::map<int32_t, std::u16string> names_;
  duFlash* owner_ = nullptr;
};
