#include "link/socketcomm/socket_answers.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/memoryfactory/vexo_memory.h"
#include "platform/window/window.h"
#include "shared/messages.h"

namespace vexo {

namespace {

// Answer lengths kept at most; beyond it the oldest records go (a receiver reads the length
// when it handles the message, long before that many further answers have arrived).
constexpr size_t kMaxAnswerRecords = 1 << 16;
// Requester windows kept before the dead ones are swept out.
constexpr size_t kRequesterSweepSize = 512;

struct Records {
  std::mutex lock;
  struct Entry {
    uint32_t length;
    uint64_t serial;
  };
  std::unordered_map<const void*, Entry> lengths;
  std::deque<std::pair<uint64_t, const void*>> order;  // (serial, block), oldest first
  uint64_t next_serial = 1;
  std::unordered_set<HWND> requesters;
  size_t sweep_at = kRequesterSweepSize;
};

// Lives until the process ends: the link thread may still deliver at exit.
Records& records() {
  static Records* r = new Records;
  return *r;
}

void record_length(const void* block, uint32_t length) {
  Records& r = records();
  std::lock_guard<std::mutex> hold(r.lock);
  const uint64_t serial = r.next_serial++;
  r.lengths[block] = Records::Entry{length, serial};
  r.order.emplace_back(serial, block);
  while (r.lengths.size() > kMaxAnswerRecords && !r.order.empty()) {
    auto [old_serial, old_block] = r.order.front();
    r.order.pop_front();
    auto found = r.lengths.find(old_block);
    if (found != r.lengths.end() && found->second.serial == old_serial) r.lengths.erase(found);
  }
  // Entries of the order list whose record was replaced or forgotten are skipped lazily; keep
  // the list from growing past twice the records.
  if (r.order.size() > 2 * kMaxAnswerRecords) {
    std::deque<std::pair<uint64_t, const void*>> live;
    for (auto& item : r.order) {
      auto found = r.lengths.find(item.second);
      if (found != r.lengths.end() && found->second.serial == item.first) live.push_back(item);
    }
    r.order.swap(live);
  }
}

void forget_length(const void* block) {
  Records& r = records();
  std::lock_guard<std::mutex> hold(r.lock);
  r.lengths.erase(block);
}

bool is_requester(HWND window) {
  Records& r = records();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.requesters.count(window) != 0;
}

}  // namespace

void note_requester(HWND window) {
  Records& r = records();
  std::lock_guard<std::mutex> hold(r.lock);
  r.requesters.insert(window);
  if (r.requesters.size() >= r.sweep_at) {
    // Handles carry a generation, so a dead window's handle never comes back for a new window:
    // it can go for good.
    for (auto it = r.requesters.begin(); it != r.requesters.end();) {
      it = IsWindow(*it) ? std::next(it) : r.requesters.erase(it);
    }
    r.sweep_at = r.requesters.size() + kRequesterSweepSize;
  }
}

bool post_block(HWND window, UINT message, WPARAM wparam, void* block) {
  if (window != nullptr &&
      PostMessageW(window, message, wparam, reinterpret_cast<LPARAM>(block))) {
    return true;
  }
  vexo_memory_release(block);
  return false;
}

AnswerFate deliver_answer(HWND main_window, uint32_t command, const char* body, uint32_t length,
                          HWND reply) {
  HWND target = main_window;
  if (reply != nullptr) {
    if (reply != main_window && !is_requester(reply)) return AnswerFate::not_a_requester;
    target = reply;
  }
  if (target == nullptr || !IsWindow(target)) return AnswerFate::no_window;
  if (length > INT32_MAX - 1) return AnswerFate::no_memory;
  void* block = vexo_memory_malloc(static_cast<int32_t>(length) + 1, nullptr);
  if (block == nullptr) return AnswerFate::no_memory;
  if (length > 0) std::memcpy(block, body, length);
  // The length is on record before the receiver can see the block.
  record_length(block, length);
  if (PostMessageW(target, WM_VEXO_SOCKET_ANSWER, command, reinterpret_cast<LPARAM>(block))) {
    return AnswerFate::posted;
  }
  forget_length(block);
  vexo_memory_release(block);
  return AnswerFate::post_failed;
}

int answer_records() {
  Records& r = records();
  std::lock_guard<std::mutex> hold(r.lock);
  return static_cast<int>(r.lengths.size());
}

}  // namespace vexo

int32_t vexoSocketAnswerLength(const void* block) {
  if (block == nullptr) return -1;
  vexo::Records& r = vexo::records();
  std::lock_guard<std::mutex> hold(r.lock);
  auto found = r.lengths.find(block);
  return found == r.lengths.end() ? -1 : static_cast<int32_t>(found->second.length);
}

void vexoSocketAnswerRelease(void*& block) {
  if (block == nullptr) return;
  vexo::forget_length(block);
  vexo_memory_release(block);
}
