// vexoAutoUpdate: the updater program. Its one application object runs the updater's dialog;
// see autoupdate_app.h.
#include "deploy/autoupdate/autoupdate_app.h"

namespace {

vexo::autoupdate::CvexoAutoUpdateApp theApp;

}  // namespace

int main() { return AfxWinMain(); }
