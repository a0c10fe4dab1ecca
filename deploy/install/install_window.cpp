/*
 * Builds the skinned frame window and the application shell that carries it. InitInstance
 * registers the window class, loads the skin, has the derived program make its frame and shows it.
 * When the frame is created, the skin attaches to its handle, and from then on elements are found
 * by name through that handle. Skin events arrive as a window message and go to the derived class.
 * The application owns the skin, while the frame just holds a pointer to it.
 */
#include "deploy/install/install_window.h"

#include <iterator>

#include "deploy/install/install_choices.h"
#include "platform/files/files.h"
#include "platform/gdi/icon.h"
#include "platform/text/text.h"
#include "platform/user/class_info.h"
#include "platform/user/input.h"
#include "platform/window/messagebox.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/guibase/controls/du_check_box.h"
#include "ui/guibase/controls/du_progress.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace vexo::deploy {
namespace {

void log_line(const std::u16string& text) { OutputDebugStringW((u"installer window: " + text).c_str()); }

}  // namespace

// --- The frame -------------------------------------------------------------------------------------

BOOL CInstallWindow::RegisterInstallWindowClass() {
  WNDCLASSEXW wc{};
  // A registered class is left as it is and counts as success, so a second call does no harm. The
  // structure is zeroed again after the failed lookup, so nothing the lookup wrote can reach the
  // registration.
  if (GetClassInfoExW(nullptr, kInstallWindowClass, &wc)) return TRUE;
  wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour can stand in for a brush handle as its index plus one; the one keeps colour
  // index 0 from looking like a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kInstallWindowClass;
  return RegisterClassExW(&wc) != 0 ? TRUE : FALSE;
}

BOOL CInstallWindow::PreCreateWindow(CREATESTRUCTW& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // The base class has already filled in the structure, so these changes must follow its call;
  // made earlier, they could be overwritten. The class named here must be registered by then,
  // which InitInstance sees to.
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  cs.hMenu = nullptr;
  cs.lpszClass = kInstallWindowClass;
  return TRUE;
}

int CInstallWindow::OnCreate(CREATESTRUCTW* cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  // A null style short-circuits before the attach call. Either failure is just logged and creation
  // goes on, because -1 from here would destroy the window.
  if (m_style == nullptr || !WindowManager_Attach(m_style, m_hWnd, kInstallSkinWindow)) {
    log_line(u"the skin window install_mainframe is not attached");
  }
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return 0;
}

LRESULT CInstallWindow::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  // The message carries two pointers, the element in WPARAM and the event details in LPARAM. It
  // ends here, and the handler's result becomes the message's result.
  if (msg == WM_VEXO_SKIN_EVENT) {
    return OnSkinEvent(reinterpret_cast<duPlugin*>(w), reinterpret_cast<const duNotifyInfo*>(l));
  }
  return CFrameWnd::WindowProc(msg, w, l);
}

// --- Elements --------------------------------------------------------------------------------------

duPlugin* CInstallWindow::Element(const char16_t* name) const { return GetPluginByName(m_hWnd, name); }

std::u16string CInstallWindow::ElementText(const char16_t* name) const {
  duPlugin* plugin = Element(name);
  // A missing element and an element without text both give an empty string, so callers cannot
  // tell them apart.
  if (plugin == nullptr || plugin->GetText() == nullptr) return {};
  return plugin->GetText();
}

void CInstallWindow::SetElementText(const char16_t* name, const std::u16string& text) {
  if (duPlugin* plugin = Element(name)) {
    plugin->SetText(text.c_str());
    Plugin_Redraw(plugin, 1);
  }
}

void CInstallWindow::SetElementDisabled(const char16_t* name, bool disabled) {
  if (duPlugin* plugin = Element(name)) {
    plugin->SetDisable(disabled ? 1 : 0);
    Plugin_Redraw(plugin, 1);
  }
}

bool CInstallWindow::IsElementChecked(const char16_t* name) const {
  // The cast gives null for a missing element and for one that is not a check box; both read as
  // unchecked.
  auto* box = dynamic_cast<duCheckBox*>(Element(name));
  return box != nullptr && box->GetCheck() != 0;
}

void CInstallWindow::SetElementChecked(const char16_t* name, bool checked) {
  if (auto* box = dynamic_cast<duCheckBox*>(Element(name))) {
    box->SetCheck(checked ? 1 : 0);
    Plugin_Redraw(box, 1);
  }
}

// --- Pages and progress ----------------------------------------------------------------------------

void CInstallWindow::ShowLayout(int page) {
  // The size is cast to int so that a negative page is compared as signed. With six pages, 5 is
  // the last one accepted and 6 is ignored. Asking for the current page returns before any redraw.
  if (page == m_page || page < 0 || page >= static_cast<int>(std::size(kInstallPages))) return;
  if (m_page >= 0) {
    if (duPlugin* shown = Element(kInstallPages[m_page])) {
      Plugin_SetVisible(shown, 0);
      Plugin_Redraw(shown, 1);
    }
  }
  if (duPlugin* next = Element(kInstallPages[page])) {
    Plugin_SetVisible(next, 1);
    Plugin_Redraw(next, 1);
  }
  // The page number moves on even when the skin lacks the page's element, so CurrentPage follows
  // the request and not what is visible.
  m_page = page;
  if (page == kPageProcess) SetElementText(kProgressType, ProcessTypeText());
}

void CInstallWindow::SetProgress(int percent) {
  if (auto* bar = dynamic_cast<duProgress*>(Element(kProgressBar))) {
    bar->SetPos(percent);
    Plugin_Redraw(bar, 1);
  }
  // The text is set even when the bar is missing. The doubled percent sign prints one, so 40 gives
  // "完成：40%". The value is not clamped here.
  SetElementText(kProgressPercent, vexo::format(u"完成：%d%%", percent));
}

int CInstallWindow::OnQuit(duPlugin*, intptr_t, intptr_t) {
  PostQuitMessage(0);
  return 0;
}

std::u16string CInstallWindow::RunningProgram() const { return RunningProductProgram(); }

bool CInstallWindow::StopForRunningProgram(const char16_t* message) {
  // The lookup goes through the virtual RunningProgram, so an override decides what counts as
  // running. When this returns true, WM_QUIT is already posted and the caller must abandon what it
  // was about to do.
  if (RunningProgram().empty()) return false;
  MessageBoxW(m_hWnd, message, AfxGetApp() != nullptr ? AfxGetApp()->m_pszAppName : u"", MB_OK);
  PostQuitMessage(0);
  return true;
}

// --- The application -------------------------------------------------------------------------------

CInstallApp::~CInstallApp() {
  // ExitInstance clears the pointer after its own release, so this one acts just when ExitInstance
  // did not get to it.
  if (m_style != nullptr) ReleaseStyle(m_style);
}

std::u16string CInstallApp::ProgramFolder() {
  WCHAR path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::u16string full(path, length);
  // Keeps everything up to and including the last slash: "/opt/app/setup" has it at index 8, so
  // nine characters remain, "/opt/app/". Without a slash, rfind gives npos, adding one wraps to 0
  // and the result is empty.
  return full.substr(0, full.rfind(u'/') + 1);
}

BOOL CInstallApp::InitInstance() {
  CWinApp::InitInstance();
  SetRegistryKey(u"应用程序向导生成的本地应用程序");
  CInstallWindow::RegisterInstallWindowClass();
  // The skin is loaded before NewFrame so that the derived program can hand GetStyle's result to
  // its frame. The folder already ends with a slash, so the names are simply joined.
  m_style = LoadStyleW((ProgramFolder() + kInstallSkinFile).c_str());
  if (m_style == nullptr) log_line(u"the skin fesko_trade_install_skin did not load; the window shows without it");
  CInstallWindow* frame = NewFrame();
  m_pMainWnd = frame;
  if (!frame->LoadFrame(kInstallFrameResource, WS_OVERLAPPEDWINDOW)) {
    m_pMainWnd = nullptr;
    delete frame;
    return FALSE;
  }
  frame->ShowWindow(SW_SHOW);
  frame->UpdateWindow();
  return TRUE;
}

int CInstallApp::ExitInstance() {
  if (m_style != nullptr) {
    ReleaseStyle(m_style);
    // Cleared so that the destructor does not release the skin a second time.
    m_style = nullptr;
  }
  return CWinApp::ExitInstance();
}

}  // namespace vexo::deploy
