// Fuzz target: an archive image in memory through every item function of the archive layer
// (count, each item, extraction into a scratch folder that is emptied after each input).
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "deploy/archive/zip_archive.h"
#include "platform/text/text.h"

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

const std::string& scratch() {
  static const std::string* dir = [] {
    char pattern[] = "/tmp/vexo-fuzz-archive-XXXXXX";
    return new std::string(::mkdtemp(pattern));
  }();
  return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vexo::deploy;
  ZipHandle* zip = ZipOpenArchiveMemory(data, size);
  if (zip == nullptr) return 0;
  const std::string base = scratch() + "/out";
  ZipSetBaseDir(zip, vexo::utf8_to_u16(base)->c_str());
  ZipItem count{};
  ZipGetItem(zip, count, -1);
  for (int32_t i = 0; i < count.index && i < 64; ++i) {
    ZipItem item{};
    if (ZipGetItem(zip, item, i) == ZipOk) ZipExtractItem(zip, item.name, i);
    ZipGetItem(zip, item, i);
  }
  ZipCloseArchive(zip);
  ::nftw(base.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
