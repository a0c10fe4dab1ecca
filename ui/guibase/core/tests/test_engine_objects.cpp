// The object head every engine class starts with, the class names and resource types, and the
// window manager's pass-through operations on windows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "platform/window/window.h"
#include "testing/support.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_style_base.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/tests/skin_test_util.h"

using skin_test::u16;

namespace {

constexpr GUID kOther = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

TEST(EngineObjects, TheHeadAnswersItsInterfacesAndReleaseNeverFrees) {
  duImage* image = new duImage;
  for (const GUID& iid : {IID_IUnknown, IID_IDispatch, IID_duObject}) {
    void* out = nullptr;
    EXPECT_EQ(image->QueryInterface(iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(static_cast<duObject*>(image)));
  }
  void* out = image;
  EXPECT_EQ(image->QueryInterface(kOther, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(image->AddRef(), 2u);
  EXPECT_EQ(image->AddRef(), 3u);
  EXPECT_EQ(image->Release(), 1u);
  EXPECT_EQ(image->Release(), 1u);
  image->SetFileName(u"still here");  // Release freed nothing (ASan would say so)
  UINT count = 0;
  EXPECT_EQ(image->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(image->GetTypeInfo(0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(image->GetIDsOfNames(kOther, nullptr, 0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(image->Invoke(0, kOther, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  image->Destroy();
}

TEST(EngineObjects, ClassNamesAndResourceTypes) {
  std::unique_ptr<duResManager, void (*)(duResManager*)> manager(new duResManager(nullptr),
                                                                  [](duResManager* m) { m->Destroy(); });
  const struct {
    int type;
    const char16_t* name;
  } resources[] = {{DU_RES_IMAGE, u"duImage"}, {DU_RES_FONT, u"duFont"}, {DU_RES_CURSOR, u"duCursor"},
                   {DU_RES_RGN, u"duRgn"}, {DU_RES_STYLEGROUP, u"duStyleGroup"}};
  for (const auto& r : resources) {
    duResBase* resource = manager->CreateResObj(u"r", r.type);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(std::u16string(resource->GetType()), r.name);
    EXPECT_EQ(resource->GetResType(), r.type);
    resource->SetName(nullptr);
    EXPECT_EQ(std::u16string(resource->GetName()), u"");
    resource->Destroy();
  }
  const struct {
    int type;
    const char16_t* name;
  } items[] = {{DU_STYLE_IMAGE, u"duImageStyle"}, {DU_STYLE_TEXT, u"duTextStyle"}, {DU_STYLE_RECT, u"duRectStyle"},
               {DU_STYLE_LINE, u"duLineStyle"}};
  for (const auto& i : items) {
    duStyleBase* item = manager->CreateStyle(i.type);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(std::u16string(item->GetType()), i.name);
    EXPECT_EQ(item->GetStyleType(), i.type);
    EXPECT_EQ(item->GetResManager(), manager.get());
    item->Destroy();
  }
}

TEST(EngineObjects, EveryLoaderInitialisesComOnItsThread) {
  for (int loader = 0; loader < 3; ++loader) {
    HRESULT again = E_FAIL;
    std::thread([&] {
      if (loader == 0) LoadStyleW(nullptr);
      if (loader == 1) LoadStyleZipW(u"");
      if (loader == 2) LoadStyleZipMemory(nullptr, 0);
      again = CoInitialize(nullptr);  // a second initialisation of the thread
      CoUninitialize();
      CoUninitialize();
    }).join();
    EXPECT_EQ(again, S_FALSE) << loader;
  }
}

LRESULT CALLBACK quiet_proc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(h, msg, w, l); }

TEST(EngineObjects, WindowOperationsPostOrPassThrough) {
  vexo::testing::TempDir dir;
  skin_test::make_skin(dir.file("skin"));
  duWindowManager* skin = LoadStyleW(u16(dir.file("skin/config.xml")).c_str());
  ASSERT_NE(skin, nullptr);
  // The load registered the popup menu class.
  HWND menu = CreateWindowExW(0, u"zizevMenuClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(menu, nullptr);
  DestroyWindow(menu);

  WNDCLASSW wc{};
  wc.lpfnWndProc = quiet_proc;
  wc.lpszClassName = u"GuibaseTestWindow";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"GuibaseTestWindow", u"", 0, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  const auto next = [&](UINT* msg, WPARAM* w) {
    MSG m{};
    if (!PeekMessageW(&m, hwnd, 0, 0, PM_REMOVE)) return false;
    *msg = m.message;
    *w = m.wParam;
    return true;
  };
  UINT msg = 0;
  WPARAM w = 0;
  EXPECT_EQ(skin->ShowWindow(hwnd, SW_MINIMIZE), 1);
  ASSERT_TRUE(next(&msg, &w));
  EXPECT_EQ(msg, WM_SYSCOMMAND);
  EXPECT_EQ(w, 0xF020u);
  EXPECT_EQ(skin->ShowWindow(hwnd, SW_SHOWMAXIMIZED), 1);
  ASSERT_TRUE(next(&msg, &w));
  EXPECT_EQ(w, 0xF030u);
  skin->ShowWindow(hwnd, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(skin->SetWindowPos(hwnd, nullptr, 3, 4, 60, 30, SWP_NOZORDER));
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 60);
  skin->CloseWindow(hwnd);
  while (next(&msg, &w) && msg != WM_CLOSE) {
  }
  EXPECT_EQ(msg, WM_CLOSE);
  // Attaching comes with the control manager; a handle that is no window never attaches.
  EXPECT_EQ(skin->Attach(nullptr, u"main"), 0);
  skin->RemoveWindow(hwnd);
  EXPECT_EQ(skin->GetWindowCount(), 0);

  skin_test::DebugLines lines;
  skin->DebugOutput(u"调试");
  EXPECT_EQ(lines.text(), "调试|\r\n|");
  DestroyWindow(hwnd);
  ReleaseStyle(skin);
}

}  // namespace
