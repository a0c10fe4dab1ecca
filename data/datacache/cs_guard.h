// Scoped holding of a CRITICAL_SECTION inside the cache library (not exported).
#pragma once

#include "platform/kernel.h"

namespace vexo::datacache {

// Enters the section on construction and leaves it on destruction.
class CsGuard {
 public:
  explicit CsGuard(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
  ~CsGuard() { LeaveCriticalSection(&cs_); }
  CsGuard(const CsGuard&) = delete;
  CsGuard& operator=(const CsGuard&) = delete;

 private:
  CRITICAL_SECTION& cs_;
};

}  // namespace vexo::datacache
