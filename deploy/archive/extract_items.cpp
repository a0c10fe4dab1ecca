#include "deploy/archive/extract_items.h"

#include "platform/files/path.h"
#include "platform/kernel/kernel.h"

namespace vexo::deploy {
namespace {

void pause_once(ExtractRun& run) {
  if (run.paused) return;
  run.paused = true;
  if (run.wake != nullptr) {
    WaitForSingleObject(run.wake, 1000);
  } else {
    Sleep(1000);
  }
}

}  // namespace

ZipResult ExtractArchiveItems(ZipHandle* zip, const std::u16string& target_folder, ExtractRun& run,
                              std::vector<std::u16string>* in_place) {
  ZipSetBaseDir(zip, target_folder.c_str());
  ZipItem count{};
  ZipResult first_failure = ZipGetItem(zip, count, -1);
  if (first_failure != ZipOk) return first_failure;
  for (int32_t i = 0; i < count.index; ++i) {
    if (run.running != nullptr && !run.running->load()) break;
    ZipItem item{};
    ZipResult result = ZipGetItem(zip, item, i);
    if (result == ZipOk) {
      const std::u16string target = path_join(target_folder, item.name);
      if (!IsSameFile(zip, target.c_str(), item)) {
        pause_once(run);
        if (run.running != nullptr && !run.running->load()) break;
        result = ZipExtractItem(zip, item.name, i);
      }
    }
    if (result == ZipOk && in_place != nullptr) in_place->emplace_back(item.name);
    if (result != ZipOk && first_failure == ZipOk) first_failure = result;
  }
  return first_failure;
}

}  // namespace vexo::deploy
