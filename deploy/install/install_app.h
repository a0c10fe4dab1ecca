// CvexoFeskoTradeInstallApp: the installer's application object (one global of feskoTradeInstall,
// run by AfxWinMain). It owns the skin "fesko_trade_install_skin" from start to end and makes the
// installer's frame (main_frame.h); see CInstallApp for the start and the end.
#pragma once

#include "deploy/install/install_window.h"

namespace vexo::deploy {

class CvexoFeskoTradeInstallApp : public CInstallApp {
 public:
  CvexoFeskoTradeInstallApp() : CInstallApp(u"feskoTradeInstall") {}

  // WM_KEYDOWN, WM_KEYUP and WM_CHAR go to their window untranslated (FALSE); others as the
  // framework filters them.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  CInstallWindow* NewFrame() override;
};

}  // namespace vexo::deploy
