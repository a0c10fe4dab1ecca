// CWinApp: the program's application object. The program defines one (a global of its derived
// class); AfxWinMain runs it: InitInstance, then the message loop (Run) until WM_QUIT, then
// ExitInstance, whose result is the program's exit code. When InitInstance returns FALSE the
// loop does not run and ExitInstance is called at once.
//
// The loop offers every message to PreTranslateMessage before translating and dispatching it;
// the default offers it to the PreTranslateMessage of the message's window and of each parent
// (CWnd::WalkPreTranslateTree), so an override that takes a message (returns TRUE) keeps it from
// every window. Modal dialogs of the framework (CDialog::DoModal) on the application's thread
// offer their messages the same way. When the main window (m_pMainWnd) is destroyed the loop is
// asked to end; when the loop ends on a quit posted while the main window still exists, Run
// destroys that window (a frame deletes itself with it) before ExitInstance.
//
// Threads: the object belongs to the thread that runs AfxWinMain.
#pragma once

#include <string>

#include "platform/framework/wnd.h"

class VEXO_EXPORT CWinApp : public CObject {
  DECLARE_DYNAMIC(CWinApp);

 public:
  // Becomes the application of the process (AfxGetApp). `app_name` names it (m_pszAppName); null
  // gives the program file's name without its folder.
  explicit CWinApp(LPCWSTR app_name = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  CWnd* m_pMainWnd = nullptr;          // the main window; the loop ends when it is destroyed
  LPCWSTR m_pszAppName = nullptr;      // the application's name (owned by the object)
  LPCWSTR m_pszRegistryKey = nullptr;  // SetRegistryKey's key, or null (owned by the object)
  MSG m_msgCur{};                      // the message the loop handles; WM_QUIT's after Run

  // The program's start; TRUE to run the loop.
  virtual BOOL InitInstance();
  // The program's end; returns the exit code (the WM_QUIT's by default).
  virtual int ExitInstance();
  // The message loop (see the top); returns ExitInstance's result.
  virtual int Run();
  // See the top. TRUE: the message is taken and not dispatched.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Called while the queue is empty, with the number of calls since the last message; TRUE asks
  // for another call. The default frees the temporary window objects (CWnd::FromHandle).
  virtual BOOL OnIdle(LONG count);

  // The key under which the application keeps its per-user settings ("Software\<key>\<name>").
  void SetRegistryKey(LPCWSTR key);

  // The thread that made the application object.
  DWORD thread_id() const { return thread_id_; }

 private:
  std::u16string app_name_;
  std::u16string registry_key_;
  DWORD thread_id_ = 0;
};

// The application of the process, or null.
VEXO_EXPORT CWinApp* AfxGetApp();
// Runs the application (see the top) and returns the program's exit code; -1 without one.
VEXO_EXPORT int AfxWinMain();
