#include "data/datacache/command_runtime.h"

#include <x86intrin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/memoryfactory/vexo_log.h"
#include "platform/kernel/errors.h"
#include "platform/config/registry.h"

std::atomic<bool> __b_statistic_command__{false};
std::map<std::string, tagCommandRuntime> __command_runtime_map__;
std::vector<tagCommandRuntime> __v_statistic_command_runtime__;
char __key_statistic_tmp__[52] = {};

namespace {

// Serialises begin and end. Never destroyed: a thread may record while the process exits.
std::mutex& statistic_lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Formats the key of the window and command into __key_statistic_tmp__. Require: the lock held.
std::string format_key(HWND window, uint32_t command) {
  const auto handle = static_cast<unsigned>(reinterpret_cast<uintptr_t>(window));
  std::snprintf(__key_statistic_tmp__, sizeof(__key_statistic_tmp__), "0x%x0x%x", handle, command);
  return __key_statistic_tmp__;
}

uint32_t cpuinfo_mhz() {
  FILE* file = std::fopen("/proc/cpuinfo", "r");
  if (file == nullptr) return 0;
  char line[256];
  uint32_t mhz = 0;
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    if (std::strncmp(line, "cpu MHz", 7) != 0) continue;
    const char* colon = std::strchr(line, ':');
    if (colon != nullptr) mhz = static_cast<uint32_t>(std::strtod(colon + 1, nullptr) + 0.5);
    break;
  }
  std::fclose(file);
  return mhz;
}

}  // namespace

uint32_t ReadRegeditCentralProcessor() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                    KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegQueryValueExW(key, u"~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && type == REG_DWORD) return value;
  }
  return cpuinfo_mhz();
}

uint64_t GetCPUCycleCount() { return __rdtsc(); }

void beginStatisticCommandRuntime(HWND window, uint32_t command) {
  if (!__b_statistic_command__.load()) return;
  std::lock_guard<std::mutex> guard(statistic_lock());
  const std::string key = format_key(window, command);
  if (__command_runtime_map__.count(key) != 0) {
    write_log(u"beginStatisticCommandRuntime error:more one time-%d-%d",
              static_cast<int>(reinterpret_cast<uintptr_t>(window)), static_cast<int>(command));
    return;
  }
  __command_runtime_map__[key] = tagCommandRuntime{command, GetCPUCycleCount(), 0};
}

void endStatisticCommandRuntime(HWND window, uint32_t command) {
  if (!__b_statistic_command__.load()) return;
  std::lock_guard<std::mutex> guard(statistic_lock());
  const auto found = __command_runtime_map__.find(format_key(window, command));
  if (found == __command_runtime_map__.end()) return;
  tagCommandRuntime record = found->second;
  record.end = GetCPUCycleCount();
  __v_statistic_command_runtime__.push_back(record);
  __command_runtime_map__.erase(found);
}
