// What the terminal does around the data processor's live tests: it writes the server time and
// each market's trading time and session, and its pumps take the items off the link's
// subscription queues.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "link/socketcomm/subscribe_queues.h"

namespace vexo::dataengine::test {

// The server time and the market's trading time (HHMMSS); the session is 2 while the market has
// a trading time, else 0. Written atomically: the processor's threads read them meanwhile.
inline void set_market_time(int32_t market, int32_t server_hhmmss, int32_t trade_hhmmss) {
  std::atomic_ref<int32_t>(_vexoServerTime).store(server_hhmmss);
  std::atomic_ref<int32_t>(_vexoMarketTradeTime[market]).store(trade_hhmmss);
  std::atomic_ref<int32_t>(_vexoMarketTMSection[market]).store(trade_hhmmss == 0 ? 0 : 2);
}

// Takes every item off the tick and the minute subscription queue.
inline std::vector<tagSubscribeItem> drain_tick_queue() {
  std::vector<tagSubscribeItem> out;
  tagSubscribeItem item;
  while (vexo_popSubscribeHQTickData(item)) out.push_back(item);
  return out;
}
inline std::vector<tagSubscribeItem> drain_minute_queue() {
  std::vector<tagSubscribeItem> out;
  tagSubscribeItem item;
  while (vexo_popSubscribeHQMinuteData(item)) out.push_back(item);
  return out;
}

}  // namespace vexo::dataengine::test
