// The hidden order-test mode: a thread that places a real buy order of 100, 200 or 300 shares of
// one of ten Shenzhen instruments every 500 ms through the frame's order sending.
#include "terminal/shell/order_test.h"

#include <chrono>
#include <cmath>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "terminal/shell/mainframe.h"

namespace {

constexpr DWORD kPassMs = 500;
constexpr DWORD kStopWaitMs = 2000;

DWORD WINAPI order_test_thread(void* parameter) {
  // The thread keeps the state alive for as long as it runs.
  std::shared_ptr<OrderTestState> state = *static_cast<std::shared_ptr<OrderTestState>*>(parameter);
  delete static_cast<std::shared_ptr<OrderTestState>*>(parameter);
  HANDLE stop = state->stop.get();
  for (;;) {
    DWORD waited = WAIT_OBJECT_0;
    if (!vexo::ThreadLease::outside([&] { waited = WaitForSingleObject(stop, kPassMs); })) break;
    if (waited != WAIT_TIMEOUT) break;
    std::uniform_int_distribution<int32_t> pick(0, 9);
    std::uniform_int_distribution<int32_t> size(0, 2);
    const int32_t i = pick(state->random);
    const int32_t n = size(state->random);
    vexo::CriticalSectionLock lock(state->trade_lock);
    state->frame->SendTestOrder(*state, i, n);
  }
  return 0;
}

}  // namespace

OrderTestState::OrderTestState()
    : random(static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count())) {
  InitializeCriticalSection(&trade_lock);
}

// The last owner frees the state: a thread left running by a stop holds it until it ends.
OrderTestState::~OrderTestState() { DeleteCriticalSection(&trade_lock); }

bool CMainFrame::StartOrderTest(std::u16string& error) {
  if (m_test) return true;
  m_testRunning = 1;
  auto state = std::make_shared<OrderTestState>();
  state->frame = this;
  for (const char* code : kOrderTestCodes) {
    tagStockBaseIndex instrument{};
    if (_dataQuote != nullptr) _dataQuote->GetIndexAnsi(1, code, instrument);
    state->instruments.push_back(instrument);
  }
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop == nullptr) {
    error = vexo::format(u"CreateEvent : %d", static_cast<int>(GetLastError()));
    m_testRunning = 0;
    return false;
  }
  state->stop = vexo::share_handle(stop);
  state->lease = std::make_shared<vexo::ThreadLease>();
  // Published before the thread runs: the frame's thread takes the trade lock from now on.
  m_test = state;
  auto* parameter = new std::shared_ptr<OrderTestState>(state);
  state->thread = vexo::ThreadLease::start(state->lease, &order_test_thread, parameter, 0);
  if (state->thread == nullptr) {
    error = vexo::format(u"CreateThread : %d", static_cast<int>(GetLastError()));
    delete parameter;
    m_test.reset();
    m_testRunning = 0;
    return false;
  }
  return true;
}

void CMainFrame::StopOrderTest() {
  m_testRunning = 0;
  if (!m_test) return;
  std::shared_ptr<OrderTestState> state = std::move(m_test);
  if (!vexo::stop_thread(state->thread, state->stop.get(), kStopWaitMs, "order test")) {
    // It may be inside its wait or an order: it never reaches the frame again.
    state->lease->abandon();
    write_log(u"order test: the thread did not end in time and is left to end by itself");
  }
  CloseHandle(state->thread);
  state->thread = nullptr;
}

std::vector<tagStockBaseIndex> CMainFrame::TestInstruments() const {
  return m_test ? m_test->instruments : std::vector<tagStockBaseIndex>{};
}

bool CMainFrame::SendTestOrder(int32_t pick, int32_t size) {
  if (!m_test) return false;
  OrderTestGuard guard(m_test);
  return SendTestOrder(*m_test, pick, size);
}

bool CMainFrame::SendTestOrder(OrderTestState& state, int32_t pick, int32_t size) {
  if (pick < 0 || pick >= static_cast<int32_t>(state.instruments.size()) || size < 0 || size > 2) return false;
  const tagStockBaseIndex& instrument = state.instruments[static_cast<size_t>(pick)];
  const int32_t market = static_cast<int32_t>(instrument.key & 0xFF);
  // An instrument the cache does not know gets no order (its code would be empty).
  if (instrument.code[0] == 0 || _dataQuote == nullptr) return false;
  tagMARKETDATABase snapshot{};
  _dataQuote->GetMarketSnapShotByIndex(market, instrument.list_index, snapshot);
  const int32_t last = snapshot.last;
  const int32_t reference = instrument.pre_close;
  const int32_t raw = last != 0 ? last : reference;
  // Nor does one without a last or reference price (the order would carry price 0).
  if (raw <= 0) return false;
  const int decimals = static_cast<int>((instrument.key >> 16) & 0x7);
  const int32_t price = static_cast<int32_t>(raw / std::pow(10.0, decimals) * 1000 + 0.5);
  OrderTicket ticket{};
  ticket.market = market;
  vexo::set_text_field(ticket.code, vexo::text_field(instrument.code));
  ticket.side = 1;
  ticket.kind = 1;
  ticket.price = price;
  ticket.quantity = 100 * (size + 1);
  ticket.reference = price;
  SendTestModeOrder(ticket);
  const std::string code(vexo::text_field(instrument.code));
  if (state.subscribed.insert(code).second) QuerySubscribeHQTick(instrument, 1);
  return true;
}
