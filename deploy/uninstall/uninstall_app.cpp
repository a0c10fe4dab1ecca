/*
 * Builds the uninstaller's frame on the application's skin.
 */
#include "deploy/uninstall/uninstall_app.h"

#include "deploy/uninstall/uninstall_frame.h"

namespace vexo::uninstall {

// Not freed here: the frame is deleted with its window.
deploy::CInstallWindow* CvexoFeskoTradeUnInstallApp::NewFrame() { return new CMainFrame(GetStyle()); }

}  // namespace vexo::uninstall
