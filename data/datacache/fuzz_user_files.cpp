// Fuzz target of the readers of outside bytes in the cache library: the CSV reader, the readers
// of account.data, custom.data, indicator.data and the watch list, and the length rule of the
// order-return ring. Byte 0 picks the reader; the rest is the file's (or the record's) bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "data/datacache/common_data.h"
#include "data/datacache/csv_reader.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/return_data.h"
#include "platform/text/text.h"

namespace {

// A home folder with the user "fuzz" and its config folder, set up once.
const std::string& home() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vexo_fuzz_datacacheXXXXXX";
    std::string path = mkdtemp(pattern);
    mkdir((path + "/fuzz").c_str(), 0700);
    mkdir((path + "/fuzz/config").c_str(), 0700);
    const std::u16string wide_home = vexo::utf8_to_u16(path + "/").value();
    std::memcpy(__main_home__, wide_home.c_str(), (wide_home.size() + 1) * sizeof(char16_t));
    std::memcpy(__user_name__, u"fuzz", sizeof(u"fuzz"));
    const std::u16string watch = vexo::utf8_to_u16(path + "/optional.txt").value();
    std::memcpy(__optionalStockConfig__, watch.c_str(), (watch.size() + 1) * sizeof(char16_t));
    return path;
  }();
  return folder;
}

void write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& folder = home();
  const uint8_t kind = data[0] % 5;
  ++data;
  --size;
  switch (kind) {
    case 0: {
      write(folder + "/in.csv", data, size);
      std::vector<tagCSVCommonData> rows(8);
      const std::u16string path = vexo::utf8_to_u16(folder + "/in.csv").value();
      if (vexoReadCSVFile(path.c_str(), rows.data(), 8) > 8) std::abort();
      break;
    }
    case 1: {
      write(folder + "/fuzz/config/account.data", data, size);
      vexoCommonData common;
      common.ReadTradingAccount();
      break;
    }
    case 2: {
      write(folder + "/optional.txt", data, size);
      vexoCommonData common;
      common.GetOptStock();
      for (const std::string& entry : common.m_optStocks) {
        if (entry.empty() || entry.size() > 19) std::abort();
      }
      break;
    }
    case 3: {
      write(folder + "/fuzz/config/custom.data", data, size);
      write(folder + "/fuzz/config/indicator.data", data, size);
      vexoCommonData common;
      common.readCustomCode();
      common.ReadIndicatorInfo();
      break;
    }
    case 4: {
      const uint32_t length = vexo::order_return_length(data, data + size);
      if (length > size || length > vexo::kOrderReturnSlotBytes) std::abort();
      break;
    }
  }
  return 0;
}
