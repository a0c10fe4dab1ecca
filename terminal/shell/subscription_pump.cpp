/*
 * Keeps the server's subscriptions in step with the windows that want them. Each pass drains a
 * queue: version items are turned into window notices at once, while the other items wait in work_
 * and are then handled in order. Handling updates subscribers_ (the windows per key) and stored_
 * (the last known item per key), and puts into pending_ what the server must hear. Only a key's
 * first window and its last one cause traffic. MarketPump lets pending_ gather until it is old or
 * full, whereas OrderReturnPump sends it at the end of every pass.
 */
#include "terminal/shell/subscription_pump.h"

#include <cstring>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"

namespace vexo::shell {
namespace {

// Windows handles carry 32 significant bits even in 64-bit processes, so the items and maps hold
// them as uint32_t.
HWND window_of(uint32_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

// The market number keeps equal codes of two markets apart: market 5 and code 600000 give
// "5_600000".
std::string market_key(const tagSubscribeItem& item) {
  return std::to_string(item.market) + "_" + std::string(text_field(item.code));
}

std::string order_key(const tagSubscribeOrderItem& item) { return std::string(text_field(item.key)); }

bool empty_code(const tagSubscribeItem& item) { return item.code[0] == 0; }

// Visits the windows of a key's subscriber set for a version item: `candidate` windows that are
// live get `notify`, those that are gone leave the set. True when the set is empty then (or the
// key had none): the caller unsubscribes the key.
template <class Candidate, class Notify>
bool visit_subscribers(std::map<std::string, std::map<uint32_t, uint8_t>>& subscribers, const std::string& key,
                       const PumpIo& io, Candidate&& candidate, Notify&& notify) {
  auto set = subscribers.find(key);
  if (set == subscribers.end()) return true;
  // Windows that fail `candidate` stay in the set and keep it from being empty. A tick key whose
  // one window value is 16 is therefore not unsubscribed here.
  for (auto window = set->second.begin(); window != set->second.end();) {
    if (!candidate(window->first)) {
      ++window;
    } else if (io.is_window(window->first)) {
      notify(window->first);
      ++window;
    } else {
      window = set->second.erase(window);
    }
  }
  if (!set->second.empty()) return false;
  subscribers.erase(set);
  return true;
}

// Takes items until the queue is empty or kPumpPassItems items other than version items were
// taken: version items go to `on_version` at once, the others to the work list. Returns the
// number of those others.
template <class Item, class Pop, class OnVersion>
int32_t take_items(Pop&& pop, OnVersion&& on_version, std::vector<Item>& work) {
  int32_t taken = 0;
  Item item;
  // The count is tested before the pop, so no item is taken from the queue and then lost at the
  // limit. Version items do not count, and neither do the removals that on_version adds to the
  // work list.
  while (taken < kPumpPassItems && pop(item)) {
    if (item.operation == SUBSCRIBE_OP_VERSION) {
      on_version(item);
    } else {
      work.push_back(item);
      ++taken;
    }
  }
  return taken;
}

}  // namespace

PumpIo default_pump_io() {
  PumpIo io;
  io.send = [](uint32_t command, const void* body, uint32_t length) {
    vexoSocketRequest(nullptr, command, body, length, 0);
  };
  io.is_window = [](uint32_t window) { return IsWindow(window_of(window)) != FALSE; };
  io.post = [](uint32_t window, UINT message, WPARAM w, LPARAM l) { PostMessageW(window_of(window), message, w, l); };
  io.send_message = [](uint32_t window, UINT message, WPARAM w, LPARAM l) {
    SendMessageW(window_of(window), message, w, l);
  };
  return io;
}

// The value is for comparing ages, not for adding up time. It jumps at each full minute, from
// 59999 to 100000, and falls back to 0 at each full hour.
int32_t pump_clock() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wMinute * 100000 + now.wSecond * 1000 + now.wMilliseconds;
}

// --- Market pumps ------------------------------------------------------------------------------

MarketPump::MarketPump(Kind kind, uint32_t frame, PumpIo io) : kind_(kind), frame_(frame), io_(std::move(io)) {}

size_t MarketPump::subscribers(const std::string& key) const {
  auto found = subscribers_.find(key);
  return found == subscribers_.end() ? 0 : found->second.size();
}

bool MarketPump::pop(tagSubscribeItem& item) {
  return kind_ == Kind::tick ? vexo_popSubscribeHQTickData(item) : vexo_popSubscribeHQMinuteData(item);
}

void MarketPump::clear() {
  stored_.clear();
  subscribers_.clear();
  pending_.clear();
  work_.clear();
}

void MarketPump::pass() {
  const int32_t taken = take_items<tagSubscribeItem>([this](tagSubscribeItem& item) { return pop(item); },
                                                     [this](const tagSubscribeItem& item) { on_version(item); }, work_);
  // Handling an item adds to pending_ but not to work_, so the loop's iterators stay valid.
  for (const tagSubscribeItem& next : work_) handle(next);
  work_.clear();
  const int32_t now = pump_clock();
  // A batch goes when it is older than 99, when the clock has fallen back, or when the pass took
  // its full 300 items. A batch begun at 59:59.950 has start 5959950; at 00:00.020 the clock reads
  // 20, and the second test sends it instead of leaving it for most of an hour. The jump at a full
  // minute merely sends a batch early.
  if (!pending_.empty() && (now - batch_start_ > kPumpBatchAge || now < batch_start_ || taken > kPumpPassItems - 1)) {
    send_batch(-1);
  }
}

// Windows the tick pump never notifies: 0, 1 and 16 to 65,536 (values the server's lists use
// as markers). The minute pump takes every non-zero value.
bool MarketPump::window_candidate(uint32_t window) const {
  if (kind_ == Kind::minute) return window != 0;
  return !(window == 0 || window == 1 || (window >= 16 && window <= 65536));
}

void MarketPump::notify(uint32_t window, uint32_t code, uint32_t slot) {
  // The main frame has a message of its own, but both messages carry the command code in WPARAM
  // and the record's slot in LPARAM.
  const UINT message = window == frame_ ? WM_VEXO_MAINFRAME_QUOTE_UPDATE : WM_VEXO_SOCKET_ANSWER;
  io_.post(window, message, code, slot);
}

void MarketPump::on_version(const tagSubscribeItem& item) {
  const std::string key = market_key(item);
  auto stored = stored_.find(key);
  // The stored version and slot are what later steps rely on: a series request asks from version +
  // 1, a joining window is served from the slot, and a reset finds its cache record by it.
  if (stored != stored_.end()) {
    stored->second.version = item.version;
    stored->second.slot = item.slot;
  }
  const bool whole = item.whole == 1;
  const uint32_t code = kind_ == Kind::tick ? (whole ? cmd_marketsubscribe : cmd_publishmarket)
                                            : (whole ? cmd_minutesubscribe : cmd_publishminute);
  const uint32_t slot = item.slot;
  if (!visit_subscribers(subscribers_, key, io_, [this](uint32_t window) { return window_candidate(window); },
                         [&](uint32_t window) { notify(window, code, slot); })) {
    return;
  }
  // No window is left and the set is already gone, so a removal joins the work list. There
  // remove() drops the stored item and tells the server. If an add handled earlier in the same
  // pass has given the key a window again, remove() takes out just this item's hwnd and keeps the
  // subscription while others remain.
  tagSubscribeItem remove = item;
  remove.operation = SUBSCRIBE_OP_REMOVE;
  work_.push_back(remove);
}

void MarketPump::queue(const tagSubscribeItem& item) {
  // A full batch is sent before the new item goes in, so a list holds at most kPumpBatchItems. The
  // age runs from the first item of a batch, not from the latest.
  if (pending_.size() >= kPumpBatchItems) send_batch(-1);
  if (pending_.empty()) batch_start_ = pump_clock();
  pending_.push_back(item);
}

void MarketPump::handle(const tagSubscribeItem& item) {
  // An item without a code speaks for its whole market. Operations other than 2, 3 and 4 are
  // dropped, because without a code there is no instrument to add or remove.
  if (empty_code(item)) {
    if (item.operation == 2 || item.operation == 3 || item.operation == 4) {
      resubscribe_market(item.market, item.operation);
    }
    return;
  }
  if (pending_.empty()) batch_start_ = pump_clock();
  if (item.operation == SUBSCRIBE_OP_REMOVE) remove(item);
  if (item.operation == SUBSCRIBE_OP_ADD) add(item);
}

void MarketPump::add(const tagSubscribeItem& item) {
  const std::string key = market_key(item);
  // The high half holds `whole` and the low half `custom`: whole 1 and custom 0 give 16, the least
  // value send_series accepts as a wish for the series.
  const uint8_t flag = static_cast<uint8_t>(item.whole * 16 + item.custom);
  auto set = subscribers_.find(key);
  if (set == subscribers_.end()) {
    subscribers_[key].emplace(uint32_t{item.hwnd}, flag);
    // Only the first window of a key reaches the server. Later ones just join the set below.
    queue(item);
    stored_[key] = item;
    return;
  }
  // emplace leaves an existing entry alone, so a window that subscribes twice keeps the flag of
  // its first item.
  set->second.emplace(uint32_t{item.hwnd}, flag);
  auto stored = stored_.find(key);
  // A window joining a subscribed instrument is served from the cache at once (when a record
  // has been stored for it already).
  if (stored != stored_.end() && stored->second.slot != 0 && item.custom == 0 && window_candidate(item.hwnd) &&
      io_.is_window(item.hwnd)) {
    notify(item.hwnd, kind_ == Kind::tick ? cmd_marketsubscribe : cmd_minutesubscribe, stored->second.slot);
  }
}

void MarketPump::remove(const tagSubscribeItem& item) {
  const std::string key = market_key(item);
  auto set = subscribers_.find(key);
  if (set != subscribers_.end()) {
    set->second.erase(uint32_t{item.hwnd});
    // Other windows still want the instrument, so the server is not told. A key without a set
    // falls through to the lines below, the path that on_version's removals use.
    if (!set->second.empty()) return;
    subscribers_.erase(set);
  }
  stored_.erase(key);
  queue(item);
}

bool MarketPump::send_series(const tagSubscribeItem& item, const std::map<uint32_t, uint8_t>& windows) {
  std::vector<uint32_t> named;
  for (const auto& [window, flag] : windows) {
    // The map is ordered by window value, so the 50 lowest values are named when more want the
    // series. The rest are left out of this request.
    if (flag >= 16 && named.size() < static_cast<size_t>(kSerialWindows)) named.push_back(window);
  }
  if (named.empty()) return false;
  if (kind_ == Kind::tick) {
    tagMarketSerialRequest request{};
    request.market = item.market;
    // Only the characters are copied, so the rest of the zeroed code field stays zero. The request
    // goes out at its full size however few windows it names.
    std::memcpy(request.code, item.code, strnlen(item.code, sizeof(item.code) - 1));
    request.version = item.version + 1;
    request.count = static_cast<int32_t>(named.size());
    std::memcpy(request.windows, named.data(), named.size() * sizeof(uint32_t));
    io_.send(cmd_marketserial, &request, sizeof(request));
  } else {
    tagMinuteSerialRequest request{};
    request.market = item.market;
    std::memcpy(request.code, item.code, strnlen(item.code, sizeof(item.code) - 1));
    request.version = item.version + 1;
    request.count = static_cast<int32_t>(named.size());
    std::memcpy(request.windows, named.data(), named.size() * sizeof(uint32_t));
    io_.send(cmd_minuteserial, &request, sizeof(request));
  }
  return true;
}

// Operations 2 (subscribe again), 3 (unsubscribe) and 4 (reset) of a whole market.
void MarketPump::resubscribe_market(uint8_t market, uint8_t operation) {
  // Pending adds of this market are dropped, since the loop below queues its instruments again
  // from stored_. Without this the server could get the same add twice. Removals and other
  // markets' items are sent now, ahead of the new list.
  send_batch(market);
  bool series = false;
  for (auto& [key, stored] : stored_) {
    if (stored.market != market) continue;
    tagSubscribeItem item = stored;
    // Operation 3 tells the server alone. stored_ and subscribers_ keep their entries, so a later
    // operation 2 or 4 can subscribe the same instruments again.
    if (operation == 3) {
      item.operation = SUBSCRIBE_OP_REMOVE;
      queue(item);
      continue;
    }
    // A reset clears the cached snapshot or minute record and restarts at version 0, so the series
    // is asked for from version 1. Operation 2 keeps the stored version: at 41 it asks from 42.
    // Only the local copy is changed, and the stored entry keeps its version until the next
    // version item.
    if (operation == 4) {
      tagItemIndex2 index{};
      if (_dataQuote != nullptr) {
        // The lookup by slot must succeed before the reset, as it fills the index that the reset
        // uses.
        if (kind_ == Kind::tick && _dataQuote->getMktItemPointerByIndex(stored.slot, index)) {
          _dataQuote->resetMktSnapshotFromCache(index);
        } else if (kind_ == Kind::minute && _dataQuote->getMinItemPointerByIndex(stored.slot, index)) {
          _dataQuote->resetMinSnapshotFromCache(index);
        }
      }
      item.version = 0;
    }
    item.operation = SUBSCRIBE_OP_ADD;
    item.whole = 0;
    queue(item);
    auto set = subscribers_.find(key);
    if (set != subscribers_.end() && send_series(item, set->second)) series = true;
  }
  if (series) batch_start_ = pump_clock();
  send_batch(-1);
}

void MarketPump::send_batch(int32_t skip_market) {
  std::vector<tagSubscribeItem> items;
  items.reserve(pending_.size());
  for (const tagSubscribeItem& item : pending_) {
    if (item.operation == SUBSCRIBE_OP_ADD && item.market == skip_market) continue;
    // An add may have lost its last window while it waited. It is sent as an all-zero item, so it
    // subscribes nothing but still counts in n.
    if (item.operation == SUBSCRIBE_OP_ADD && subscribers_.count(market_key(item)) == 0) {
      items.push_back(tagSubscribeItem{});
    } else {
      items.push_back(item);
    }
  }
  pending_.clear();
  // Skipping a market can leave nothing to send, and then no empty list goes out.
  if (items.empty()) return;
  const auto n = static_cast<int32_t>(items.size());
  const size_t item_bytes = items.size() * sizeof(tagSubscribeItem);
  if (kind_ == Kind::tick) {
    std::vector<uint8_t> body(4 + item_bytes);
    std::memcpy(body.data(), &n, 4);
    std::memcpy(body.data() + 4, items.data(), item_bytes);
    io_.send(cmd_marketsubscribe, body.data(), static_cast<uint32_t>(body.size()));
  } else {
    // The leading byte stays 0 from the vector's initialisation, which moves the count to offset
    // 1. Two items of 31 bytes fill 67 bytes, of which 66 are stated.
    std::vector<uint8_t> body(5 + item_bytes);
    std::memcpy(body.data() + 1, &n, 4);
    std::memcpy(body.data() + 5, items.data(), item_bytes);
    io_.send(cmd_minutesubscribe, body.data(), static_cast<uint32_t>(4 + item_bytes));
  }
}

// --- Order-return pump --------------------------------------------------------------------------

OrderReturnPump::OrderReturnPump(PumpIo io) : io_(std::move(io)) {}

void OrderReturnPump::clear() {
  stored_.clear();
  subscribers_.clear();
  pending_.clear();
  work_.clear();
}

void OrderReturnPump::pass() {
  take_items<tagSubscribeOrderItem>([](tagSubscribeOrderItem& item) { return vexo_popSubscribeOrderReturnData(item); },
                                    [this](const tagSubscribeOrderItem& item) { on_version(item); }, work_);
  for (const tagSubscribeOrderItem& next : work_) handle(next);
  work_.clear();
  // There is no age or size limit here: whatever one pass gathered leaves as one list.
  send_batch();
}

void OrderReturnPump::on_version(const tagSubscribeOrderItem& item) {
  const std::string key = order_key(item);
  auto stored = stored_.find(key);
  if (stored != stored_.end()) {
    stored->second.version = item.version;
    stored->second.slot = item.slot;
  }
  // A window value of 0 is no window: it leaves the set like a vanished one.
  const uint32_t slot = item.slot;
  // send_message waits for each window to handle the notice, unlike the posts of the market pumps,
  // so a slow window holds up this pass.
  if (!visit_subscribers(subscribers_, key, io_, [](uint32_t) { return true; },
                         [&](uint32_t window) { io_.send_message(window, WM_VEXO_ORDER_RETURN, 0, slot); })) {
    return;
  }
  // As in MarketPump, the set is already gone, and handle() finishes the removal by dropping the
  // stored item and queueing it for the server.
  tagSubscribeOrderItem remove = item;
  remove.operation = SUBSCRIBE_OP_REMOVE;
  work_.push_back(remove);
}

void OrderReturnPump::handle(const tagSubscribeOrderItem& item) {
  if (item.key[0] == 0) {
    // An empty key is accepted for renewing everything and for nothing else.
    if (item.operation != SUBSCRIBE_OP_RENEW_ALL) return;
    for (const tagSubscribeOrderItem& pending : pending_) {
      debug_output(format_a("subscribe-order-return-1-0,%s,%d\r\n", std::string(text_field(pending.key)).c_str(),
                            pending.version));
    }
    // Waiting items go out as a list of their own, so the next list holds the stored keys and
    // nothing more.
    send_batch();
    for (const auto& [key, stored] : stored_) {
      tagSubscribeOrderItem again = stored;
      again.operation = SUBSCRIBE_OP_ADD;
      debug_output(format_a("subscribe-order-return-1,%s,%d\r\n", key.c_str(), again.version));
      pending_.push_back(again);
    }
    send_batch();
    return;
  }
  const std::string key = order_key(item);
  if (item.operation == SUBSCRIBE_OP_REMOVE) {
    auto set = subscribers_.find(key);
    if (set != subscribers_.end()) {
      set->second.erase(uint32_t{item.hwnd});
      if (!set->second.empty()) return;
      subscribers_.erase(set);
    }
    stored_.erase(key);
    pending_.push_back(item);
  } else if (item.operation == SUBSCRIBE_OP_ADD) {
    auto set = subscribers_.find(key);
    if (set != subscribers_.end()) {
      // The key is subscribed already, so the window joins without a message to the server.
      set->second.emplace(uint32_t{item.hwnd}, 1);
      return;
    }
    subscribers_[key].emplace(uint32_t{item.hwnd}, 1);
    pending_.push_back(item);
    tagSubscribeOrderItem kept = item;
    // The stored item stands for the key and not for one window, so renewals carry 1 in place of
    // the first subscriber's handle.
    kept.hwnd = 1;
    stored_[key] = kept;
  }
}

void OrderReturnPump::send_batch() {
  if (pending_.empty()) return;
  std::vector<uint8_t> body(4 + pending_.size() * sizeof(tagSubscribeOrderItem));
  const auto n = static_cast<int32_t>(pending_.size());
  std::memcpy(body.data(), &n, 4);
  uint8_t* at = body.data() + 4;
  for (const tagSubscribeOrderItem& item : pending_) {
    // An add whose windows have all left keeps its place as 26 zero bytes, so the count and the
    // offsets of the items behind it stay right. Three items make a body of 82 bytes.
    if (item.operation == SUBSCRIBE_OP_ADD && subscribers_.count(order_key(item)) == 0) {
      std::memset(at, 0, sizeof(item));
    } else {
      std::memcpy(at, &item, sizeof(item));
    }
    at += sizeof(item);
  }
  pending_.clear();
  io_.send(cmd_trade_orderreturn_subscribe, body.data(), static_cast<uint32_t>(body.size()));
}

}  // namespace vexo::shell
