// The item loop the self-extracting setup and the installer share: every item of an open archive
// written below a target folder, unchanged files skipped, one pause before the first write.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "deploy/archive/zip_archive.h"
#include "platform/types.h"

namespace vexo::deploy {

// How a run over several archives goes on: whether the pause came, when to stop, what to wake on.
struct ExtractRun {
  bool paused = false;                         // the 1000 ms pause before the first write came
  const std::atomic<bool>* running = nullptr;  // stop between items once it reads false
  HANDLE wake = nullptr;                       // an event that ends the pause early (a stop)
};

// Writes each item of `zip` as target_folder/<item name> (the base folder is set to
// target_folder). An item whose file already has its time to the minute, its size and its CRC-32
// (a folder: exists) is skipped. Before the first item written in the run, waits 1000 ms on the
// platform clock. The names of the items now in place (written or unchanged) go to `in_place`
// when given. Returns ZipOk when every item is in place, else the code of the first item that is
// not (refused or failed); the other items are still written.
ZipResult ExtractArchiveItems(ZipHandle* zip, const std::u16string& target_folder, ExtractRun& run,
                              std::vector<std::u16string>* in_place = nullptr);

}  // namespace vexo::deploy
