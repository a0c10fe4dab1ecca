/*
 * Runs the updater as one modal dialog: InitInstance finds the program's folder, makes it the
 * current one and passes it to the dialog. `m_pMainWnd` points at a local object, so it is cleared
 * before that object goes away.
 */
#include "deploy/autoupdate/autoupdate_app.h"

#include <iterator>

#include "deploy/autoupdate/autoupdate_dlg.h"
#include "platform/files/files.h"
#include "platform/user/commctrl.h"

namespace vexo::autoupdate {

std::u16string CvexoAutoUpdateApp::HomeFolder() {
  WCHAR path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::u16string full(path, length);
  // Without a '/', rfind gives npos, and npos + 1 is 0, so the result is empty.
  return full.substr(0, full.rfind(u'/') + 1);
}

BOOL CvexoAutoUpdateApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  const std::u16string home = HomeFolder();
  SetCurrentDirectoryW(home.c_str());
  CvexoAutoUpdateDlg dialog(home);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

}  // namespace vexo::autoupdate
