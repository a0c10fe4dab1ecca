// Processor clock and cycle counter, and the optional statistic of how long each server command
// takes: the data engine opens a record when it sends a command for a window and closes it when
// the answer has been digested, then converts the cycle difference to time with the processor
// clock.
//
// The statistic runs only while __b_statistic_command__ is true (nothing in the system sets it;
// a host or a test may). Open records are keyed "0x%x0x%x" (window, command): one open record
// per window and command.
//
// Threads: begin and end may be called from any thread; they serialise on the statistic lock.
// The exported tables are read only while no thread records (the switch off, or the callers
// stopped).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"
#include "shared/export.h"

#pragma pack(push, 1)
// One command's run time in processor cycles.
struct tagCommandRuntime {
  uint32_t command;    // 0: the command
  uint64_t start;      // 4: cycle count when it was sent
  uint64_t end;        // 12: cycle count when its answer was digested (0 while open)
};
#pragma pack(pop)
static_assert(sizeof(tagCommandRuntime) == 20);
static_assert(offsetof(tagCommandRuntime, start) == 4);
static_assert(offsetof(tagCommandRuntime, end) == 12);

// Switch of the statistic, false at load.
VEXO_EXPORT extern std::atomic<bool> __b_statistic_command__;
// Open records by key.
VEXO_EXPORT extern std::map<std::string, tagCommandRuntime> __command_runtime_map__;
// Finished records in finishing order.
VEXO_EXPORT extern std::vector<tagCommandRuntime> __v_statistic_command_runtime__;
// The last key formatted, "0x%x0x%x" (window, command), NUL-terminated.
VEXO_EXPORT extern char __key_statistic_tmp__[52];

// The processor clock in MHz: the value "~MHz" of HKEY_LOCAL_MACHINE
// "HARDWARE\DESCRIPTION\System\CentralProcessor\0" when a host has stored it there, else the
// first "cpu MHz" line of /proc/cpuinfo; 0 when neither can be read.
VEXO_EXPORT uint32_t ReadRegeditCentralProcessor();

// The processor's time-stamp counter.
VEXO_EXPORT uint64_t GetCPUCycleCount();

// While the switch is on: opens a record {command, now, 0} for the window and command; a second
// begin of an open key is logged and changes nothing.
VEXO_EXPORT void beginStatisticCommandRuntime(HWND window, uint32_t command);

// While the switch is on and the key is open: closes the record (end = now), appends it to the
// finished list and removes the key.
VEXO_EXPORT void endStatisticCommandRuntime(HWND window, uint32_t command);
