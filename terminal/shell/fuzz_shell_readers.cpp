// Fuzz target of the terminal shell's readers of outside bytes: the download chunks and the
// package list, the cache answers (code list, snapshots, master codes, seed packets), the five
// cache files, the server-list page and the Base64 and cipher texts. Byte 0 picks the reader; the
// rest is its input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/shell/cache_formats.h"
#include "terminal/shell/codec_base64.h"
#include "terminal/shell/config_cipher.h"
#include "terminal/shell/server_list.h"
#include "terminal/shell/upgrade_packets.h"

using namespace vexo::shell;

namespace {

void fuzz_chunks(std::string_view input) {
  // Chunks of the input's own lengths: the first byte of each piece gives its length.
  DownloadProgress progress;
  while (!input.empty()) {
    const size_t length = std::min<size_t>(input.size() - 1, 145 + static_cast<uint8_t>(input[0]));
    const ChunkResult result = TakeDownloadChunk(input.substr(1, length), 4096, progress);
    if (progress.bytes.size() > 4096) std::abort();
    if (result != ChunkResult::more) break;
    input.remove_prefix(1 + length);
  }
}

void fuzz_events(std::string_view input, size_t record) {
  EventBuffer buffer(record);
  ReadEventFile(input, buffer);
  AppendEventPacket(input, buffer);
  if (buffer.records.size() % record == 0 && !buffer.records.empty()) {
    const std::vector<EventGroup> groups = GroupEvents(buffer);
    if (WriteEventFile(buffer, groups).size() > buffer.records.size() + 4) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 12) {
    case 0:
      fuzz_chunks(input);
      break;
    case 1:
      if (const auto entries = ParsePackageList(input)) {
        for (const std::string& entry : *entries) {
          if (const auto parsed = ParsePackageEntry(entry)) PackageFileNameSafe(parsed->file);
        }
      }
      break;
    case 2:
      if (const auto answer = ParseCodeListAnswer(input)) UnpackCodeList(*answer);
      break;
    case 3: {
      const CodeListFile file = ReadCodeListFile(input);
      if (file.valid && WriteCodeListFile(file).size() > std::max<size_t>(input.size(), 2)) std::abort();
      break;
    }
    case 4:
      ParseMarketAllAnswer(input);
      break;
    case 5: {
      const LastMarketFile file = ReadLastMarketFile(input);
      if (WriteLastMarketFile(file).size() > input.size()) std::abort();
      break;
    }
    case 6:
      if (const auto file = ParseMasterCodes(input)) {
        for (const std::string& part : file->parts) InflateMasterPart(part);
      }
      break;
    case 7:
      fuzz_events(input, kSeedRecordBytes);
      break;
    case 8:
      fuzz_events(input, kDividendRecordBytes);
      break;
    case 9:
      ParseServerListPage(input, nullptr);
      break;
    case 10: {
      std::vector<uint8_t> out(input.size() + 1);
      const int limit = static_cast<int>(input.size() / 2);
      if (Base64Decode(out.data(), input.data(), static_cast<int>(input.size()), limit) > limit) std::abort();
      break;
    }
    case 11: {
      const std::string text(input);
      char plain[65];
      DecryptText(plain, text.c_str());
      break;
    }
  }
  return 0;
}
