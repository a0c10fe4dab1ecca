// The flash element against the stand-in player control: creation in place, the requests it
// sends (load before and after the player's ready event, play, pause, stop, state), the
// escaping of media addresses, the event sinks' member names and argument texts, the site's
// answers, closing the control, and the element without any control registered.
#include <gtest/gtest.h>

#include "platform/testing/stand_in_flash.h"
#include "platform/text/text.h"
#include "platform/user/user.h"
#include "ui/guibase/core/control_container.h"
#include "ui/guibase/core/du_flash.h"
#include "ui/guibase/core/flash_event_sink.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/tests/scroll_test_util.h"

using scroll_test::as_vector;
using Texts = std::vector<std::u16string>;
using guibase_test::Rect;

namespace {

constexpr char16_t kState[] = u"<invoke name=\"jwGetState\" returntype=\"xml\"></invoke>";
constexpr char16_t kPlay[] =
    u"<invoke name=\"jwPlay\" returntype=\"xml\"><arguments><Boolean>true</Boolean></arguments></invoke>";
constexpr char16_t kPause[] = u"<invoke name=\"jwPause\" returntype=\"xml\"><arguments></arguments></invoke>";
constexpr char16_t kStop[] = u"<invoke name=\"jwStop\" returntype=\"xml\"><arguments></arguments></invoke>";

std::u16string load_of(const char16_t* escaped) {
  return std::u16string(u"<invoke name=\"jwLoad\" returntype=\"xml\"><arguments><string>") + escaped +
         u"</string></arguments></invoke>";
}

using guibase_test::utf8;

class FlashTest : public scroll_test::ScrollTest {
 protected:
  void SetUp() override {
    ScrollTest::SetUp();
    CoInitialize(nullptr);
    registered_ = vexo::testing::register_stand_in_flash();
    ASSERT_TRUE(registered_);
  }
  void TearDown() override {
    ScrollTest::TearDown();
    if (registered_) vexo::testing::unregister_stand_in_flash();
    CoUninitialize();
  }
  duFlash* attach_flash() {
    hwnd_ = attach(u"flash");
    record_ = vexo::testing::stand_in_flash_record();
    return static_cast<duFlash*>(element(hwnd_, u"movie"));
  }
  // The requests sent since the last call.
  Texts requests() {
    Texts out;
    out.swap(record_->requests);
    return out;
  }

  bool registered_ = false;
  HWND hwnd_ = nullptr;
  std::shared_ptr<vexo::testing::StandInFlashRecord> record_;
};

TEST_F(FlashTest, ControlIsCreatedInPlaceOverTheElement) {
  duFlash* flash = attach_flash();
  ASSERT_NE(record_, nullptr);
  ASSERT_NE(flash->GetPlayer(), nullptr);
  EXPECT_NE(flash->GetSite(), nullptr);
  EXPECT_EQ(record_->host, hwnd_);
  EXPECT_EQ(flash->GetHwnd(), record_->window);
  RECT r{};
  GetWindowRect(record_->window, &r);
  EXPECT_EQ(as_vector(r), (Rect{10, 20, 170, 110}));
  EXPECT_EQ(vexo::wlen(flash->GetUrl()), 127u) << "a skin text keeps 127 characters";
  EXPECT_EQ(record_->movie, std::u16string(flash->GetUrl()));
  EXPECT_EQ(record_->allow_full_screen, u"true");
  EXPECT_EQ(record_->advised, 2) << "a sink on each connection point";
  EXPECT_EQ(flash->GetAllowFullScreen(), 1);
  EXPECT_EQ(vexo::u16_to_utf8(flash->GetType()).value(), "duFlash");

  flash->SetLeft(30);
  Plugin_Resize(flash, nullptr);
  EXPECT_EQ(as_vector(record_->position), (Rect{30, 20, 190, 110})) << "the control follows the element";
  EXPECT_EQ(as_vector(record_->clip), (Rect{30, 20, 190, 110}));
  Plugin_SetVisible(flash, 0);
  EXPECT_FALSE(IsWindowVisible(record_->window));
  Plugin_SetVisible(flash, 1);
  EXPECT_TRUE(IsWindowVisible(record_->window));

  flash->SetUrl(u"other.swf");
  EXPECT_EQ(record_->movie, u"other.swf");
  flash->SetAllowFullScreen(0);
  EXPECT_EQ(record_->allow_full_screen, u"false");
  EXPECT_EQ(flash->GetAllowFullScreen(), 0);
  record_->allow_full_screen = u"TRUE";
  EXPECT_EQ(flash->GetAllowFullScreen(), 1) << "read without regard to case";
}

TEST_F(FlashTest, LoadWaitsForThePlayerAndEscapesTheAddress) {
  duFlash* flash = attach_flash();
  const char16_t* address = u"http://x.test/a?b=1&c=<2>\"</string><invoke name=\"jwStop\">";
  EXPECT_EQ(flash->Load(address), 1);
  EXPECT_EQ(requests(), Texts{}) << "the player is not ready";
  EXPECT_EQ(std::u16string(flash->GetPendingUrl()), address);
  EXPECT_EQ(vexo::testing::stand_in_flash_ready(), 1) << "one sink knows FlashCall";
  EXPECT_EQ(flash->IsReady(), 1);
  EXPECT_EQ(requests(), (Texts{load_of(u"http://x.test/a?b=1&amp;c=&lt;2&gt;&quot;&lt;/string&gt;&lt;invoke "
                                       u"name=&quot;jwStop&quot;&gt;")}));
  EXPECT_EQ(flash->Load(u"next.flv"), 1);
  EXPECT_EQ(requests(), (Texts{load_of(u"next.flv")})) << "ready: at once";
  EXPECT_EQ(flash->Stop(), 1);
  EXPECT_EQ(requests(), (Texts{kStop}));
}

TEST_F(FlashTest, ReadyWithoutAnAddressLoadsNothing) {
  duFlash* flash = attach_flash();
  vexo::testing::stand_in_flash_ready();
  EXPECT_EQ(requests(), Texts{});
  EXPECT_EQ(flash->Load(nullptr), 1);
  EXPECT_EQ(requests(), (Texts{kState, kPlay})) << "idle: play";
}

TEST_F(FlashTest, PlayAndPauseFollowTheState) {
  duFlash* flash = attach_flash();
  flash->Load(nullptr);
  EXPECT_EQ(requests(), Texts{}) << "before ready, Load(null) sends nothing";
  vexo::testing::stand_in_flash_ready();
  struct Case {
    const char16_t* answer;  // empty: the call fails
    int state;
    Texts after_play;
    Texts after_pause;
  } cases[] = {
      {u"<string>PAUSED</string>", DU_FLASH_PAUSED, {kState, kPlay}, {kState}},
      {u"<string>PLAYING</string>", DU_FLASH_PLAYING, {kState}, {kState, kPause}},
      {u"<STRING>playing</string>", DU_FLASH_PLAYING, {kState}, {kState, kPause}},
      {u"<string>BUFFERING</string>", DU_FLASH_BUFFERING, {kState, kPlay}, {kState}},
      {u"<string>Idle</string>", DU_FLASH_IDLE, {kState, kPlay}, {kState}},
      {u"<string>STOPPED</string>", DU_FLASH_NOSTATE, {kState, kPlay}, {kState}},
      {u"", DU_FLASH_NOSTATE, {kState}, {kState}},
  };
  for (const Case& c : cases) {
    record_->state_answer = c.answer;
    EXPECT_EQ(flash->GetState(), c.state) << utf8(c.answer);
    EXPECT_EQ(requests(), (Texts{kState}));
    flash->Load(nullptr);
    EXPECT_EQ(requests(), c.after_play) << utf8(c.answer);
    flash->Pause();
    EXPECT_EQ(requests(), c.after_pause) << utf8(c.answer);
  }
}

TEST_F(FlashTest, ClosingTheElementClosesTheControl) {
  duFlash* flash = attach_flash();
  HWND window = record_->window;
  Plugin_Delete(flash);
  EXPECT_TRUE(record_->closed);
  EXPECT_FALSE(record_->alive) << "every reference given back";
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(vexo::testing::stand_in_flash_ready(), 0);
}

TEST_F(FlashTest, EventSinksNameTheMembersAndWriteTheArguments) {
  IUnknown* control = nullptr;
  ASSERT_EQ(CoCreateInstance(vexo::testing::kStandInFlashClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&control)),
            S_OK);
  auto* sink = new duFlashEventSink;
  sink->Init(vexo::testing::kFlashEventsIid, nullptr, control);
  EXPECT_EQ(sink->GetIid(), vexo::testing::kFlashEventsIid);
  EXPECT_EQ(sink->MemberName(vexo::testing::kFlashCallId), u"FlashCall");
  EXPECT_EQ(sink->MemberName(vexo::testing::kReadyStateChangeId), u"OnReadyStateChange");
  EXPECT_EQ(sink->MemberName(7), u"7");
  void* got = nullptr;
  EXPECT_EQ(sink->QueryInterface(vexo::testing::kFlashEventsIid, &got), S_OK);
  static_cast<IUnknown*>(got)->Release();
  sink->Release();

  auto* plain = new duFlashEventSink;
  plain->Init(vexo::testing::kPlainEventsIid, nullptr, control);
  EXPECT_EQ(plain->GetIid(), IID_NULL) << "no type information for it";
  EXPECT_EQ(plain->QueryInterface(vexo::testing::kPlainEventsIid, &got), E_NOINTERFACE);
  EXPECT_EQ(plain->QueryInterface(IID_NULL, &got), E_NOINTERFACE);
  EXPECT_EQ(plain->QueryInterface(IID_IDispatch, &got), S_OK);
  static_cast<IUnknown*>(got)->Release();
  EXPECT_EQ(plain->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  plain->Release();
  control->Release();

  BSTR text = SysAllocString(u"a\"b");
  VARIANT args[6];
  for (VARIANT& v : args) VariantInit(&v);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = text;
  args[1].vt = VT_EMPTY;
  args[2].vt = VT_NULL;
  args[3].vt = VT_I4;
  args[3].lVal = -42;
  args[4].vt = VT_ERROR;
  args[4].scode = E_FAIL;
  args[5].vt = VT_BOOL;
  args[5].boolVal = VARIANT_TRUE;
  const DISPPARAMS params{args, nullptr, 6, 0};
  EXPECT_EQ(duFlashEventSink::ArgumentText(&params), u"\"a\"b\"<EMPTY><NULL>-42<Unknown:10>-1");
  SysFreeString(text);
}

TEST_F(FlashTest, ReadyOnAnInterfaceWithoutTypeInformationCounts) {
  duFlash* flash = attach_flash();
  flash->Load(u"a.flv");
  BSTR call = SysAllocString(u"<invoke name=\"playerReady\"/>");
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = call;
  EXPECT_EQ(vexo::testing::stand_in_flash_fire(vexo::testing::kPlainEventsIid, 3, {arg}), 1);
  SysFreeString(call);
  EXPECT_EQ(requests(), (Texts{load_of(u"a.flv")}));
}

TEST_F(FlashTest, SiteAnswers) {
  HWND host = element_test::make_host();
  auto* site = new CControlContainer(host);
  void* got = nullptr;
  struct Case {
    IID iid;
    HRESULT result;
    bool in_place;
  } cases[] = {
      {IID_IUnknown, S_OK, true},       {IID_IOleWindow, S_OK, true},       {IID_IOleInPlaceSite, S_OK, true},
      {IID_IOleClientSite, S_OK, false}, {IID_IDispatch, E_NOINTERFACE, false}, {IID_IOleObject, E_NOINTERFACE, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(site->QueryInterface(c.iid, &got), c.result);
    if (c.result != S_OK) continue;
    EXPECT_EQ(got, c.in_place ? static_cast<void*>(static_cast<IOleInPlaceSite*>(site))
                              : static_cast<void*>(static_cast<IOleClientSite*>(site)));
    static_cast<IUnknown*>(got)->Release();
  }
  HWND window = nullptr;
  EXPECT_EQ(site->GetWindow(&window), S_OK);
  EXPECT_EQ(window, host);
  EXPECT_EQ(site->GetContainer(nullptr), E_NOINTERFACE);
  EXPECT_EQ(site->SaveObject(), E_NOTIMPL);
  EXPECT_EQ(site->GetWindowContext(nullptr, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(site->OnPosRectChange(nullptr), S_OK);
  EXPECT_EQ(site->Release(), 0u);
}

TEST_F(FlashTest, WithoutAControlTheElementStaysEmpty) {
  vexo::testing::unregister_stand_in_flash();
  registered_ = false;
  IUnknown* control = nullptr;
  IUnknown* site = nullptr;
  EXPECT_EQ(CreateControl(element_test::make_host(), u"ShockwaveFlash.ShockwaveFlash", &control, &site),
            CO_E_CLASSSTRING);
  EXPECT_EQ(control, nullptr);
  HWND hwnd = attach(u"flash");
  auto* flash = static_cast<duFlash*>(element(hwnd, u"movie"));
  EXPECT_EQ(flash->GetPlayer(), nullptr);
  EXPECT_EQ(flash->GetSite(), nullptr);
  EXPECT_EQ(flash->GetHwnd(), nullptr);
  EXPECT_EQ(flash->GetState(), DU_FLASH_NOSTATE);
  EXPECT_EQ(flash->Load(u"a.flv"), 0);
  EXPECT_EQ(flash->Load(nullptr), 0);
  EXPECT_EQ(flash->Stop(), 0);
  EXPECT_EQ(flash->GetAllowFullScreen(), 0);
  flash->Pause();
  flash->SetAllowFullScreen(1);
  flash->SetUrl(u"b.swf");
  EXPECT_EQ(std::u16string(flash->GetUrl()), u"b.swf");
  EXPECT_EQ(std::u16string(flash->GetPendingUrl()), u"");
  EXPECT_EQ(element_test::pixel(hwnd, 50, 50), scroll_test::kBg) << "nothing drawn";
}

}  // namespace
