// The main frame's push path: snapshot records per second from an answer body on the tick push
// queue through decoding, the snapshot store, the snapshot ring and the version item, to the tick
// pump's notice posted to a subscribing window that counts what it receives; against decoding the
// same records alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/zipunit/zip_snapshot.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "terminal/shell/push_appliers.h"
#include "terminal/shell/subscription_pump.h"

namespace {

constexpr int kInstruments = 200;

tagStockBaseIndex stock(int position) {
  tagStockBaseIndex record{};
  record.key = vexo::make_stock_key(0, 0, 2);
  vexo::set_text_field(record.code, std::to_string(600000 + position));
  record.list_index = static_cast<uint16_t>(position);
  return record;
}

// One subscription answer holding a whole snapshot of every instrument.
std::string answer_body() {
  std::string records;
  for (int i = 0; i < kInstruments; ++i) {
    tagMARKETDATABase snapshot{};
    snapshot.time = 342000 + i;
    snapshot.last = 1000 + i;
    snapshot.open = 990;
    snapshot.high = 1010 + i;
    snapshot.low = 980;
    snapshot.volume = 10000 + i;
    snapshot.amount = 1000000 + i;
    for (int level = 0; level < 5; ++level) {
      snapshot.bid_price[level] = 999 + i - level;
      snapshot.ask_price[level] = 1001 + i + level;
      snapshot.bid_volume[level] = 100 * (level + 1);
      snapshot.ask_volume[level] = 200 * (level + 1);
    }
    const tagStockBaseIndex instrument = stock(i);
    char out[ZIP_SNAPSHOT_ITEM_MAX];
    const int n = zip_snapshot_client(i, &snapshot, &instrument, out);
    records.append(out, static_cast<size_t>(n));
  }
  std::string body(8, '\0');
  const int32_t count = kInstruments, length = static_cast<int32_t>(records.size());
  std::memcpy(body.data(), &count, 4);
  std::memcpy(body.data() + 4, &length, 4);
  return body + records;
}

void prepare_cache() {
  if (_dataQuote != nullptr) return;
  _dataQuote = new vexoQuoteData();
  std::vector<tagStockBaseIndex> list;
  for (int i = 0; i < kInstruments; ++i) list.push_back(stock(i));
  _dataQuote->SetStockCodeList(0, list.data(), kInstruments, kInstruments);
  _dataQuote->SetMarketSnapShot(0, nullptr, 0, kInstruments);
}

LRESULT CALLBACK counting_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(hwnd, message, w, l);
}

void BM_DecodeOnly(benchmark::State& state) {
  prepare_cache();
  const std::string body = answer_body();
  std::vector<tagStockBaseIndex> instruments;
  for (int i = 0; i < kInstruments; ++i) instruments.push_back(stock(i));
  for (auto _ : state) {
    const char* at = body.data() + 8;
    const char* end = body.data() + body.size();
    for (int i = 0; i < kInstruments; ++i) {
      tagMARKETDATABase snapshot{};
      const int used = unzip_snapshot_client(20240102, at, end, &snapshot, &instruments[static_cast<size_t>(i)]);
      benchmark::DoNotOptimize(snapshot);
      at += used;
    }
  }
  state.SetItemsProcessed(state.iterations() * kInstruments);
}

void BM_PushToWindow(benchmark::State& state) {
  prepare_cache();
  const std::string body = answer_body();
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = counting_proc;
    wc.lpszClassName = u"vexoBenchCounter";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  HWND window = CreateWindowExW(0, u"vexoBenchCounter", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  vexo::shell::PumpIo io = vexo::shell::default_pump_io();
  io.send = [](uint32_t, const void*, uint32_t) {};
  vexo::shell::MarketPump pump(vexo::shell::MarketPump::Kind::tick, 1, io);
  for (int i = 0; i < kInstruments; ++i) {
    tagSubscribeItem item{};
    item.operation = 1;
    vexo::set_text_field(item.code, std::to_string(600000 + i));
    item.hwnd = value;
    vexo_subscribeHQTick(item);
  }
  pump.pass();
  int64_t received = 0;
  MSG msg;
  for (auto _ : state) {
    vexo::shell::ApplyTickBody(0x20002, reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()));
    pump.pass();
    while (PeekMessageW(&msg, window, WM_VEXO_SOCKET_ANSWER, WM_VEXO_SOCKET_ANSWER, PM_REMOVE)) ++received;
  }
  if (received != state.iterations() * kInstruments) state.SkipWithError("a notice was lost");
  state.SetItemsProcessed(received);
  DestroyWindow(window);
}

BENCHMARK(BM_DecodeOnly);
BENCHMARK(BM_PushToWindow);

}  // namespace

BENCHMARK_MAIN();
