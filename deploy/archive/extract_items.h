// The item loop the self-extracting setup and the installer share: every item of an open archive
// written below a target folder, unchanged files skipped, one pause before the first write.
#pragma once

#include <atomic>
#include <string>

#include "deploy/archive/zip_archive.h"

namespace vexo::deploy {

// Writes each item of `zip` as target_folder/<item name> (the base folder is set to
// target_folder). An item whose file already has its time to the minute, its size and its CRC-32
// is skipped; an item the layer refuses is skipped too. Before the first item written while
// *paused is false, sleeps 1000 ms on the platform clock and sets *paused. With `running`, stops
// between items once it reads false. Returns the result of the last item (ZipOk when none).
ZipResult ExtractArchiveItems(ZipHandle* zip, const std::u16string& target_folder, bool* paused,
                              const std::atomic<bool>* running = nullptr);

}  // namespace vexo::deploy
