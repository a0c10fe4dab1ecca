/*
 * Runs an OLE control inside a plain host window. CreateControl turns a ProgID into an object,
 * gives it a container as client site and sends it the show verb. The container's methods are the
 * callbacks a control may make during those calls and later; apart from handing out its interfaces
 * and host_, they just accept a step or decline it. The container lives by its reference count, so
 * the references of the control and of the caller keep it alive after CreateControl has dropped
 * its own.
 */
#include "ui/guibase/core/control_container.h"

HRESULT CControlContainer::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Both bases bring an IUnknown, so a direct cast would be ambiguous. Going through
  // IOleInPlaceSite each time also keeps the single identity pointer by which COM compares
  // objects.
  if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
    *object = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IOleClientSite) {
    *object = static_cast<IOleClientSite*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CControlContainer::AddRef() { return static_cast<ULONG>(++ref_count_); }

ULONG CControlContainer::Release() {
  // The new count is kept in a local because ref_count_ is gone once the object has deleted
  // itself.
  const int32_t left = --ref_count_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CControlContainer::SaveObject() { return E_NOTIMPL; }
HRESULT CControlContainer::GetMoniker(DWORD, DWORD, IMoniker**) { return E_NOTIMPL; }
HRESULT CControlContainer::GetContainer(IOleContainer**) { return E_NOINTERFACE; }
HRESULT CControlContainer::ShowObject() { return S_OK; }
HRESULT CControlContainer::OnShowWindow(BOOL) { return S_OK; }
HRESULT CControlContainer::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT CControlContainer::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = host_;
  return S_OK;
}

HRESULT CControlContainer::ContextSensitiveHelp(BOOL) { return S_OK; }
HRESULT CControlContainer::CanInPlaceActivate() { return S_OK; }
HRESULT CControlContainer::OnInPlaceActivate() { return S_OK; }
HRESULT CControlContainer::OnUIActivate() { return S_OK; }

HRESULT CControlContainer::GetWindowContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**, RECT*, RECT*,
                                            OLEINPLACEFRAMEINFO*) {
  return E_NOTIMPL;
}

HRESULT CControlContainer::Scroll(SIZE) { return S_OK; }
HRESULT CControlContainer::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT CControlContainer::OnInPlaceDeactivate() { return S_OK; }
HRESULT CControlContainer::DiscardUndoState() { return S_OK; }
HRESULT CControlContainer::DeactivateAndUndo() { return S_OK; }
HRESULT CControlContainer::OnPosRectChange(const RECT*) { return S_OK; }

HRESULT CreateControl(HWND host, LPCWSTR prog_id, IUnknown** control, IUnknown** site) {
  if (control == nullptr || site == nullptr) return E_POINTER;
  *control = nullptr;
  *site = nullptr;
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(prog_id, &clsid);
  if (FAILED(hr)) return hr;
  IOleObject* object = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                        IID_IOleObject, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
  auto* container = new CControlContainer(host);
  IOleClientSite* client_site = container;
  hr = object->SetClientSite(client_site);
  // The site must be set before this verb: while activating in place, the control asks it for the
  // window to live in.
  if (SUCCEEDED(hr)) hr = object->DoVerb(OLEIVERB_SHOW, nullptr, client_site, 0, host, nullptr);
  if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(control));
  if (SUCCEEDED(hr)) {
    hr = container->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(site));
    // The control's reference was already handed out, so it is taken back here to keep both out
    // parameters null on failure.
    if (FAILED(hr)) {
      (*control)->Release();
      *control = nullptr;
    }
  }
  // The creation references go in every case: the control keeps its site through its own.
  object->Release();
  container->Release();
  return SUCCEEDED(hr) ? S_OK : hr;
}
