#include "deploy/archive/extract_items.h"

#include "platform/files/path.h"
#include "platform/kernel/kernel.h"

namespace vexo::deploy {

ZipResult ExtractArchiveItems(ZipHandle* zip, const std::u16string& target_folder, bool* paused,
                              const std::atomic<bool>* running) {
  ZipSetBaseDir(zip, target_folder.c_str());
  ZipItem count{};
  ZipResult last = ZipGetItem(zip, count, -1);
  if (last != ZipOk) return last;
  for (int32_t i = 0; i < count.index; ++i) {
    if (running != nullptr && !running->load()) break;
    ZipItem item{};
    last = ZipGetItem(zip, item, i);
    if (last != ZipOk) continue;
    const std::u16string target = path_join(target_folder, item.name);
    if (IsSameFile(zip, target.c_str(), item)) continue;
    if (!*paused) {
      Sleep(1000);
      *paused = true;
    }
    last = ZipExtractItem(zip, item.name, i);
  }
  return last;
}

}  // namespace vexo::deploy
