// The other process of the tests of files that two processes replace whole. Usage:
//   vexo_replace_peer <fifo> <command fifo> <home> <watch list>
// It serves commands (vexo::testing::serve_commands) "replace <writer> <first> <count>": for each
// round i from first on it replaces the daily file of SH600000 (QuoteCacheFile::replace), the
// custom code SPREAD's tick file (vexoCustomManager::WriteCustomData) and the watch list
// (vexoCommonData::UpdateOptStock) with round i of the writer (shared_files.h), and reports i.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/dataengine/custom_code_manager.h"
#include "data/dataengine/quote_cache_file.h"
#include "data/dataengine/tests/shared_files.h"
#include "platform/testing/peer_process.h"

namespace {

using namespace vexo::dataengine::shared_files;

int g_fifo = -1;

int replace_rounds(const std::vector<std::string>& command) {
  if (command.size() != 4 || command[0] != "replace") return 2;
  const int writer = std::atoi(command[1].c_str());
  const int first = std::atoi(command[2].c_str());
  const int count = std::atoi(command[3].c_str());
  const tagStockBaseIndex custom = spread();
  vexoCustomManager manager;
  if (manager.SetCustomInfo(&custom, kCustomDate, kCustomDate, 0, 0, 0) != 1) return 3;
  const std::u16string daily = *vexo::daily_file_path(u"SH600000");
  for (int round = first; round < first + count; ++round) {
    const auto bars = daily_bars(writer, round);
    const auto values = custom_values(writer, round);
    _commonData->m_optStocks = watch_entries(writer, round);
    if (!vexo::QuoteCacheFile::replace(vexo::BAR_DAILY, daily, bars.data(), static_cast<int32_t>(bars.size())) ||
        !manager.WriteCustomData(values.data(), static_cast<int32_t>(values.size()), kCustomDate) ||
        _commonData->UpdateOptStock() != 0) {
      return 1;
    }
    const std::string line = std::to_string(round) + "\n";
    if (::write(g_fifo, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  g_fifo = ::open(argv[1], O_WRONLY | O_CLOEXEC);
  if (g_fifo < 0) return 2;
  vexoQuoteData quote;
  vexoCommonData common;
  set_up_world(argv[3], argv[4], quote, common);
  return vexo::testing::serve_commands(argv[2], g_fifo, replace_rounds);
}
