// CWinApp: the application object, its message loop and the filter of the framework's loops.
#include "platform/framework/app.h"

#include <atomic>

#include "platform/framework/internal/wnd_internal.h"
#include "platform/kernel/kernel.h"
#include "platform/files/files.h"

IMPLEMENT_DYNAMIC(CWinApp, CObject)

namespace {

std::atomic<CWinApp*> g_app{nullptr};

std::u16string program_name() {
  WCHAR path[4096];
  const DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  if (n == 0 || n >= 4096) return u"";
  const std::u16string full(path, n);
  return full.substr(full.find_last_of(u'/') + 1);
}

}  // namespace

namespace vexo::framework {

BOOL pre_translate(MSG* msg) {
  CWinApp* app = AfxGetApp();
  if (app && app->thread_id() == GetCurrentThreadId()) return app->PreTranslateMessage(msg);
  return CWnd::WalkPreTranslateTree(nullptr, msg);
}

void main_window_gone(CWnd* wnd) {
  CWinApp* app = AfxGetApp();
  if (!app || app->m_pMainWnd != wnd || app->thread_id() != GetCurrentThreadId()) return;
  app->m_pMainWnd = nullptr;
  PostQuitMessage(0);
}

}  // namespace vexo::framework

CWinApp::CWinApp(LPCWSTR app_name)
    : app_name_(app_name ? app_name : program_name()), thread_id_(GetCurrentThreadId()) {
  m_pszAppName = app_name_.c_str();
  g_app.store(this);
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

int CWinApp::Run() {
  LONG idle = 0;
  for (;;) {
    MSG peek;
    while (!PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idle)) ++idle;
    if (!GetMessageW(&m_msgCur, nullptr, 0, 0)) break;
    idle = 0;
    if (!PreTranslateMessage(&m_msgCur)) {
      TranslateMessage(&m_msgCur);
      DispatchMessageW(&m_msgCur);
    }
  }
  // A quit posted while the main window lives (a program may end that way rather than by closing
  // it) ends the main window here: before ExitInstance frees what it draws with, and so that a
  // frame deletes its object with it. The quit its end asks for again is taken back out: this
  // loop has ended, and m_msgCur keeps the code it ended with.
  if (m_pMainWnd != nullptr && ::IsWindow(m_pMainWnd->GetSafeHwnd())) {
    m_pMainWnd->DestroyWindow();
    MSG again;
    while (PeekMessageW(&again, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return CWnd::WalkPreTranslateTree(nullptr, msg); }

BOOL CWinApp::OnIdle(LONG) {
  CWnd::DeleteTempMap();
  return FALSE;
}

void CWinApp::SetRegistryKey(LPCWSTR key) {
  registry_key_ = key ? key : u"";
  m_pszRegistryKey = key ? registry_key_.c_str() : nullptr;
}

CWinApp* AfxGetApp() { return g_app.load(); }

int AfxWinMain() {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  if (!app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}
