// uninstall: the uninstaller program. Its one application object shows the uninstaller's frame
// and runs its message loop; see uninstall_app.h.
#include "deploy/uninstall/uninstall_app.h"

namespace {

vexo::uninstall::CvexoFeskoTradeUnInstallApp theApp;

}  // namespace

int main() { return AfxWinMain(); }
