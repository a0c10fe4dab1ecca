#include "ui/guibase/core/du_flash.h"

#include "platform/text/text.h"
#include "ui/guibase/core/control_container.h"
#include "ui/guibase/core/flash_event_sink.h"
#include "ui/guibase/core/plugin_factory.h"

namespace {

duPlugin* create_flash() { return new duFlash; }

const vexo::guibase::PluginClassRegistrar kFlash({"flash", create_flash, vexo::guibase::hosted_window_of, nullptr});

constexpr char16_t kProgId[] = u"ShockwaveFlash.ShockwaveFlash";
constexpr char16_t kPlayRequest[] =
    u"<invoke name=\"jwPlay\" returntype=\"xml\"><arguments><Boolean>true</Boolean></arguments></invoke>";
constexpr char16_t kStopRequest[] = u"<invoke name=\"jwStop\" returntype=\"xml\"><arguments></arguments></invoke>";
constexpr char16_t kPauseRequest[] = u"<invoke name=\"jwPause\" returntype=\"xml\"><arguments></arguments></invoke>";
constexpr char16_t kStateRequest[] = u"<invoke name=\"jwGetState\" returntype=\"xml\"></invoke>";

// Sets a BSTR property through `put` with a temporary text.
template <class Put>
void put_text(const char16_t* text, Put put) {
  BSTR value = SysAllocString(text);
  put(value);
  SysFreeString(value);
}

}  // namespace

void duFlash::Destroy() {
  if (player_ != nullptr) {
    IOleObject* object = nullptr;
    if (SUCCEEDED(player_->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)))) {
      object->Close(OLECLOSE_SAVEIFDIRTY);
      object->Release();
    }
    player_->Release();
    player_ = nullptr;
  }
  if (site_ != nullptr) site_->Release();
  site_ = nullptr;
  for (duFlashEventSink* sink : sinks_) {
    sink->Detach();
    sink->Release();
  }
  sinks_.clear();
  duHwndObj::Destroy();
}

LPCWSTR duFlash::GetType() { return u"duFlash"; }

void duFlash::OnCreate() { AddProperty(u"url", DU_PROPERTY_STRING, url_, DU_NAME_SIZE); }

void duFlash::OnInit() {
  IUnknown* control = nullptr;
  IUnknown* site = nullptr;
  if (FAILED(CreateControl(duPlugin::GetHwnd(), kProgId, &control, &site))) return;
  Subscribe(control);
  if (FAILED(control->QueryInterface(IID_IShockwaveFlash, reinterpret_cast<void**>(&player_)))) player_ = nullptr;
  if (player_ != nullptr) {
    put_text(url_, [this](BSTR v) { player_->put_Movie(v); });
    put_text(u"true", [this](BSTR v) { player_->put_AllowFullScreen(v); });
  }
  IOleWindow* window = nullptr;
  if (SUCCEEDED(control->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)))) {
    HWND hwnd = nullptr;
    if (SUCCEEDED(window->GetWindow(&hwnd))) Attach(hwnd);
    window->Release();
  }
  site_ = site;
  control->Release();
}

void duFlash::Subscribe(IUnknown* control) {
  IConnectionPointContainer* container = nullptr;
  if (FAILED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) return;
  IEnumConnectionPoints* points = nullptr;
  if (SUCCEEDED(container->EnumConnectionPoints(&points)) && points != nullptr) {
    IConnectionPoint* point = nullptr;
    ULONG fetched = 0;
    while (points->Next(1, &point, &fetched) == S_OK && fetched == 1 && point != nullptr) {
      IID iid = IID_NULL;
      if (FAILED(point->GetConnectionInterface(&iid))) iid = IID_NULL;
      auto* sink = new duFlashEventSink;
      sink->Init(iid, this, control);
      DWORD cookie = 0;
      point->Advise(static_cast<IDispatch*>(sink), &cookie);
      // The creation reference stays with the element, which detaches the sink when it goes.
      sinks_.push_back(sink);
      point->Release();
      point = nullptr;
    }
    points->Release();
  }
  container->Release();
}

void duFlash::Resize(const RECT* parent_rect) {
  duHwndObj::Resize(parent_rect);
  if (player_ == nullptr) return;
  IOleInPlaceObject* in_place = nullptr;
  if (FAILED(player_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&in_place)))) return;
  RECT r;
  GetRect(&r);
  in_place->SetObjectRects(&r, &r);
  in_place->Release();
}

std::optional<std::u16string> duFlash::Call(const char16_t* request) {
  if (player_ == nullptr) return std::nullopt;
  BSTR text = SysAllocString(request);
  BSTR answer = nullptr;
  const HRESULT hr = player_->CallFunction(text, &answer);
  SysFreeString(text);
  std::optional<std::u16string> out;
  if (SUCCEEDED(hr) && answer != nullptr) out = std::u16string(answer, SysStringLen(answer));
  SysFreeString(answer);
  return out;
}

std::u16string duFlash::LoadRequest(const char16_t* media) {
  std::u16string request = u"<invoke name=\"jwLoad\" returntype=\"xml\"><arguments><string>";
  for (const char16_t* c = media != nullptr ? media : u""; *c != 0; ++c) {
    switch (*c) {
      case u'&':
        request += u"&amp;";
        break;
      case u'<':
        request += u"&lt;";
        break;
      case u'>':
        request += u"&gt;";
        break;
      case u'"':
        request += u"&quot;";
        break;
      default:
        request += *c;
    }
  }
  request += u"</string></arguments></invoke>";
  return request;
}

void duFlash::OnPlayerReady() {
  ready_ = 1;
  if (pending_[0] != 0) Call(LoadRequest(pending_).c_str());
}

LPCWSTR duFlash::GetUrl() { return url_; }

void duFlash::SetUrl(LPCWSTR url) {
  duCopyName(url_, DU_FLASH_URL_MAX + 1, url);
  if (player_ != nullptr) put_text(url_, [this](BSTR v) { player_->put_Movie(v); });
}

IShockwaveFlash* duFlash::GetPlayer() { return player_; }
IUnknown* duFlash::GetSite() { return site_; }
LPCWSTR duFlash::GetPendingUrl() { return pending_; }

int duFlash::Load(LPCWSTR media) {
  if (player_ == nullptr) return 0;
  if (media != nullptr) {
    duCopyName(pending_, DU_FLASH_URL_MAX + 1, media);
    if (ready_ != 0) Call(LoadRequest(pending_).c_str());
  } else if (ready_ != 0) {
    // Plays only when the player answers and is not playing already.
    const std::optional<std::u16string> state = Call(kStateRequest);
    if (state.has_value() && _wcsicmp(state->c_str(), u"<string>PLAYING</string>") != 0) Call(kPlayRequest);
  }
  return 1;
}

int duFlash::Stop() {
  if (player_ == nullptr) return 0;
  Call(kStopRequest);
  return 1;
}

int duFlash::GetState() {
  const std::optional<std::u16string> answer = Call(kStateRequest);
  if (!answer.has_value()) return DU_FLASH_NOSTATE;
  const struct {
    const char16_t* text;
    int state;
  } states[] = {{u"<string>PAUSED</string>", DU_FLASH_PAUSED},
                {u"<string>PLAYING</string>", DU_FLASH_PLAYING},
                {u"<string>IDLE</string>", DU_FLASH_IDLE},
                {u"<string>BUFFERING</string>", DU_FLASH_BUFFERING}};
  for (const auto& s : states) {
    if (_wcsicmp(answer->c_str(), s.text) == 0) return s.state;
  }
  return DU_FLASH_NOSTATE;
}

void duFlash::Pause() {
  if (GetState() == DU_FLASH_PLAYING) Call(kPauseRequest);
}

int duFlash::GetAllowFullScreen() {
  if (player_ == nullptr) return 0;
  BSTR allow = nullptr;
  int result = 0;
  if (SUCCEEDED(player_->get_AllowFullScreen(&allow)) && allow != nullptr) {
    result = _wcsicmp(allow, u"true") == 0 ? 1 : 0;
  }
  SysFreeString(allow);
  return result;
}

void duFlash::SetAllowFullScreen(int allow) {
  if (player_ == nullptr) return;
  put_text(allow != 0 ? u"true" : u"false", [this](BSTR v) { player_->put_AllowFullScreen(v); });
}
