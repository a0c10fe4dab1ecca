#include "data/datacache/process_utils.h"

#include <string>
#include <vector>

#include "platform/kernel/process.h"

void vexoForceKillProcess(LPCWSTR name) {
  if (name == nullptr || name[0] == 0) return;
  const std::vector<vexo::ProcessEntry> found = vexo::find_processes_by_name(std::u16string(name));
  // The list holds only the caller's own processes; one of them may end before it is reached.
  for (const vexo::ProcessEntry& process : found) {
    if (vexo::terminate_process(process.pid)) return;
  }
}
