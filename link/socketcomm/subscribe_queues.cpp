#include "link/socketcomm/subscribe_queues.h"

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

CRITICAL_SECTION vexo_hqticksubscribe_cs;
CRITICAL_SECTION vexo_hqminutesubscribe_cs;
CRITICAL_SECTION vexo_mflowticksubscribe_cs;
CRITICAL_SECTION vexo_mflowminutesubscribe_cs;
CRITICAL_SECTION vexo_orderreturnsubscribe_cs;

namespace {

CRITICAL_SECTION* const kLocks[] = {&vexo_hqticksubscribe_cs, &vexo_hqminutesubscribe_cs,
                                    &vexo_mflowticksubscribe_cs, &vexo_mflowminutesubscribe_cs,
                                    &vexo_orderreturnsubscribe_cs};

// The queues live until the process ends: pump threads may still pop at exit.
struct Queues {
  std::deque<tagSubscribeItem> tick;
  std::deque<tagSubscribeItem> minute;
  std::deque<tagSubscribeOrderItem> order;
};
Queues& queues() {
  static Queues* q = new Queues;
  return *q;
}

// Built when the library loads, before any caller can reach a queue.
__attribute__((constructor)) void build_queues() {
  for (CRITICAL_SECTION* cs : kLocks) {
    if (cs->initialized != 1) InitializeCriticalSection(cs);
  }
  queues();
}

bool is_pair_operation(uint8_t operation) {
  return operation == SUBSCRIBE_OP_ADD || operation == SUBSCRIBE_OP_REMOVE;
}

// An item that names nothing to subscribe or unsubscribe.
bool empty_request(const tagSubscribeItem& item) {
  return item.code[0] == '\0' && is_pair_operation(item.operation);
}
bool empty_request(const tagSubscribeOrderItem& item) {
  return item.key[0] == '\0' && is_pair_operation(item.operation);
}

void append_single(std::deque<tagSubscribeItem>& queue, CRITICAL_SECTION& cs, const tagSubscribeItem& item) {
  if (empty_request(item)) return;
  vexo::CriticalSectionLock hold(cs);
  queue.push_back(item);
}

// The batch rule of ticks and minutes; `kind` names the queue in the debug line.
void append_batch(std::deque<tagSubscribeItem>& queue, CRITICAL_SECTION& cs,
                  const tagSubscribeItem* items, int count, const char16_t* custom_line) {
  if (items == nullptr || count <= 0) return;
  using Key = std::tuple<uint8_t, std::string, uint32_t>;  // market, code, window
  std::vector<bool> dropped(static_cast<size_t>(count), false);
  std::map<Key, int> pending_subscribe;
  for (int i = 0; i < count; ++i) {
    const tagSubscribeItem& item = items[i];
    if (item.market >= kSubscribeMarketLimit || empty_request(item)) {
      dropped[i] = true;
      continue;
    }
    Key key{+item.market, std::string(vexo::text_field(item.code)), +item.hwnd};
    if (item.operation == SUBSCRIBE_OP_ADD) {
      pending_subscribe[key] = i;
    } else if (item.operation == SUBSCRIBE_OP_REMOVE) {
      auto found = pending_subscribe.find(key);
      if (found != pending_subscribe.end()) {
        dropped[found->second] = true;
        dropped[i] = true;
        pending_subscribe.erase(found);
      }
    }
  }
  vexo::CriticalSectionLock hold(cs);
  for (int i = 0; i < count; ++i) {
    if (dropped[i]) continue;
    if (items[i].custom == 1) {
      std::u16string code = vexo::gbk_to_u16(vexo::text_field(items[i].code)).value_or(u"");
      OutputDebugStringW(vexo::format(custom_line, code.c_str()).c_str());
      continue;
    }
    queue.push_back(items[i]);
  }
}

void append_version(std::deque<tagSubscribeItem>& queue, CRITICAL_SECTION& cs, int whole,
                    int market, const char* code, int32_t version, uint32_t slot) {
  tagSubscribeItem item{};
  item.market = static_cast<uint8_t>(market);
  item.operation = SUBSCRIBE_OP_VERSION;
  if (code != nullptr) std::strncpy(item.code, code, sizeof item.code - 1);
  item.version = version;
  item.whole = static_cast<uint8_t>(whole);
  item.hwnd = 0;
  item.slot = slot;
  vexo::CriticalSectionLock hold(cs);
  queue.push_back(item);
}

template <class Item>
bool pop_front(std::deque<Item>& queue, CRITICAL_SECTION& cs, Item& item) {
  vexo::CriticalSectionLock hold(cs);
  if (queue.empty()) return false;
  item = queue.front();
  queue.pop_front();
  return true;
}

void touch(CRITICAL_SECTION& cs) { vexo::CriticalSectionLock hold(cs); }

}  // namespace

void vexo_initSubscribeLocks() { build_queues(); }
void vexo_deleteSubscribeLocks() {}

void vexo_subscribeHQTick(tagSubscribeItem& item) {
  append_single(queues().tick, vexo_hqticksubscribe_cs, item);
}
void vexo_subscribeHQTick(tagSubscribeItem* items, int count) {
  append_batch(queues().tick, vexo_hqticksubscribe_cs, items, count,
               u"===============subtick-custom symbol,%s===============\r\n");
}
void vexo_updateHQTickVersion(int whole, int market, const char* code, int32_t version, uint32_t slot) {
  append_version(queues().tick, vexo_hqticksubscribe_cs, whole, market, code, version, slot);
}
bool vexo_popSubscribeHQTickData(tagSubscribeItem& item) {
  return pop_front(queues().tick, vexo_hqticksubscribe_cs, item);
}

void vexo_subscribeHQMinute(tagSubscribeItem& item) {
  append_single(queues().minute, vexo_hqminutesubscribe_cs, item);
}
void vexo_subscribeHQMinute(tagSubscribeItem* items, int count) {
  append_batch(queues().minute, vexo_hqminutesubscribe_cs, items, count,
               u"===============submin-custom symbol,%s===============\r\n");
}
void vexo_updateHQMinuteVersion(int whole, int market, const char* code, int32_t version, uint32_t slot) {
  append_version(queues().minute, vexo_hqminutesubscribe_cs, whole, market, code, version, slot);
}
bool vexo_popSubscribeHQMinuteData(tagSubscribeItem& item) {
  return pop_front(queues().minute, vexo_hqminutesubscribe_cs, item);
}

void vexo_subscribeOrderReturn(tagSubscribeOrderItem& item) {
  if (empty_request(item)) return;
  vexo::CriticalSectionLock hold(vexo_orderreturnsubscribe_cs);
  queues().order.push_back(item);
}

void vexo_subscribeOrderReturn(tagSubscribeOrderItem* items, int count) {
  if (items == nullptr || count <= 0) return;
  using Key = std::pair<std::string, uint32_t>;  // key, window
  std::vector<bool> dropped(static_cast<size_t>(count), false);
  // The last item of each key that has not cancelled with another one.
  std::map<Key, int> pending;
  for (int i = 0; i < count; ++i) {
    const tagSubscribeOrderItem& item = items[i];
    if (empty_request(item)) {
      dropped[i] = true;
      continue;
    }
    if (!is_pair_operation(item.operation)) continue;
    Key key{std::string(vexo::text_field(item.key)), +item.hwnd};
    auto found = pending.find(key);
    if (found != pending.end() && items[found->second].operation != item.operation) {
      dropped[found->second] = true;
      dropped[i] = true;
      pending.erase(found);
    } else {
      pending[key] = i;
    }
  }
  vexo::CriticalSectionLock hold(vexo_orderreturnsubscribe_cs);
  for (int i = 0; i < count; ++i) {
    if (!dropped[i]) queues().order.push_back(items[i]);
  }
}

void vexo_updateOrderReturnVersion(const char* key, int32_t version, uint32_t slot) {
  tagSubscribeOrderItem item{};
  const size_t length = key == nullptr ? 0 : strnlen(key, sizeof item.key);
  if (length >= sizeof item.key) {
    write_log(u"order-return version refused: key longer than %d bytes", static_cast<int>(sizeof item.key - 1));
    return;
  }
  if (length > 0) std::memcpy(item.key, key, length);
  item.operation = SUBSCRIBE_OP_VERSION;
  item.version = version;
  item.hwnd = 0;
  item.slot = slot;
  vexo::CriticalSectionLock hold(vexo_orderreturnsubscribe_cs);
  queues().order.push_back(item);
}

bool vexo_popSubscribeOrderReturnData(tagSubscribeOrderItem& item) {
  return pop_front(queues().order, vexo_orderreturnsubscribe_cs, item);
}

int32_t vexo_getOrderReturnSize() {
  vexo::CriticalSectionLock hold(vexo_orderreturnsubscribe_cs);
  return static_cast<int32_t>(queues().order.size());
}

void vexo_subscribeMFlowTick(tagSubscribeItem&) { touch(vexo_mflowticksubscribe_cs); }
void vexo_subscribeMFlowTick(tagSubscribeItem*, int) { touch(vexo_mflowticksubscribe_cs); }
void vexo_updateMFlowTickVersion(int, const char*, int32_t) { touch(vexo_mflowticksubscribe_cs); }
bool vexo_popSubscribeMFlowTickData(tagSubscribeItem&) {
  touch(vexo_mflowticksubscribe_cs);
  return false;
}
void vexo_subscribeMFlowMinute(tagSubscribeItem&) { touch(vexo_mflowminutesubscribe_cs); }
void vexo_subscribeMFlowMinute(tagSubscribeItem*, int) { touch(vexo_mflowminutesubscribe_cs); }
void vexo_updateMFlowMinuteVersion(int, const char*, int32_t) { touch(vexo_mflowminutesubscribe_cs); }
bool vexo_popSubscribeMFlowMinuteData(tagSubscribeItem&) {
  touch(vexo_mflowminutesubscribe_cs);
  return false;
}
