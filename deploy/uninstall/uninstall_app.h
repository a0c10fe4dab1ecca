// CvexoFeskoTradeUnInstallApp: the uninstaller's application object (one global of the program
// uninstall, run by AfxWinMain). It owns the skin "fesko_trade_install_skin" from start to end and
// makes the uninstaller's frame (uninstall_frame.h); see CInstallApp for the start and the end.
// Unlike the installer it keeps the framework's own message pre-translation. The program reads
// no command-line argument ("--uninstall" of its menu entry changes nothing).
#pragma once

#include "deploy/install/install_window.h"

namespace vexo::uninstall {

class CvexoFeskoTradeUnInstallApp : public deploy::CInstallApp {
 public:
  CvexoFeskoTradeUnInstallApp() : CInstallApp(u"uninstall") {}

 protected:
  deploy::CInstallWindow* NewFrame() override;
};

}  // namespace vexo::uninstall
