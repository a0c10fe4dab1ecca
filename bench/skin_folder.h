// A skin folder for the skin-engine benchmarks: a temporary folder holding a config.xml written
// from the given description (UTF-8 in, UTF-16LE with a byte-order mark on disk), removed again
// when the object dies.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text/text.h"

namespace vexo::bench {

class SkinFolder {
 public:
  explicit SkinFolder(const std::string& config_utf8) {
    char pattern[] = "/tmp/vexo_bench_skin_XXXXXX";
    folder_ = mkdtemp(pattern);
    const std::u16string text = vexo::utf8_to_u16(config_utf8).value();
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    FILE* f = std::fopen((folder_ + "/config.xml").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~SkinFolder() {
    std::remove((folder_ + "/config.xml").c_str());
    std::remove(folder_.c_str());
  }
  SkinFolder(const SkinFolder&) = delete;
  SkinFolder& operator=(const SkinFolder&) = delete;

  // The path of config.xml, for LoadStyleW.
  std::u16string config() const { return vexo::utf8_to_u16(folder_ + "/config.xml").value(); }

 private:
  std::string folder_;
};

}  // namespace vexo::bench
