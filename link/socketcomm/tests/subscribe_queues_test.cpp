// The subscription queues: which items the single and batch functions queue (tables of cases,
// for ticks and minutes alike), the order-return rules, version items, the locks the library
// owns from its load, and producers and a pump on several threads.
#include "link/socketcomm/subscribe_queues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

// Fields not passed in stay zero through the value-initialisation. The copy stops one byte short
// of the field, so the last byte remains zero and the code is terminated even when it was cut.
tagSubscribeItem item(uint8_t market, uint8_t operation, const char* code, uint32_t hwnd,
                      uint8_t custom = 0) {
  tagSubscribeItem it{};
  it.market = market;
  it.operation = operation;
  std::strncpy(it.code, code, sizeof it.code - 1);
  it.hwnd = hwnd;
  it.custom = custom;
  return it;
}

tagSubscribeOrderItem order(const char* key, uint8_t operation, uint32_t hwnd) {
  tagSubscribeOrderItem it{};
  std::strncpy(it.key, key, sizeof it.key - 1);
  it.operation = operation;
  it.hwnd = hwnd;
  return it;
}

// "op:code@window" of an item, for readable expectations.
std::string describe(const tagSubscribeItem& it) {
  // The strnlen bound matters for popped items, whose code may fill the field without a
  // terminator. Unary plus makes plain numbers of the small fields: item(1, SUBSCRIBE_OP_ADD, "A",
  // 7) reads "1:A@7". The market isn't shown, so two items that differ only in market look alike
  // here.
  return std::to_string(+it.operation) + ":" + std::string(it.code, strnlen(it.code, sizeof it.code)) +
         "@" + std::to_string(+it.hwnd);
}
std::string describe(const tagSubscribeOrderItem& it) {
  return std::to_string(+it.operation) + ":" + std::string(it.key, strnlen(it.key, sizeof it.key)) +
         "@" + std::to_string(+it.hwnd);
}

// The tick and minute queues behind one interface.
struct QuoteQueue {
  const char* name;
  // The single and batch functions share one name in the library; the pointer types of these two
  // fields select the overload when the table below is filled.
  void (*single)(tagSubscribeItem&);
  void (*batch)(tagSubscribeItem*, int);
  // Arguments in order: whole flag, market, code, version, slot.
  // VersionItemsCarryTheirFieldsAndABoundedCode checks that each lands in its field.
  void (*version)(int, int, const char*, int32_t, uint32_t);
  bool (*pop)(tagSubscribeItem&);
  CRITICAL_SECTION* lock;
  // The exact debug text expected when a batch holds the custom code IF2406, line end included.
  const char* custom_line;
};

void PrintTo(const QuoteQueue& q, std::ostream* os) { *os << q.name; }

const QuoteQueue kQuoteQueues[] = {
    {"tick", vexo_subscribeHQTick, vexo_subscribeHQTick, vexo_updateHQTickVersion,
     vexo_popSubscribeHQTickData, &vexo_hqticksubscribe_cs,
     "===============subtick-custom symbol,IF2406===============\r\n"},
    {"minute", vexo_subscribeHQMinute, vexo_subscribeHQMinute, vexo_updateHQMinuteVersion,
     vexo_popSubscribeHQMinuteData, &vexo_hqminutesubscribe_cs,
     "===============submin-custom symbol,IF2406===============\r\n"},
};

// Pops until the queue reports empty and returns the items in pop order. Each comparison that uses
// it therefore also clears the queue for the next case.
std::vector<std::string> drain(const QuoteQueue& q) {
  std::vector<std::string> out;
  tagSubscribeItem it{};
  while (q.pop(it)) out.push_back(describe(it));
  return out;
}

std::vector<std::string> drain_orders() {
  std::vector<std::string> out;
  tagSubscribeOrderItem it{};
  while (vexo_popSubscribeOrderReturnData(it)) out.push_back(describe(it));
  return out;
}

class QuoteQueues : public ::testing::TestWithParam<QuoteQueue> {
 protected:
  // The queues are global to the process, so items left by an earlier test would otherwise show up
  // in this one's expectations.
  void SetUp() override {
    drain(GetParam());
    drain_orders();
  }
};

// An empty code is refused only where the operation needs one to act on; subscribe-again covers
// everything and goes in without a code. Market 30 passes here but is dropped by the batch
// function, as BatchRules shows.
TEST_P(QuoteQueues, SingleItemsQueueAllButEmptyCodesOfSubscribeAndUnsubscribe) {
  const QuoteQueue& q = GetParam();
  struct Case {
    tagSubscribeItem in;
    bool queued;
  } cases[] = {
      {item(1, SUBSCRIBE_OP_ADD, "600000", 7), true},
      {item(1, SUBSCRIBE_OP_REMOVE, "600000", 7), true},
      {item(1, SUBSCRIBE_OP_RENEW_ALL, "", 0), true},
      {item(1, SUBSCRIBE_OP_ADD, "", 7), false},
      {item(1, SUBSCRIBE_OP_REMOVE, "", 7), false},
      {item(30, SUBSCRIBE_OP_ADD, "600000", 7), true},  // no market check for single items
  };
  for (auto& c : cases) {
    q.single(c.in);
    EXPECT_EQ(drain(q).size(), c.queued ? 1u : 0u) << describe(c.in);
  }
}

// In a batch an unsubscribe cancels an earlier subscribe of the same market, code and window, one
// for one: add, add, remove leaves a single add. The reverse order doesn't cancel, because remove
// followed by add is a real request to start afresh, and both must reach the server in that order.
// Anything that fails to match on all three parts of the key goes through untouched.
TEST_P(QuoteQueues, BatchRules) {
  const QuoteQueue& q = GetParam();
  const uint8_t add = SUBSCRIBE_OP_ADD, remove = SUBSCRIBE_OP_REMOVE;
  struct Case {
    const char* what;
    std::vector<tagSubscribeItem> batch;
    std::vector<std::string> queued;
  } cases[] = {
      {"subscribe then unsubscribe cancel",
       {item(1, add, "A", 7), item(1, remove, "A", 7)}, {}},
      {"unsubscribe then subscribe both go",
       {item(1, remove, "A", 7), item(1, add, "A", 7)}, {"0:A@7", "1:A@7"}},
      {"subscribe, subscribe, unsubscribe: the first subscribe stays",
       {item(1, add, "A", 7), item(1, add, "A", 7), item(1, remove, "A", 7)}, {"1:A@7"}},
      {"one window's unsubscribe leaves another's subscribe",
       {item(1, add, "A", 7), item(1, remove, "A", 8)}, {"1:A@7", "0:A@8"}},
      {"the same code of another market is another key",
       {item(1, add, "A", 7), item(2, remove, "A", 7)}, {"1:A@7", "0:A@7"}},
      {"market 30 and above dropped",
       {item(30, add, "A", 7), item(29, add, "B", 7)}, {"1:B@7"}},
      {"empty codes of subscribe and unsubscribe dropped, subscribe-again kept",
       {item(1, add, "", 7), item(1, remove, "", 7), item(1, SUBSCRIBE_OP_RENEW_ALL, "", 0)},
       {"2:@0"}},
      {"version items pass",
       {item(1, SUBSCRIBE_OP_VERSION, "A", 0), item(1, add, "A", 7)}, {"5:A@0", "1:A@7"}},
      {"order kept", {item(1, add, "B", 7), item(1, add, "A", 7)}, {"1:B@7", "1:A@7"}},
  };
  // The loop variable isn't const because the batch function takes a pointer to mutable items.
  for (auto& c : cases) {
    q.batch(c.batch.data(), static_cast<int>(c.batch.size()));
    EXPECT_EQ(drain(q), c.queued) << c.what;
  }
}

TEST_P(QuoteQueues, CustomCodesWriteTheDebugLineAndAreNotQueued) {
  const QuoteQueue& q = GetParam();
  std::vector<std::string> lines;
  // The sink captures the local vector by reference, so the old sink must be back in place before
  // this test returns; a later debug line would otherwise write into a dead object.
  auto old = vexo::set_debug_sink([&](std::string_view text) { lines.emplace_back(text); });
  // The first item has its custom field set to 1, the second keeps the default 0. Only the second
  // may be queued, and only the first may produce a line.
  tagSubscribeItem batch[] = {item(4, SUBSCRIBE_OP_ADD, "IF2406", 7, 1), item(4, SUBSCRIBE_OP_ADD, "IF2407", 7)};
  q.batch(batch, 2);
  vexo::set_debug_sink(old);
  EXPECT_EQ(drain(q), std::vector<std::string>{"1:IF2407@7"});
  EXPECT_EQ(lines, std::vector<std::string>{q.custom_line});
}

TEST_P(QuoteQueues, VersionItemsCarryTheirFieldsAndABoundedCode) {
  const QuoteQueue& q = GetParam();
  q.version(1, 2, "600000", 42, 9);
  // The 26 letters must be cut to the first 14, A to N, without spilling into the fields that
  // follow the code.
  q.version(0, 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 43, 10);
  tagSubscribeItem it{};
  ASSERT_TRUE(q.pop(it));
  EXPECT_EQ(+it.operation, SUBSCRIBE_OP_VERSION);
  EXPECT_EQ(+it.market, 2);
  EXPECT_EQ(std::string(it.code), "600000");
  EXPECT_EQ(+it.version, 42);
  EXPECT_EQ(+it.whole, 1);
  EXPECT_EQ(+it.slot, 9u);
  EXPECT_EQ(+it.hwnd, 0u);
  ASSERT_TRUE(q.pop(it));
  EXPECT_EQ(std::string(it.code, strnlen(it.code, sizeof it.code)), "ABCDEFGHIJKLMN");
  EXPECT_FALSE(q.pop(it));
}

TEST_P(QuoteQueues, TheLockIsReadyAtLoadAndReentrantForTheApplier) {
  const QuoteQueue& q = GetParam();
  vexo_initSubscribeLocks();  // the terminal's call: harmless
  {
    vexo::CriticalSectionLock hold(*q.lock);
    // Starts as true so that the check below can pass only if the other thread really tried the
    // lock and was turned away.
    std::atomic<bool> taken{true};
    // The attempt has to come from another thread: a critical section lets its owner enter again,
    // so a try from this thread would succeed and prove nothing.
    std::thread other([&] { taken = TryEnterCriticalSection(q.lock) != FALSE; });
    other.join();
    EXPECT_FALSE(taken.load()) << "another thread got the held lock";
    q.version(1, 1, "600000", 1, 1);  // the applier announces while holding the lock
  }
  // The item announced above must survive this call, and the queue must still work after it: the
  // drain below has to find exactly that one item.
  vexo_deleteSubscribeLocks();
  EXPECT_EQ(drain(q).size(), 1u);
}

// The name function makes the cases readable in the test list, for example
// Queues/QuoteQueues.BatchRules/tick instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Queues, QuoteQueues, ::testing::ValuesIn(kQuoteQueues),
                         [](const auto& info) { return std::string(info.param.name); });

class OrderReturnQueue : public ::testing::Test {
 protected:
  void SetUp() override { drain_orders(); }
};

// Unlike the quote queues, opposite operations on one key and window cancel in either order, so
// remove then add leaves nothing. With three alternating items the first two cancel and the third
// remains: add, remove, add gives a single add. Equal operations don't merge, and two adds both
// go.
TEST_F(OrderReturnQueue, BatchRules) {
  const uint8_t add = SUBSCRIBE_OP_ADD, remove = SUBSCRIBE_OP_REMOVE;
  struct Case {
    const char* what;
    std::vector<tagSubscribeOrderItem> batch;
    std::vector<std::string> queued;
  } cases[] = {
      {"subscribe then unsubscribe cancel", {order("K", add, 7), order("K", remove, 7)}, {}},
      {"unsubscribe then subscribe cancel", {order("K", remove, 7), order("K", add, 7)}, {}},
      {"subscribe, unsubscribe, subscribe: the last one wins",
       {order("K", add, 7), order("K", remove, 7), order("K", add, 7)}, {"1:K@7"}},
      {"unsubscribe, subscribe, unsubscribe: the last one wins",
       {order("K", remove, 7), order("K", add, 7), order("K", remove, 7)}, {"0:K@7"}},
      {"two windows do not cancel each other",
       {order("K", add, 7), order("K", remove, 8)}, {"1:K@7", "0:K@8"}},
      {"two subscribes of one key both go", {order("K", add, 7), order("K", add, 7)}, {"1:K@7", "1:K@7"}},
      {"empty keys of subscribe and unsubscribe dropped",
       {order("", add, 7), order("", remove, 7), order("", SUBSCRIBE_OP_RENEW_ALL, 0)}, {"2:@0"}},
  };
  for (auto& c : cases) {
    vexo_subscribeOrderReturn(c.batch.data(), static_cast<int>(c.batch.size()));
    EXPECT_EQ(drain_orders(), c.queued) << c.what;
  }
}

TEST_F(OrderReturnQueue, SingleItemsVersionKeysAndSize) {
  tagSubscribeOrderItem empty = order("", SUBSCRIBE_OP_ADD, 7);
  vexo_subscribeOrderReturn(empty);
  tagSubscribeOrderItem renew = order("", SUBSCRIBE_OP_RENEW_ALL, 0);
  vexo_subscribeOrderReturn(renew);
  vexo_updateOrderReturnVersion("123456789012", 5, 77);   // 12 characters: fits
  vexo_updateOrderReturnVersion("1234567890123", 6, 78);  // 13: refused
  vexo_updateOrderReturnVersion("12345678901234567890", 7, 79);
  // Of the five calls two leave an item: the subscribe-again and the 12-character version key. The
  // empty subscribe is dropped, and the keys of 13 and 20 characters are refused whole, not cut as
  // the quote queues do with long codes.
  EXPECT_EQ(vexo_getOrderReturnSize(), 2);
  tagSubscribeOrderItem it{};
  ASSERT_TRUE(vexo_popSubscribeOrderReturnData(it));
  EXPECT_EQ(+it.operation, SUBSCRIBE_OP_RENEW_ALL);
  ASSERT_TRUE(vexo_popSubscribeOrderReturnData(it));
  EXPECT_EQ(std::string(it.key), "123456789012");
  EXPECT_EQ(+it.operation, SUBSCRIBE_OP_VERSION);
  EXPECT_EQ(+it.version, 5);
  EXPECT_EQ(+it.slot, 77u);
  EXPECT_EQ(vexo_getOrderReturnSize(), 0);
}

// The money-flow functions accept items and versions, yet neither pop function may hand anything
// out afterwards.
TEST(MoneyFlowQueues, LeaveNothingToPop) {
  tagSubscribeItem it = item(1, SUBSCRIBE_OP_ADD, "600000", 7);
  vexo_subscribeMFlowTick(it);
  vexo_subscribeMFlowTick(&it, 1);
  vexo_updateMFlowTickVersion(1, "600000", 1);
  vexo_subscribeMFlowMinute(it);
  vexo_subscribeMFlowMinute(&it, 1);
  vexo_updateMFlowMinuteVersion(1, "600000", 1);
  EXPECT_FALSE(vexo_popSubscribeMFlowTickData(it));
  EXPECT_FALSE(vexo_popSubscribeMFlowMinuteData(it));
}

// Windows on several threads subscribe while the applier announces under the lock and the
// pump pops: every item arrives once.
TEST(SubscribeQueueThreads, ProducersApplierAndPumpLoseNothing) {
  tagSubscribeItem it{};
  while (vexo_popSubscribeHQTickData(it)) {
  }
  constexpr int kProducers = 3, kEach = 400;
  std::atomic<int> popped{0};
  std::atomic<bool> done{false};
  std::thread pump([&] {
    tagSubscribeItem got{};
    for (;;) {
      // The flag is read before the sweep, not after. Once it is seen set, all pushes are
      // finished, so the sweep that follows takes whatever is left. Read afterwards, it could turn
      // true just after the queue looked empty, and items pushed in between would go uncounted.
      const bool last_round = done.load();
      while (vexo_popSubscribeHQTickData(got)) ++popped;
      if (last_round) break;
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    // The index is captured by value, since the loop changes it while the threads run. Each
    // producer subscribes as its own window, 1 to 3.
    producers.emplace_back([p] {
      for (int i = 0; i < kEach; ++i) {
        tagSubscribeItem one = item(1, SUBSCRIBE_OP_ADD, std::to_string(i).c_str(), static_cast<uint32_t>(p + 1));
        // Odd rounds use the single function and even rounds a batch of one, so both paths compete
        // for the queue.
        if (i % 2) {
          vexo_subscribeHQTick(one);
        } else {
          vexo_subscribeHQTick(&one, 1);
        }
      }
    });
  }
  std::thread applier([] {
    for (int i = 0; i < kEach; ++i) {
      // Holds the lock around the announcement as the applier does, so re-entry is exercised here
      // under contention.
      vexo::CriticalSectionLock hold(vexo_hqticksubscribe_cs);
      vexo_updateHQTickVersion(0, 1, "600000", i, static_cast<uint32_t>(i));
    }
  });
  for (auto& t : producers) t.join();
  applier.join();
  // Set only after every producer and the applier have been joined; the pump relies on this for
  // its last sweep.
  done = true;
  pump.join();
  // Three producers and one applier with 400 items each make 1600; a lost item lowers the count
  // and a doubled one raises it.
  EXPECT_EQ(popped.load(), (kProducers + 1) * kEach);
}

}  // namespace
