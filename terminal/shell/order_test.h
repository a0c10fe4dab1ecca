// The hidden order-test mode's shared state: the thread that buys a random test instrument every
// 500 ms (CMainFrame::StartOrderTest) shares it with the frame. The thread holds its lease
// (vexo::ThreadLease) while it sends and lets go of it while it waits; a stop that gives up on
// the thread abandons the lease, so the thread never touches the frame again. `trade_lock` is
// held by the thread around each order and by the frame's thread while it replaces what the order
// reads: the kept log-on answer and the frame's account and product records.
//
// Threads: the frame's thread starts and stops; the test thread sends.
#pragma once

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_lease.h"
#include "shared/market_records.h"

class CMainFrame;

struct OrderTestState {
  OrderTestState();
  ~OrderTestState();
  OrderTestState(const OrderTestState&) = delete;
  OrderTestState& operator=(const OrderTestState&) = delete;

  CMainFrame* frame = nullptr;
  vexo::SharedHandle stop;                     // manual-reset stop event
  std::shared_ptr<vexo::ThreadLease> lease;
  HANDLE thread = nullptr;
  CRITICAL_SECTION trade_lock;
  std::vector<tagStockBaseIndex> instruments;  // the ten test instruments (written before the thread)
  std::set<std::string> subscribed;            // codes whose ticks the thread subscribed (thread only)
  std::mt19937 random;                         // thread only
};

// Holds the trade lock of a running order test for its lifetime (nothing without one).
class OrderTestGuard {
 public:
  explicit OrderTestGuard(const std::shared_ptr<OrderTestState>& state) : state_(state) {
    if (state_) EnterCriticalSection(&state_->trade_lock);
  }
  ~OrderTestGuard() {
    if (state_) LeaveCriticalSection(&state_->trade_lock);
  }
  OrderTestGuard(const OrderTestGuard&) = delete;
  OrderTestGuard& operator=(const OrderTestGuard&) = delete;

 private:
  std::shared_ptr<OrderTestState> state_;
};

// The codes of the test instruments, in market 1 (SZ), in order.
inline constexpr const char* kOrderTestCodes[10] = {"000004", "000005", "000007", "000008", "000009",
                                                    "000010", "000012", "000014", "000016", "000017"};
