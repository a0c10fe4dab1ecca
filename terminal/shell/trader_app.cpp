/*
 * Carries the terminal from process start to exit: InitInstance runs the start-up steps in a fixed
 * order and gives up when the socket layer, the home folder, the login or the main frame fails,
 * while a missing skin is only logged. The skin pointer is the state the steps share: it is loaded
 * once the home folder is known, gets the edition's images before the login dialog opens, goes on
 * to the main frame and is released at exit. The folder, the program name, the login and the frame
 * come from virtual methods, so a derived application can replace those steps.
 */
#include "terminal/shell/trader_app.h"

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/dataengine/collector_queue.h"
#include "link/socketcomm/socket_worker.h"
#include "platform/gdi/icon.h"
#include "platform/shell/afxsock.h"
#include "platform/text/text.h"
#include "platform/user/class_info.h"
#include "platform/user/input.h"
#include "platform/window/window.h"
#include "terminal/shell/config_files.h"
#include "terminal/shell/dlg_login_window.h"
#include "terminal/shell/frame_parts.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/panel_hooks.h"
#include "terminal/shell/terminal_globals.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"

namespace {

constexpr int kImageResource = 1;

// The three images an edition brings, in the order they are replaced.
constexpr const char16_t* kEditionImages[] = {u"about_us_dlg_icon", u"mainframe_app_icon", u"login_dlg_main_back"};

}  // namespace

// Null also when the running application object is of another class, because the dynamic_cast
// fails then.
CtavrinTraderApp* TraderApp() { return dynamic_cast<CtavrinTraderApp*>(AfxGetApp()); }

CtavrinTraderApp::CtavrinTraderApp() : CWinApp(u"vexoTrader") {}

CtavrinTraderApp::~CtavrinTraderApp() {
  // Acts only when ExitInstance has not run, as that clears the pointer after releasing the skin.
  if (m_style != nullptr) ReleaseStyle(m_style);
}

std::u16string CtavrinTraderApp::HomeFolder() { return ProgramFolder(); }

std::u16string CtavrinTraderApp::ProgramTitle() {
  // Windows finds "vexotrader.conf" for the program vexoTrader whatever the case; file names
  // here are case-sensitive, so the name is taken in lower case (ASCII), as the file is shipped.
  std::u16string name = ProgramName();
  for (char16_t& c : name) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return name;
}

INT_PTR CtavrinTraderApp::RunLoginDialog() {
  CDlgLoginWindow dialog;
  return dialog.DoModal();
}

BOOL CtavrinTraderApp::InitInstance() {
  CWinApp::InitInstance();
  if (!AfxSocketInit()) return FALSE;
  SetRegistryKey(u"vexotrader");
  // Has to precede the skin: the path below is built from __main_home__, and the edition test
  // reads _userType.
  if (!InitTerminalHome(HomeFolder(), ProgramTitle())) {
    write_log(u"start-up: the program's folder path is too long");
    return FALSE;
  }
  RegisterTerminalWindowClass();
  m_style = LoadStyleW(vexo::format(u"%seskin\\config.xml", __main_home__).c_str());
  if (m_style == nullptr) write_log(u"start-up: the skin eskin did not load; windows show without it");
  // Edition 0 keeps the images of the skin itself. The swap comes before the login because
  // login_dlg_main_back is one of the three.
  if (_userType != 0) ReplaceEditionImages();
  if (RunLoginDialog() != IDOK) return FALSE;
  return CreateMainFrame();
}

BOOL CtavrinTraderApp::CreateMainFrame() {
  const auto make_parts = GetPanelHooks().makeFrameParts;
  if (make_parts == nullptr) {
    // Without the trading panels there is no main frame: the link's thread and the collector the
    // login started end here (the frame's teardown stops them otherwise).
    write_log(u"start-up: logged in as %s; this build has no main frame and ends here", __user_name__);
    vexoSocketExit();
    vexoDataCollecterExit();
    return FALSE;
  }
  auto* frame = new CMainFrame();
  // LoadFrame creates the window, and creation messages are handled before it returns, so the skin
  // and the parts must be in the frame by then. The frame takes ownership of the parts.
  frame->SetParts(m_style, std::unique_ptr<FrameParts>(make_parts(m_style)));
  m_pMainWnd = frame;
  frame->m_strTitle = _productTitle;
  if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr)) {
    // A frame whose window was never made is not deleted by the framework.
    m_pMainWnd = nullptr;
    delete frame;
    return FALSE;
  }
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  frame->UpdateWindow();
  return TRUE;
}

int CtavrinTraderApp::ExitInstance() {
  if (m_style != nullptr) {
    ReleaseStyle(m_style);
    m_style = nullptr;
  }
  vexo_memory_clean();
  return CWinApp::ExitInstance();
}

BOOL CtavrinTraderApp::PreTranslateMessage(MSG* msg) {
  const bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR;
  // VK_SPACE is 32, which is also the character code of a space, so one comparison serves the key
  // messages and WM_CHAR alike. Alt+Space arrives as WM_SYSKEYDOWN and is not caught here.
  if (key && msg->wParam == VK_SPACE) return TRUE;
  return CWinApp::PreTranslateMessage(msg);
}

BOOL CtavrinTraderApp::RegisterTerminalWindowClass() {
  WNDCLASSEXW wc{};
  // Registering a name twice fails in Windows, so an existing class is looked for first and counts
  // as success.
  if (GetClassInfoExW(nullptr, kTerminalWindowClass, &wc)) return TRUE;
  wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = nullptr;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Windows accepts a system colour index plus 1 in place of a brush; the 1 keeps colour 0
  // distinct from a null brush. COLOR_WINDOW is 5, so 6 is stored.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kTerminalWindowClass;
  return RegisterClassExW(&wc) != 0 ? TRUE : FALSE;
}

bool CtavrinTraderApp::ReplaceSkinImage(duWindowManager* style, const char16_t* name, const std::u16string& path) {
  if (style == nullptr) return false;
  duResManager* resources = style->GetResManager();
  if (resources == nullptr) return false;
  // The old image goes first so that the name is free for the new one. From here on a false result
  // means that the name has no image.
  resources->DeleteResObj(name, kImageResource);
  auto* image = static_cast<duImage*>(resources->CreateResObj(name, kImageResource));
  if (image == nullptr) return false;
  // A failed load does not end the replacement: the empty image is still added, so the name stays
  // known to the skin.
  if (!image->LoadFromFile(path.c_str())) write_log(u"skin image %s: %s did not load; it stays empty", name, path.c_str());
  if (!resources->AddResObj(image)) {
    // The resource manager has not taken the image, so it is still this function's to destroy.
    image->Destroy();
    return false;
  }
  return true;
}

void CtavrinTraderApp::ReplaceEditionImages() {
  for (const char16_t* name : kEditionImages) {
    // For _userType 3 the second image comes from "<home>eskin\3\mainframe_app_icon.png". A
    // failure with one image does not stop the others.
    ReplaceSkinImage(m_style, name, vexo::format(u"%seskin\\%d\\%s.png", __main_home__, _userType, name));
  }
}
