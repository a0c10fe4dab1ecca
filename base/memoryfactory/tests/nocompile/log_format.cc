// Compiled by CTest only (-fsyntax-only): a constant format is accepted, and with
// VEXO_LOG_RUNTIME_FORMAT a format that is only known at run time must be refused.
#include "base/memoryfactory/vexo_log.h"

void LogConstant(const char16_t* name) { write_log(u"login failed: %s", name); }

#ifdef VEXO_LOG_RUNTIME_FORMAT
void LogRuntime(const char16_t* text) { write_log(text); }
#endif
