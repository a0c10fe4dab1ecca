// Helpers of the archive-layer tests: the Python scripts that write the archives, unpacking a
// whole archive the way the deployment programs do, and a picture of a folder tree.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "deploy/archive/zip_archive.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace archive_test {

inline std::u16string wide(const std::string& s) { return *vexo::utf8_to_u16(s); }
inline std::string narrow(std::u16string_view s) { return *vexo::u16_to_utf8(s); }

// Runs deploy/archive/tests/<script> with `folder` as its argument.
inline void run_script(const std::string& script, const std::string& folder) {
  const std::string path = vexo::testing::source_dir() + "/deploy/archive/tests/" + script;
  const vexo::testing::RunResult r = vexo::testing::run({vexo::testing::python(), path, folder});
  ASSERT_EQ(r.exit_code, 0) << script << ": " << r.out;
}

// The result of each item of an archive unpacked below `base`: ZipGetItem, then (when it
// succeeded) ZipExtractItem with the item's name. An empty vector when the archive does not open.
inline std::vector<vexo::deploy::ZipResult> extract_all(const std::string& archive, const std::string& base) {
  using namespace vexo::deploy;
  std::vector<ZipResult> results;
  ZipHandle* zip = ZipOpenArchive(wide(archive).c_str());
  if (zip == nullptr) return results;
  ZipSetBaseDir(zip, wide(base).c_str());
  ZipItem count{};
  EXPECT_EQ(ZipGetItem(zip, count, -1), ZipOk);
  for (int32_t i = 0; i < count.index; ++i) {
    ZipItem item{};
    ZipResult r = ZipGetItem(zip, item, i);
    if (r == ZipOk) r = ZipExtractItem(zip, item.name, i);
    results.push_back(r);
  }
  ZipCloseArchive(zip);
  return results;
}

// Every entry below `root` (links not followed): relative path -> kind, mode and bytes.
inline std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> out;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    const std::string rel = fs::relative(it->path(), root).string();
    std::string& v = out[rel];
    v = std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) v += ":" + vexo::testing::read_file(it->path().string());
    if (S_ISLNK(st.st_mode)) v += ":" + fs::read_symlink(it->path()).string();
  }
  return out;
}

}  // namespace archive_test
