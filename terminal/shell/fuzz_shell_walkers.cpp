// Fuzz target of the main frame's body walkers: snapshot and minute answers and pushes, and
// order-return pushes, walked into a small cache (SH and SZ code lists, SH snapshot and minute
// arrays). Byte 0 picks the walker; the rest is the body. The version items they queue are
// drained after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/return_data.h"
#include "link/socketcomm/subscribe_queues.h"
#include "shared/record_io.h"
#include "terminal/shell/push_appliers.h"

namespace {

tagStockBaseIndex stock(uint8_t market, const char* code, uint16_t position) {
  tagStockBaseIndex record{};
  record.key = vexo::make_stock_key(market, 0, 2);
  vexo::set_text_field(record.code, code);
  record.list_index = position;
  return record;
}

void prepare() {
  _dataQuote = new vexoQuoteData();
  _dataReturn = new vexoReturnData();
  const tagStockBaseIndex sh[] = {stock(0, "600000", 0), stock(0, "600036", 1)};
  const tagStockBaseIndex sz[] = {stock(1, "000001", 0)};
  _dataQuote->SetStockCodeList(0, sh, 2, 4);
  _dataQuote->SetStockCodeList(1, sz, 1, 4);
  _dataQuote->SetMarketSnapShot(0, nullptr, 0, 4);
  _dataQuote->SetMinuteSnapShot(0, nullptr, 0, 4);
}

void drain() {
  tagSubscribeItem item;
  while (vexo_popSubscribeHQTickData(item)) {}
  while (vexo_popSubscribeHQMinuteData(item)) {}
  tagSubscribeOrderItem order;
  while (vexo_popSubscribeOrderReturnData(order)) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (prepare(), true);
  (void)ready;
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  const auto length = static_cast<int32_t>(size - 1);
  vexo::shell::WalkResult result;
  switch (data[0] % 5) {
    case 0: result = vexo::shell::ApplyTickBody(0x20002, body, length); break;
    case 1: result = vexo::shell::ApplyTickBody(0x20003, body, length); break;
    case 2: result = vexo::shell::ApplyMinuteBody(0x20015, body, length); break;
    case 3: result = vexo::shell::ApplyMinuteBody(0x20016, body, length); break;
    default: result = vexo::shell::WriteOrderReturnBody(body, length); break;
  }
  if (result.stored < 0 || result.skipped < 0) std::abort();
  drain();
  return 0;
}
