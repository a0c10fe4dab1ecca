// Fuzz target of what the history chart reads from the server and from its bar files: byte 0
// picks the case (0 a minute answer, 1 a daily answer, 2 a snapshot-series chunk, 3 the daily
// file, 4 a minute day file); the rest is the answer body, handed to the chart window the way
// the server link hands it, or the file's bytes, read by the chart's loaders. After each input
// no pool block the chart was given may be left in use but a series being collected.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/socket_answers.h"
#include "platform/text/text.h"
#include "platform/user/user.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/modules/module_registry.h"

namespace {

constexpr int32_t kToday = 20240105;
constexpr int32_t kDay = 20240104;

struct Chart {
  Chart() {
    static vexoQuoteData quote;
    tagStockBaseIndex list[2];
    std::memset(list, 0, sizeof list);
    for (int k = 0; k < 2; ++k) {
      list[k].key = vexo::make_stock_key(0, 0, 2);
      vexo::set_text_field(list[k].code, k == 0 ? "600000" : "600001");
      list[k].set_wide_code(k == 0 ? u"600000" : u"600001");
      list[k].list_index = static_cast<uint16_t>(k);
    }
    quote.SetStockCodeList(0, list, 2, 4);
    static const int32_t days[] = {20240102, 20240103, kDay, kToday};
    quote.AddTradeDate(0, 4, days);
    quote.SetLastTradeDate(0, kToday);
    _dataQuote = &quote;
    home = std::filesystem::temp_directory_path() / ("vexo_fuzz_history_" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    const std::u16string wide = *vexo::utf8_to_u16(home.string() + "/");
    std::memset(__main_home__, 0, sizeof __main_home__);
    std::memcpy(__main_home__, wide.data(), wide.size() * sizeof(char16_t));
    uwpMyRegister(u"@HistoryChart", [](LPCWSTR) -> vexoModuleWnd* { return new vexoHistoryChart; }, 400, 300);
    window = CreateWindowExW(0, u"@HistoryChart", u"history", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    if (!window) std::abort();
    vexo::note_requester(window);
    chart = static_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(window));
    chart->m_requestSender = [](HWND, uint32_t, const void*, uint32_t, int32_t) { return 1; };
    chart->InitHistoryChart(2, 1, 0, 0);
    stock = list[0];
  }

  // The chart shows 600000 again, with nothing loaded.
  void reset(int32_t minuteMode) {
    *chart->m_stock = stock;
    chart->m_minuteMode = minuteMode;
    chart->m_minuteMultiple = 1;
    chart->ResetSelfData();
    chart->m_barsFit = 50;
    chart->m_minFirstDate = 20240102;
    chart->m_minDateLimit = kDay;
    chart->m_pendingTicks.clear();
  }

  void pump() const {
    MSG msg;
    while (PeekMessageW(&msg, window, WM_COMMAND, 0xFFFF, PM_REMOVE)) DispatchMessageW(&msg);
  }

  void write(const std::string& path, const uint8_t* data, size_t size) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  }

  std::filesystem::path home;
  HWND window = nullptr;
  vexoHistoryChart* chart = nullptr;
  tagStockBaseIndex stock;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Chart c;
  if (size < 1) return 0;
  const uint8_t which = data[0] % 5;
  const char* body = reinterpret_cast<const char*>(data + 1);
  const uint32_t length = static_cast<uint32_t>(size - 1);
  const int64_t before = vexo_memory_blocks_in_use() - (c.chart->m_serialBuffer != nullptr ? 1 : 0);
  const std::string folder = c.home.string() + "/data/SH600000/";
  switch (which) {
    case 0:
      c.reset(1);
      vexo::deliver_answer(nullptr, cmd_period_minutedata, body, length, c.window);
      break;
    case 1:
      c.reset(0);
      vexo::deliver_answer(nullptr, cmd_historydata, body, length, c.window);
      break;
    case 2:
      c.reset(1);
      c.chart->m_minTodayStart = 0;
      vexo::deliver_answer(nullptr, cmd_marketserial, body, length, c.window);
      break;
    case 3:
      c.reset(0);
      c.write(folder + "daily/SH600000.quote", data + 1, length);
      c.chart->GetHistoryData(c.chart->m_stock);
      break;
    default:
      c.reset(1);
      c.write(folder + "minute/202401/SH600000_" + std::to_string(kDay) + ".quote", data + 1, length);
      c.chart->GetMinuteData_history(c.chart->m_stock, kDay);
      break;
  }
  c.pump();
  if (vexo_memory_blocks_in_use() - before > (c.chart->m_serialBuffer != nullptr ? 1 : 0)) std::abort();
  return 0;
}
