// vexoTrader: the terminal program. Start-up prepares the program's folder and configuration;
// the login dialog, the main frame and the skin come with the window classes of the terminal.
#include <cstdio>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "platform/shell/afxsock.h"
#include "terminal/shell/config_files.h"

int main() {
  if (!AfxSocketInit()) return 1;
  if (!InitTerminalHome(ProgramFolder(), ProgramName())) {
    std::fprintf(stderr, "vexoTrader: the program's folder path is too long\n");
    return 1;
  }
  // Without a login dialog the program ends here, as a cancelled login ends it.
  write_log(u"vexoTrader: started without a login dialog; ending");
  std::fprintf(stderr, "vexoTrader: this build has no login dialog yet; start-up done, ending\n");
  vexo_memory_clean();
  return 1;
}
