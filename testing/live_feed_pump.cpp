#include "testing/live_feed_pump.h"

#include <algorithm>
#include <cstring>

#include "base/memoryfactory/vexo_memory.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_snapshot.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"

namespace vexo::testing {

namespace {

constexpr size_t kItemSize = sizeof(tagSubscribeItem);
constexpr size_t kMaxListItems = 5000;

HWND window_of(uint32_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

int32_t read32(const char* at) {
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// The records of a body: [begin, end) after its header, or an empty range when the header is
// short or states a length past the body.
std::pair<const char*, const char*> records_of(bool whole, const char* begin, const char* end) {
  const size_t header = whole ? 8 : 4;
  if (begin == nullptr || end < begin || static_cast<size_t>(end - begin) < header) return {begin, begin};
  const int32_t length = read32(begin + (whole ? 4 : 0));
  if (length < 0 || static_cast<size_t>(length) > static_cast<size_t>(end - begin) - header) return {begin, begin};
  return {begin + header, begin + header + length};
}

}  // namespace

LiveFeedPump::LiveFeedPump(HWND main_window) : main_(main_window) {}

void LiveFeedPump::pump() {
  tagSubscribeItem item;
  while (vexo_popSubscribeHQTickData(item)) take(Kind::ticks, item);
  while (vexo_popSubscribeHQMinuteData(item)) take(Kind::minutes, item);
  send(Kind::ticks);
  send(Kind::minutes);
}

void LiveFeedPump::take(Kind kind, const tagSubscribeItem& item) {
  Book& b = book(kind);
  const int32_t market = item.market;
  const Key key{market, std::string(text_field(item.code))};
  if (market >= kSubscribeMarketLimit) return;
  if (item.operation == SUBSCRIBE_OP_RENEW_ALL && key.second.empty()) {
    for (const auto& [code, first] : b.first) {
      if (code.first != market) continue;
      tagSubscribeItem again = first;
      again.operation = SUBSCRIBE_OP_ADD;
      b.list.push_back(again);
    }
    return;
  }
  if (key.second.empty() || item.custom != 0) return;
  const uint32_t window = item.hwnd;
  if (item.operation == SUBSCRIBE_OP_ADD) {
    auto found = b.windows.find(key);
    if (found == b.windows.end()) {
      b.windows[key].insert(window);
      b.first[key] = item;
      b.list.push_back(item);
      return;
    }
    found->second.insert(window);
    // A later subscriber of a code with a record in the ring learns of it at once.
    auto slot = b.newest.find(key);
    if (slot != b.newest.end() && IsWindow(window_of(window))) {
      PostMessageW(window_of(window), WM_VEXO_SOCKET_ANSWER,
                   kind == Kind::ticks ? cmd_marketsubscribe : cmd_minutesubscribe, slot->second);
    }
  } else if (item.operation == SUBSCRIBE_OP_REMOVE) {
    auto found = b.windows.find(key);
    if (found != b.windows.end()) {
      found->second.erase(window);
      if (!found->second.empty()) return;
      b.windows.erase(found);
    }
    b.first.erase(key);
    b.newest.erase(key);
    b.list.push_back(item);
  }
}

void LiveFeedPump::send(Kind kind) {
  Book& b = book(kind);
  if (b.list.empty()) return;
  const bool ticks = kind == Kind::ticks;
  for (size_t at = 0; at < b.list.size(); at += kMaxListItems) {
    const size_t n = std::min(kMaxListItems, b.list.size() - at);
    const size_t first = ticks ? 4 : 5;
    std::string body(first + n * kItemSize, '\0');
    const int32_t count = static_cast<int32_t>(n);
    std::memcpy(body.data() + (ticks ? 0 : 1), &count, 4);
    for (size_t i = 0; i < n; ++i) {
      const tagSubscribeItem& it = b.list[at + i];
      const Key key{it.market, std::string(text_field(it.code))};
      // An add whose code has lost every window since goes out as 31 zero bytes.
      if (it.operation == SUBSCRIBE_OP_ADD && b.windows.count(key) == 0) continue;
      std::memcpy(body.data() + first + i * kItemSize, &it, kItemSize);
    }
    const uint32_t length = static_cast<uint32_t>(4 + n * kItemSize);  // the minute list's last byte stays behind
    vexoSocketRequest(nullptr, ticks ? cmd_marketsubscribe : cmd_minutesubscribe, body.data(), length, 0);
  }
  b.list.clear();
}

void LiveFeedPump::notify(Kind kind, const Key& key, UINT command, uint32_t slot) {
  Book& b = book(kind);
  b.newest[key] = slot;
  auto found = b.windows.find(key);
  if (found == b.windows.end()) return;
  for (auto it = found->second.begin(); it != found->second.end();) {
    const HWND window = window_of(*it);
    if (*it == 0 || !IsWindow(window)) {
      it = found->second.erase(it);
      continue;
    }
    PostMessageW(window, WM_VEXO_SOCKET_ANSWER, command, slot);
    ++it;
  }
}

bool LiveFeedPump::serve_frame(LiveFeedPump* pump, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_SOCKET_ANSWER) {
    if (pump == nullptr || !pump->on_answer(static_cast<UINT>(w), l)) {
      void* block = reinterpret_cast<void*>(l);
      vexoSocketAnswerRelease(block);
    }
    return true;
  }
  if (msg == WM_VEXO_STATUS_NOTICE) {
    // The text belongs to the link; nothing to release.
    return true;
  }
  return false;
}

bool LiveFeedPump::on_answer(UINT command, LPARAM buffer) {
  if (command != cmd_marketsubscribe && command != cmd_publishmarket && command != cmd_minutesubscribe &&
      command != cmd_publishminute) {
    return false;
  }
  void* block = reinterpret_cast<void*>(buffer);
  const int32_t length = vexoSocketAnswerLength(block);
  if (length < 0) return true;  // not a block of the link: nothing to read, not ours to release
  const char* body = static_cast<const char*>(block);
  apply_body(command, body, body + length);
  vexoSocketAnswerRelease(block);
  return true;
}

bool LiveFeedPump::apply_body(UINT command, const char* begin, const char* end) {
  const bool whole = command == cmd_marketsubscribe || command == cmd_minutesubscribe;
  const bool ticks = command == cmd_marketsubscribe || command == cmd_publishmarket;
  if (!ticks && command != cmd_minutesubscribe && command != cmd_publishminute) return false;
  const auto [p, e] = records_of(whole, begin, end);
  if (_dataQuote == nullptr) return true;
  // The subscription queue's lock is held while records are stored and announced, as the
  // terminal's appliers do (queue lock first, the store's locks inside it).
  if (ticks) {
    vexo::CriticalSectionLock lock(vexo_hqticksubscribe_cs);
    apply_ticks(whole, command, p, e);
  } else {
    vexo::CriticalSectionLock lock(vexo_hqminutesubscribe_cs);
    apply_minutes(whole, command, p, e);
  }
  return true;
}

void LiveFeedPump::apply_ticks(bool whole, UINT command, const char* p, const char* end) {
  while (end - p >= 4) {
    tagItemIndex word{};
    std::memcpy(&word.value, p, 4);
    const char* next = p + 4 + word.length();
    if (next > end) return;  // a record running past the body ends the walk
    const int32_t market = static_cast<int32_t>(word.market());
    const int32_t position = static_cast<int32_t>(word.position());
    tagStockBaseIndex ins;
    const int32_t date = _dataQuote->GetStockByIndex(market, position, ins);
    tagMARKETDATABase snap;
    std::memset(&snap, 0, sizeof snap);
    if (date == -1 || (!whole && _dataQuote->GetMarketSnapShotByIndex(market, position, snap) != 1)) {
      ++skipped_;
      p = next;
      continue;
    }
    int used = 0;
    if (whole) {
      used = market <= 1   ? unzip_snapshot_client(date, p, next, &snap, &ins)
             : market <= 6 ? unzip_future_client(date, p, next, &snap, &ins)
                           : unzip_commodity_client(date, p, next, &snap, &ins);
    } else {
      used = market <= 1   ? unzip_snapshot_incre2(date, p, next, &snap, &ins, word.absolute(), true)
             : market <= 6 ? unzip_future_incre(date, p, next, &snap, &ins, true)
                           : unzip_commodity_incre(date, p, next, &snap, &ins, true);
    }
    p = next;
    if (used <= 0) {
      ++skipped_;
      continue;
    }
    _dataQuote->SetMarketSnapShotByIndex(market, position, snap);
    const uint32_t slot = _dataQuote->cacheMktSnapshot(word, snap);
    notify(Kind::ticks, Key{market, std::string(text_field(ins.code))}, command, slot);
  }
}

void LiveFeedPump::apply_minutes(bool whole, UINT command, const char* p, const char* end) {
  while (end - p >= 4) {
    tagItemIndex word{};
    std::memcpy(&word.value, p, 4);
    const char* next = p + 4 + word.length();
    if (next > end) return;
    const int32_t market = static_cast<int32_t>(word.market());
    const int32_t position = static_cast<int32_t>(word.position());
    tagStockBaseIndex ins;
    const int32_t date = _dataQuote->GetStockByIndex(market, position, ins);
    if (date == -1 || (!whole && word.length() == 0)) {
      ++skipped_;
      p = next;
      continue;
    }
    tagMinuteDataBase bar;
    std::memset(&bar, 0, sizeof bar);
    int index = 0;
    const int used = unzip_minutedata(market, ins.security_type(), &bar, date, &index, p, next);
    p = next;
    if (used <= 0) {
      ++skipped_;
      continue;
    }
    _dataQuote->SetMinuteSnapShotByIndex(market, position, bar);
    const uint32_t slot = _dataQuote->cacheMinSnapshot(word, bar);
    notify(Kind::minutes, Key{market, std::string(text_field(ins.code))}, command, slot);
  }
}

std::vector<HWND> LiveFeedPump::subscribers(Kind kind, int32_t market, const std::string& code) const {
  std::vector<HWND> out;
  const Book& b = book(kind);
  auto found = b.windows.find(Key{market, code});
  if (found == b.windows.end()) return out;
  for (uint32_t w : found->second) {
    if (IsWindow(window_of(w))) out.push_back(window_of(w));
  }
  return out;
}

uint32_t LiveFeedPump::newest_slot(Kind kind, int32_t market, const std::string& code) const {
  const Book& b = book(kind);
  auto found = b.newest.find(Key{market, code});
  return found == b.newest.end() ? 0 : found->second;
}

}  // namespace vexo::testing
