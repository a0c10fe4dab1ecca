// The trading panels' entry: InstallPanels hands the shell (terminal/shell/panel_hooks.h) the
// panels' prompt box and proxy settings dialog, and the module class of the account lists. The program calls it once at start, before any
// window exists; tests of windows that prompt call it in their set-up.
#pragma once

void InstallPanels();
