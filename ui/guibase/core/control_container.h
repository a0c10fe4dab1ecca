// Hosting an embedded control: CControlContainer, the minimal in-place site every embedded
// control needs (its client site and in-place site, answering for one host window), and
// CreateControl, which makes a control by its ProgID, gives it a site and lets it show itself
// inside the host window.
//
// Ownership follows COM: the container counts its references (1 after creation) and frees
// itself at 0; CreateControl hands out one reference to the control and one to the site. All
// calls come on the thread of the host window.
#pragma once

#include "platform/com/ole.h"
#include "shared/export.h"

class VEXO_EXPORT CControlContainer final : public IOleClientSite, public IOleInPlaceSite {
 public:
  explicit CControlContainer(HWND host) : host_(host) {}
  CControlContainer(const CControlContainer&) = delete;
  CControlContainer& operator=(const CControlContainer&) = delete;

  // IUnknown, IOleWindow and IOleInPlaceSite give the in-place site, IOleClientSite the client
  // site (each with a reference); anything else E_NOINTERFACE.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // Client site: nothing to save, no moniker, no container; showing is accepted.
  HRESULT SaveObject() override;
  HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT GetContainer(IOleContainer** container) override;
  HRESULT ShowObject() override;
  HRESULT OnShowWindow(BOOL show) override;
  HRESULT RequestNewObjectLayout() override;

  // In-place site: the host window, every activation step accepted, no window context.
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enter) override;
  HRESULT CanInPlaceActivate() override;
  HRESULT OnInPlaceActivate() override;
  HRESULT OnUIActivate() override;
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position, RECT* clip,
                           OLEINPLACEFRAMEINFO* frame_info) override;
  HRESULT Scroll(SIZE extent) override;
  HRESULT OnUIDeactivate(BOOL undoable) override;
  HRESULT OnInPlaceDeactivate() override;
  HRESULT DiscardUndoState() override;
  HRESULT DeactivateAndUndo() override;
  HRESULT OnPosRectChange(const RECT* position) override;

 private:
  ~CControlContainer() = default;

  int32_t ref_count_ = 1;
  HWND host_;
};

// Creates the control of `prog_id` for IOleObject, gives it a new CControlContainer of `host`
// as its client site and shows it in place (OLEIVERB_SHOW inside `host`). S_OK with the
// control's IUnknown in *control and the site's in *site (one reference each); otherwise the
// failing result (CLSIDFromProgID's, CoCreateInstance's, SetClientSite's, DoVerb's) with both
// null. The calling thread must have initialised COM. E_POINTER for a null out parameter.
VEXO_EXPORT HRESULT CreateControl(HWND host, LPCWSTR prog_id, IUnknown** control, IUnknown** site);
