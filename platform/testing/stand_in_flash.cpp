#include "platform/testing/stand_in_flash.h"

#include <map>
#include <utility>

#include "platform/com/internal/com_object.h"
#include "platform/user/user.h"

namespace vexo::testing {

namespace {

using com_internal::ComObject;
using com_internal::give;

constexpr char16_t kProgId[] = u"ShockwaveFlash.ShockwaveFlash";
constexpr char16_t kWindowClass[] = u"VexoStandInFlash";

std::u16string text_of(BSTR text) { return std::u16string(text != nullptr ? text : u"", SysStringLen(text)); }

HRESULT give_text(const std::u16string& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

// A type library that knows the interfaces it was given by id.
class TypeLib final : public ComObject<ITypeLib> {
 public:
  ~TypeLib() override {
    for (auto& [key, info] : infos_) info->Release();
  }
  void Add(REFGUID guid, ITypeInfo* info) {
    info->AddRef();
    infos_.emplace_back(guid, info);
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_ITypeLib) return give<ITypeLib>(this, object);
    return E_NOINTERFACE;
  }
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    *info = nullptr;
    for (auto& [key, known] : infos_) {
      if (key == guid) return give<ITypeInfo>(known, reinterpret_cast<void**>(info));
    }
    return E_FAIL;
  }

 private:
  std::vector<std::pair<GUID, ITypeInfo*>> infos_;
};

// The type description of one interface (its member names) or of the class (its interfaces).
class TypeInfo final : public ComObject<ITypeInfo> {
 public:
  TypeInfo(REFGUID guid, TYPEKIND kind) : guid_(guid), kind_(kind) {}
  ~TypeInfo() override {
    for (ITypeInfo* info : implemented_) info->Release();
    if (library_ != nullptr) library_->Release();
  }
  void AddMember(MEMBERID id, const char16_t* name) { members_.emplace_back(id, name); }
  void AddImplemented(ITypeInfo* info) {
    info->AddRef();
    implemented_.push_back(info);
  }
  void SetLibrary(ITypeLib* library) {
    library->AddRef();
    library_ = library;
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_ITypeInfo) return give<ITypeInfo>(this, object);
    return E_NOINTERFACE;
  }
  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    *attr = new TYPEATTR{guid_, kind_, static_cast<WORD>(members_.size()), static_cast<WORD>(implemented_.size())};
    return S_OK;
  }
  HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override {
    if (index >= members_.size()) return E_INVALIDARG;
    *desc = new FUNCDESC{members_[index].first, INVOKE_FUNC, 1};
    return S_OK;
  }
  HRESULT GetNames(MEMBERID member, BSTR* names, UINT max_names, UINT* count) override {
    *count = 0;
    for (const auto& [id, name] : members_) {
      if (id != member || max_names == 0) continue;
      names[0] = SysAllocString(name.c_str());
      *count = 1;
      return S_OK;
    }
    return E_FAIL;
  }
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* type) override {
    if (index >= implemented_.size()) return E_INVALIDARG;
    *type = index;
    return S_OK;
  }
  HRESULT GetRefTypeInfo(HREFTYPE type, ITypeInfo** info) override {
    if (type >= implemented_.size()) return E_INVALIDARG;
    return give<ITypeInfo>(implemented_[type], reinterpret_cast<void**>(info));
  }
  HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override {
    if (library_ == nullptr) return E_FAIL;
    *index = 0;
    return give<ITypeLib>(library_, reinterpret_cast<void**>(library));
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  void ReleaseFuncDesc(FUNCDESC* desc) override { delete desc; }

 private:
  GUID guid_;
  TYPEKIND kind_;
  std::vector<std::pair<MEMBERID, std::u16string>> members_;
  std::vector<ITypeInfo*> implemented_;
  ITypeLib* library_ = nullptr;
};

// The sinks connected to one event interface (each with a reference).
struct Sinks {
  IID iid;
  std::vector<IUnknown*> list;
};

class ConnectionPoint final : public ComObject<IConnectionPoint> {
 public:
  explicit ConnectionPoint(std::shared_ptr<Sinks> sinks, std::shared_ptr<StandInFlashRecord> record)
      : sinks_(std::move(sinks)), record_(std::move(record)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) return give<IConnectionPoint>(this, object);
    return E_NOINTERFACE;
  }
  HRESULT GetConnectionInterface(IID* iid) override {
    *iid = sinks_->iid;
    return S_OK;
  }
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
    if (sink == nullptr) return E_POINTER;
    sink->AddRef();
    sinks_->list.push_back(sink);
    ++record_->advised;
    if (cookie != nullptr) *cookie = static_cast<DWORD>(sinks_->list.size());
    return S_OK;
  }

 private:
  std::shared_ptr<Sinks> sinks_;
  std::shared_ptr<StandInFlashRecord> record_;
};

class PointEnum final : public ComObject<IEnumConnectionPoints> {
 public:
  explicit PointEnum(std::vector<IConnectionPoint*> points) : points_(std::move(points)) {}
  ~PointEnum() override {
    for (IConnectionPoint* p : points_) p->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IEnumConnectionPoints) return give<IEnumConnectionPoints>(this, object);
    return E_NOINTERFACE;
  }
  HRESULT Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
    ULONG given = 0;
    while (given < count && next_ < points_.size()) {
      points_[next_]->AddRef();
      points[given++] = points_[next_++];
    }
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }

 private:
  std::vector<IConnectionPoint*> points_;
  size_t next_ = 0;
};

class Player;

// The player made last while it lives, and the record of the one made last.
struct Current {
  Player* player = nullptr;
  std::shared_ptr<StandInFlashRecord> record;
};

Current& current() {
  static auto* c = new Current;
  return *c;
}

LPCWSTR window_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kWindowClass;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return kWindowClass;
}

class Player final : public ComObject<IOleObject, IOleInPlaceObject, IShockwaveFlash, IConnectionPointContainer,
                                      IProvideClassInfo> {
 public:
  Player() : record_(std::make_shared<StandInFlashRecord>()) {
    record_->alive = true;
    current().player = this;
    current().record = record_;
    for (REFIID iid : {kFlashEventsIid, kPlainEventsIid}) {
      auto sinks = std::make_shared<Sinks>();
      sinks->iid = iid;
      sinks_.push_back(sinks);
    }
  }
  ~Player() override {
    Shut();
    record_->alive = false;
    if (current().player == this) current().player = nullptr;
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleObject) return give<IOleObject>(this, object);
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) return give<IOleInPlaceObject>(this, object);
    if (iid == IID_IDispatch || iid == IID_IShockwaveFlash) return give<IShockwaveFlash>(this, object);
    if (iid == IID_IConnectionPointContainer) return give<IConnectionPointContainer>(this, object);
    if (iid == IID_IProvideClassInfo) return give<IProvideClassInfo>(this, object);
    return E_NOINTERFACE;
  }

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    if (site != nullptr) site->AddRef();
    if (site_ != nullptr) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT Close(DWORD) override {
    record_->closed = true;
    Shut();
    return S_OK;
  }
  HRESULT DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent, const RECT*) override {
    if (verb != OLEIVERB_SHOW || !IsWindow(parent)) return E_INVALIDARG;
    window_ = CreateWindowExW(0, window_class(), u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, parent, nullptr, nullptr,
                              nullptr);
    record_->host = parent;
    record_->window = window_;
    return window_ != nullptr ? S_OK : E_FAIL;
  }

  // IOleInPlaceObject
  HRESULT GetWindow(HWND* window) override {
    *window = window_;
    return window_ != nullptr ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT SetObjectRects(const RECT* position, const RECT* clip) override {
    record_->position = *position;
    record_->clip = *clip;
    if (IsWindow(window_)) {
      ::SetWindowPos(window_, nullptr, position->left, position->top, position->right - position->left,
                     position->bottom - position->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return S_OK;
  }

  // IShockwaveFlash (late binding is not offered)
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT get_Movie(BSTR* movie) override { return give_text(record_->movie, movie); }
  HRESULT put_Movie(BSTR movie) override {
    record_->movie = text_of(movie);
    return S_OK;
  }
  HRESULT get_AllowFullScreen(BSTR* allow) override { return give_text(record_->allow_full_screen, allow); }
  HRESULT put_AllowFullScreen(BSTR allow) override {
    record_->allow_full_screen = text_of(allow);
    return S_OK;
  }
  HRESULT CallFunction(BSTR request, BSTR* response) override {
    if (response == nullptr) return E_POINTER;
    *response = nullptr;
    const std::u16string text = text_of(request);
    record_->requests.push_back(text);
    if (text.find(u"\"jwGetState\"") == std::u16string::npos) return give_text(u"<null/>", response);
    if (record_->state_answer.empty()) return E_FAIL;
    return give_text(record_->state_answer, response);
  }

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    std::vector<IConnectionPoint*> list;
    for (const auto& sinks : sinks_) list.push_back(new ConnectionPoint(sinks, record_));
    *points = new PointEnum(std::move(list));
    return S_OK;
  }

  // IProvideClassInfo: the class implements IShockwaveFlash and the event interface; the
  // library knows both. The interface without type information is found nowhere.
  HRESULT GetClassInfo(ITypeInfo** info) override {
    auto* library = new TypeLib;
    auto* flash = new TypeInfo(IID_IShockwaveFlash, TKIND_DISPATCH);
    auto* events = new TypeInfo(kFlashEventsIid, TKIND_DISPATCH);
    events->AddMember(kReadyStateChangeId, u"OnReadyStateChange");
    events->AddMember(kFsCommandId, u"FSCommand");
    events->AddMember(kFlashCallId, u"FlashCall");
    library->Add(IID_IShockwaveFlash, flash);
    library->Add(kFlashEventsIid, events);
    auto* cls = new TypeInfo(kStandInFlashClass, TKIND_COCLASS);
    cls->AddImplemented(flash);
    cls->AddImplemented(events);
    cls->SetLibrary(library);
    flash->Release();
    events->Release();
    library->Release();
    *info = cls;
    return S_OK;
  }

  // Sinks of `iid`, each with a reference for the caller.
  std::vector<IUnknown*> SinksOf(REFIID iid) {
    std::vector<IUnknown*> out;
    for (const auto& sinks : sinks_) {
      if (!(sinks->iid == iid)) continue;
      for (IUnknown* sink : sinks->list) {
        sink->AddRef();
        out.push_back(sink);
      }
    }
    return out;
  }

 private:
  // Lets go of the window, the sinks and the site.
  void Shut() {
    if (IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
    for (const auto& sinks : sinks_) {
      for (IUnknown* sink : sinks->list) sink->Release();
      sinks->list.clear();
    }
    if (site_ != nullptr) site_->Release();
    site_ = nullptr;
  }

  std::shared_ptr<StandInFlashRecord> record_;
  std::vector<std::shared_ptr<Sinks>> sinks_;
  IOleClientSite* site_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace

bool register_stand_in_flash() {
  return register_com_class(kStandInFlashClass, kProgId, [](REFIID iid, void** object) {
    return com_internal::create_object<Player>(iid, object);
  });
}

void unregister_stand_in_flash() { unregister_com_class(kStandInFlashClass); }

std::shared_ptr<StandInFlashRecord> stand_in_flash_record() { return current().record; }

int stand_in_flash_fire(REFIID iid, DISPID member, std::vector<VARIANT> args) {
  Player* player = current().player;
  if (player == nullptr) return 0;
  // The sinks are held for the calls: an event may make the host close the player.
  const std::vector<IUnknown*> sinks = player->SinksOf(iid);
  DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  for (IUnknown* sink : sinks) {
    IDispatch* dispatch = nullptr;
    if (SUCCEEDED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
      dispatch->Invoke(member, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
      dispatch->Release();
    }
    sink->Release();
  }
  return static_cast<int>(sinks.size());
}

int stand_in_flash_ready() {
  BSTR call = SysAllocString(u"<invoke name=\"playerReady\" returntype=\"xml\"><arguments></arguments></invoke>");
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = call;
  const int fired = stand_in_flash_fire(kFlashEventsIid, kFlashCallId, {arg});
  SysFreeString(call);
  return fired;
}

}  // namespace vexo::testing
