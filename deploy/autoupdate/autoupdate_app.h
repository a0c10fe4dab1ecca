// CvexoAutoUpdateApp: the updater's application object (one global of vexoAutoUpdate, run by
// AfxWinMain). The terminal starts the program from its home folder without an argument and
// ends itself; the program shows its dialog until the packages are applied and the product runs
// again.
#pragma once

#include <string>

#include "platform/framework/framework.h"

namespace vexo::autoupdate {

class CvexoAutoUpdateApp : public CWinApp {
 public:
  CvexoAutoUpdateApp() : CWinApp(u"vexoAutoUpdate") {}

  // The common controls, the framework's start; the home folder (the program's own folder) made
  // the current folder; dialog 102 run modally. FALSE, so the program ends with the dialog.
  BOOL InitInstance() override;

 protected:
  // The program's folder, ending with '/'; tests give another one.
  virtual std::u16string HomeFolder();
};

}  // namespace vexo::autoupdate
