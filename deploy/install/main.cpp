// feskoTradeInstall: the installer program. Its one application object shows the installer's
// frame and runs its message loop; see install_app.h.
#include "deploy/install/install_app.h"

namespace {

vexo::deploy::CvexoFeskoTradeInstallApp theApp;

}  // namespace

int main() { return AfxWinMain(); }
