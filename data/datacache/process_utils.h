// Forced end of a process by its executable name, for the programs the terminal and the data
// engine start and must stop again (the data-download program, an old copy of the terminal).
#pragma once

#include "platform/types.h"
#include "shared/export.h"

// Ends the first running process of the calling user whose executable file name equals `name`,
// compared without regard to ASCII case. Processes of other users are never touched; `name` is
// only read. Nothing happens for a null or empty name or when no process matches.
VEXO_EXPORT void vexoForceKillProcess(LPCWSTR name);
