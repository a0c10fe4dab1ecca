// vexoTrader: the terminal program. Its one application object runs start-up, the login and
// (with the main frame) the message loop; see trader_app.h.
#include "terminal/shell/trader_app.h"

namespace {

CtavrinTraderApp theApp;

}  // namespace

int main() { return AfxWinMain(); }
