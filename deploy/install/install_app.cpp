/*
 * Supplies what sets this installer apart from the shared application class: its handling of
 * keyboard messages and its frame window.
 */
#include "deploy/install/install_app.h"

#include "deploy/install/main_frame.h"

namespace vexo::deploy {

BOOL CvexoFeskoTradeInstallApp::PreTranslateMessage(MSG* msg) {
  // FALSE means "not consumed", so these messages are still dispatched, but the base class filter
  // does not see them.
  if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR) return FALSE;
  return CInstallApp::PreTranslateMessage(msg);
}

CInstallWindow* CvexoFeskoTradeInstallApp::NewFrame() { return new CMainFrame(GetStyle()); }

}  // namespace vexo::deploy
