// The framework's socket start-up. Sockets need no start-up here (and every send passes
// MSG_NOSIGNAL, so a closed peer raises no signal): AfxSocketInit succeeds and does nothing.
#pragma once

#include "platform/types.h"

struct WSADATA;

// TRUE; `data` is not touched.
inline BOOL AfxSocketInit(WSADATA* data = nullptr) {
  (void)data;
  return TRUE;
}
