// The class table, the per-thread initialisation and object creation, with a stand-in Flash
// player registered the way the player element's tests will register theirs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/com/ole.h"
#include "platform/com/tests/com_test_util.h"
#include "platform/com/xmldom.h"
#include "platform/shell/shell_link.h"

namespace {

using com_test::Bstr;
using com_test::ComInit;
using com_test::ComPtr;

constexpr CLSID kStandInPlayer = {0x6B2E1D40, 0x1111, 0x4A5B, {1, 2, 3, 4, 5, 6, 7, 8}};

std::atomic<int> g_live_players{0};

// Answers CallFunction with the request wrapped in <answer>, counts its live objects.
class StandInPlayer final : public IOleObject, public IShockwaveFlash {
 public:
  StandInPlayer() { ++g_live_players; }
  ~StandInPlayer() { --g_live_players; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleObject) {
      *object = static_cast<IOleObject*>(this);
    } else if (iid == IID_IDispatch || iid == IID_IShockwaveFlash) {
      *object = static_cast<IShockwaveFlash*>(this);
    } else {
      return E_NOINTERFACE;
    }
    ++refs_;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT SetClientSite(IOleClientSite*) override { return S_OK; }
  HRESULT Close(DWORD) override { return S_OK; }
  HRESULT DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, const RECT*) override { return S_OK; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT get_Movie(BSTR* movie) override { return give(movie_, movie); }
  HRESULT put_Movie(BSTR movie) override { return keep(movie, movie_); }
  HRESULT get_AllowFullScreen(BSTR* allow) override { return give(allow_, allow); }
  HRESULT put_AllowFullScreen(BSTR allow) override { return keep(allow, allow_); }
  HRESULT CallFunction(BSTR request, BSTR* response) override {
    std::u16string answer = u"<answer>" + std::u16string(request, SysStringLen(request)) + u"</answer>";
    *response = SysAllocString(answer.c_str());
    return S_OK;
  }

 private:
  static HRESULT give(const std::u16string& value, BSTR* out) {
    *out = SysAllocString(value.c_str());
    return S_OK;
  }
  static HRESULT keep(BSTR value, std::u16string& field) {
    field.assign(value ? value : u"", SysStringLen(value));
    return S_OK;
  }

  std::atomic<ULONG> refs_{1};
  std::u16string movie_;
  std::u16string allow_ = u"false";
};

HRESULT make_player(REFIID iid, void** object) {
  auto* player = new StandInPlayer;
  HRESULT hr = player->QueryInterface(iid, object);
  player->Release();
  return hr;
}

TEST(ComClasses, FlashIsUnknownUntilAStandInIsRegistered) {
  ComInit com;
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"ShockwaveFlash.ShockwaveFlash", &clsid), CO_E_CLASSSTRING);

  ASSERT_TRUE(vexo::register_com_class(kStandInPlayer, u"ShockwaveFlash.ShockwaveFlash", make_player));
  EXPECT_FALSE(vexo::register_com_class(kStandInPlayer, u"Other.Name", make_player));      // class taken
  EXPECT_FALSE(vexo::register_com_class(IID_IUnknown, u"shockwaveflash.SHOCKWAVEFLASH", make_player));  // name taken
  ASSERT_EQ(CLSIDFromProgID(u"shockwaveflash.shockwaveflash", &clsid), S_OK);
  EXPECT_TRUE(clsid == kStandInPlayer);

  {
    ComPtr<IOleObject> control;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                               IID_IOleObject, control.out_void()),
              S_OK);
    ComPtr<IShockwaveFlash> player;
    ASSERT_EQ(control->QueryInterface(IID_IShockwaveFlash, player.out_void()), S_OK);
    Bstr request(u"<invoke name=\"jwGetState\" returntype=\"xml\"></invoke>");
    Bstr answer;
    ASSERT_EQ(player->CallFunction(request.get(), answer.out()), S_OK);
    EXPECT_EQ(answer.text(), u"<answer><invoke name=\"jwGetState\" returntype=\"xml\"></invoke></answer>");
    EXPECT_EQ(g_live_players.load(), 1);
  }
  EXPECT_EQ(g_live_players.load(), 0);  // the last Release freed it

  EXPECT_TRUE(vexo::unregister_com_class(kStandInPlayer));
  EXPECT_FALSE(vexo::unregister_com_class(kStandInPlayer));
  EXPECT_EQ(CLSIDFromProgID(u"ShockwaveFlash.ShockwaveFlash", &clsid), CO_E_CLASSSTRING);
  void* object = &clsid;
  EXPECT_EQ(CoCreateInstance(kStandInPlayer, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

TEST(ComClasses, CreationFailsAsCallersExpect) {
  struct Case {
    const char* what;
    bool initialised;
    CLSID clsid;
    bool outer;
    DWORD context;
    HRESULT expected;
  };
  const CLSID unknown = {0x12345678, 0x1234, 0x1234, {9, 9, 9, 9, 9, 9, 9, 9}};
  const Case cases[] = {
      {"unknown class", true, unknown, false, CLSCTX_ALL, REGDB_E_CLASSNOTREG},
      {"thread not initialised", false, CLSID_DOMDocument, false, CLSCTX_ALL, CO_E_NOTINITIALIZED},
      {"aggregation", true, CLSID_DOMDocument, true, CLSCTX_ALL, CLASS_E_NOAGGREGATION},
      {"no in-process server asked", true, CLSID_DOMDocument, false, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
      {"document", true, CLSID_DOMDocument, false, CLSCTX_SERVER, S_OK},
      {"shell link", true, CLSID_ShellLink, false, CLSCTX_INPROC_SERVER, S_OK},
  };
  for (const Case& c : cases) {
    if (c.initialised) CoInitialize(nullptr);
    ComPtr<IUnknown> outer_object;
    if (c.outer) {
      CoInitialize(nullptr);
      ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IUnknown, outer_object.out_void()), S_OK);
      CoUninitialize();
    }
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(c.clsid, outer_object.get(), c.context, IID_IUnknown, object.out_void()), c.expected)
        << c.what;
    EXPECT_EQ(object.get() != nullptr, SUCCEEDED(c.expected)) << c.what;
    if (c.initialised) CoUninitialize();
  }
}

TEST(ComClasses, InitialisationIsCountedPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, object.out_void()), S_OK);

  HRESULT other_thread = S_OK;
  std::thread([&] {
    void* o = nullptr;
    other_thread = CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, &o);
  }).join();
  EXPECT_EQ(other_thread, CO_E_NOTINITIALIZED);

  CoUninitialize();
  CoUninitialize();  // one too many: ignored
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, object.out_void()),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);  // the count went back to 0, not below
  CoUninitialize();
}

}  // namespace
