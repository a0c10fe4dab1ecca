// Subscription of an instrument's ticks through the server link's tick queue.
#include <string>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "shared/net_records.h"
#include "shared/record_io.h"

int32_t vexoQuerySubscribeHQTick(const tagStockBaseIndex* instrument, int32_t operation, HWND window) {
  if (instrument == nullptr) return 0;
  tagSubscribeItem item{};
  item.market = instrument->market();
  item.operation = static_cast<uint8_t>(operation & 0xFF);
  vexo::set_text_field(item.code, vexo::text_field(instrument->code));
  // The version is the series number of the instrument's stored snapshot (0 when there is none).
  tagMARKETDATABase snapshot;
  if (_dataQuote != nullptr &&
      _dataQuote->GetMarketSnapShotByIndex(instrument->market(), instrument->list_index, snapshot) == 1) {
    item.version = snapshot.tick_count;
  }
  item.custom = instrument->custom;
  item.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  vexo_subscribeHQTick(item);
  const std::u16string code = instrument->wide_code();
  OutputDebugStringW(vexo::format(u"SubscribeItem: [marketID=%d],[symbol=%s],[flag=%d]!!\n ",
                                  static_cast<int32_t>(item.market), code.c_str(), operation)
                         .c_str());
  return 1;
}
