// The stand-in engine's side of the history chart's data bridge.
#include "tools/strategyengine/history_bridge_engine.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/memoryfactory/vexo_memory_pool.h"

namespace strategy_engine {
namespace {

// Receives the chart's records through one plain callback and answers them with values computed
// from the bar. The callback finds its engine through this pointer, copies the record, frees the
// block and then answers, holds or blocks according to the mode. Lists, mode and counters are
// shared under one lock, and changes to them wake the bounded waits that a test uses to follow the
// callback's progress.
std::atomic<HistoryBridgeEngine*> g_engine{nullptr};

// Copies the bytes because offsets such as 132 are not aligned for a double. There is no bounds
// check: the record must reach offset + 8.
double field(const std::string& bytes, size_t offset) {
  double value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace

HistoryBridgeEngine::HistoryBridgeEngine(vexoHistoryChart* chart, std::string name, Mode mode)
    : chart_(chart), name_(std::move(name)), mode_(mode) {
  // Set before the callback is installed, since a record arriving with no engine set is released
  // unanswered.
  g_engine.store(this);
  vexoHistoryChart::SetCallBack(&HistoryBridgeEngine::OnRecord);
}

HistoryBridgeEngine::~HistoryBridgeEngine() {
  // The callback is removed first so that new records stop. Release must come before the wait: a
  // blocked callback would keep inside_ above 0 until the time-out.
  vexoHistoryChart::SetCallBack(nullptr);
  Release();
  WaitForIdle();
  g_engine.store(nullptr);
}

void HistoryBridgeEngine::Declare(int32_t priceIndex) {
  tagStrategyValueProp props[kLines];
  std::memset(props, 0, sizeof props);
  const char* names[kLines] = {"CLOSE", "MID", "OPEN"};
  // Copying one byte less than the field leaves the zero from memset as terminator. The name order
  // must match the value order in ValuesOf.
  for (int k = 0; k < kLines; ++k) std::strncpy(props[k].name, names[k], sizeof props[k].name - 1);
  chart_->SetStrategyValueProp(name_.c_str(), props, kLines, priceIndex);
}

std::vector<double> HistoryBridgeEngine::ValuesOf(const std::string& record, uint32_t kind) {
  // Open, high, low and close are four doubles in a row from here. Open 10, high 12, low 9, close
  // 11 gives {11, 10.5, 10}.
  const size_t open = kind == 1 ? 140 : 132;
  const double high = field(record, open + 8);
  const double low = field(record, open + 16);
  const double close = field(record, open + 24);
  return {close, (high + low) / 2, field(record, open)};
}

void HistoryBridgeEngine::Answer(const Received& record) {
  // 10.20 gives 1020 and a signal, 10.25 gives 1025 and none; rounding keeps a product just under
  // 1020 from becoming 1019.
  const std::vector<double> values = ValuesOf(record.bytes, record.kind);
  // A signal point on every bar whose close in hundredths ends in 0.
  const bool signal = std::llround(values[0] * 100) % 10 == 0;
  char names[1][10] = {"B"};
  int32_t placements[1] = {2};
  int32_t icons[1] = {1};
  chart_->AddIndicatorPillar(name_.c_str(), values.data(), kLines, names, placements, icons, signal ? 1 : 0);
}

int32_t HistoryBridgeEngine::OnRecord(void* context, const char*, uint32_t kind, intptr_t record, int32_t) {
  HistoryBridgeEngine* self = g_engine.load();
  void* block = reinterpret_cast<void*>(record);
  if (self == nullptr) {
    vexo_memory_release(block);
    return 0;
  }
  Received received{kind, std::string(static_cast<const char*>(block), kind == 1 ? 213 : 189), context};
  vexo_memory_release(block);
  std::unique_lock<std::mutex> hold(self->lock_);
  ++self->inside_;
  self->records_.push_back(received);
  self->changed_.notify_all();
  if (self->mode_ == Mode::block) {
    self->blocked_ = true;
    self->changed_.notify_all();
    // The wait gives up the lock, which lets Release change the mode; the record is then answered
    // like any other.
    self->changed_.wait(hold, [self] { return self->mode_ != Mode::block; });
    self->blocked_ = false;
  }
  bool answer = false;
  if (self->chart_ != nullptr) {
    if (self->mode_ == Mode::hold) {
      self->held_.push_back(received);
    } else {
      answer = true;
    }
  }
  // Answer calls into the chart, so the lock is not held over it. inside_ is still raised, so
  // WaitForIdle also waits for the answer to finish.
  hold.unlock();
  if (answer) self->Answer(received);
  hold.lock();
  --self->inside_;
  self->changed_.notify_all();
  return 0;
}

void HistoryBridgeEngine::AnswerHeld() {
  std::vector<Received> held;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Swapping under the lock means each held record is taken once; records held meanwhile wait
    // for the next call.
    held.swap(held_);
  }
  for (const Received& record : held) Answer(record);
}

void HistoryBridgeEngine::Release() {
  std::lock_guard<std::mutex> hold(lock_);
  // Also ends hold mode, but records already held stay there until AnswerHeld.
  mode_ = Mode::answer;
  changed_.notify_all();
}

void HistoryBridgeEngine::Detach() {
  std::lock_guard<std::mutex> hold(lock_);
  chart_ = nullptr;
}

bool HistoryBridgeEngine::WaitForRecords(size_t count, int ms) {
  std::unique_lock<std::mutex> hold(lock_);
  // records_ is not cleared, so `count` is the total since construction.
  return changed_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return records_.size() >= count; });
}

bool HistoryBridgeEngine::WaitForBlocked(int ms) {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return blocked_; });
}

bool HistoryBridgeEngine::WaitForIdle(int ms) {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return inside_ == 0; });
}

std::vector<HistoryBridgeEngine::Received> HistoryBridgeEngine::Records() {
  std::lock_guard<std::mutex> hold(lock_);
  return records_;
}

}  // namespace strategy_engine
