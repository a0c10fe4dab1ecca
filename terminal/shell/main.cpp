// vexoTrader: the terminal program. Its one application object runs start-up, the login and
// (with the main frame) the message loop; see trader_app.h. The trading panels are handed to
// the shell before anything runs.
#include "terminal/panels/panels.h"
#include "terminal/shell/trader_app.h"

namespace {

CtavrinTraderApp theApp;

}  // namespace

int main() {
  InstallPanels();
  return AfxWinMain();
}
