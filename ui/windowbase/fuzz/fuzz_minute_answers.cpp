// Fuzz target of the answers the minute chart reads from the server: byte 0 picks the case
// (0 a minute answer, 1 a snapshot-series chunk, 2 a tick whose ring slot is the next two bytes);
// the rest is the answer body, handed to the chart window the way the server link hands it.
// After each input no pool block the chart was given may be left in use but its own buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/socket_answers.h"
#include "platform/user/user.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "ui/windowbase/minute/minute_chart.h"
#include "ui/windowbase/modules/module_registry.h"

namespace {

struct Chart {
  Chart() {
    static vexoQuoteData quote;
    tagStockBaseIndex list[2];
    std::memset(list, 0, sizeof list);
    for (int k = 0; k < 2; ++k) {
      list[k].key = vexo::make_stock_key(0, 0, 2);
      vexo::set_text_field(list[k].code, k == 0 ? "600000" : "600001");
      list[k].list_index = static_cast<uint16_t>(k);
    }
    quote.SetStockCodeList(0, list, 2, 4);
    quote.SetLastTradeDate(0, 20240105);
    _dataQuote = &quote;
    uwpMyRegister(u"@MinuteChart", [](LPCWSTR) -> vexoModuleWnd* { return new vexoMinuteChart; }, 400, 300);
    window = CreateWindowExW(0, u"@MinuteChart", u"minute", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    if (!window) std::abort();
    vexo::note_requester(window);
    chart = static_cast<vexoMinuteChart*>(vexoModuleWnd::FromHandle(window));
    *chart->m_pStock = list[0];
    chart->m_nDays = 1;
    chart->m_nFirstDate = 20240105;
  }

  void pump() const {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  HWND window = nullptr;
  vexoMinuteChart* chart = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Chart c;
  if (size < 1) return 0;
  const uint8_t which = data[0] % 3;
  const char* body = reinterpret_cast<const char*>(data + 1);
  const uint32_t length = static_cast<uint32_t>(size - 1);
  const int64_t before = vexo_memory_blocks_in_use();
  if (which == 0) {
    c.chart->m_mapRequestsOut["0_600000"] = 1;
    c.chart->m_nPendingRequests = 1;
    vexo::deliver_answer(nullptr, cmd_minutedata, body, length, c.window);
  } else if (which == 1) {
    vexo::deliver_answer(nullptr, cmd_marketserial, body, length, c.window);
  } else if (length >= 2) {
    const uint32_t slot = static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2 % size]) << 8);
    PostMessageW(c.window, WM_VEXO_SOCKET_ANSWER, cmd_publishmarket, slot);
  }
  c.pump();
  // With its day and show buffers released, the chart holds at most a series being collected.
  c.chart->ReleaseAllMinData();
  c.chart->m_mapTodayReady.clear();
  if (vexo_memory_blocks_in_use() - before > (c.chart->m_pSerialBuf ? 1 : 0)) std::abort();
  return 0;
}
