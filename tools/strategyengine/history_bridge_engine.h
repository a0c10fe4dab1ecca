// The stand-in engine's side of the history chart's data bridge: it registers the process-wide
// callback, declares its lines and answers each record it receives with values from the record's
// bar (line 0 the close, line 1 the middle of high and low, line 2 the open), with a signal point
// on every bar whose close ends in 0 (in hundredths).
//
// Ownership: the engine releases every record block it receives. One engine is installed at a
// time (the callback is a plain function). Threads: the callback runs on the chart's posting
// thread or its window thread; the test drives the rest from its own thread; one lock guards it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ui/windowbase/history/history_chart.h"

namespace strategy_engine {

class HistoryBridgeEngine {
 public:
  static constexpr int kLines = 3;

  // Answering: at once inside the callback, held until Release/AnswerHeld, or blocked inside
  // the callback until Release.
  enum class Mode { answer, hold, block };

  // Installs this engine's callback (SetCallBack); the destructor removes it.
  HistoryBridgeEngine(vexoHistoryChart* chart, std::string name, Mode mode = Mode::answer);
  ~HistoryBridgeEngine();
  HistoryBridgeEngine(const HistoryBridgeEngine&) = delete;
  HistoryBridgeEngine& operator=(const HistoryBridgeEngine&) = delete;

  // Declares the engine's three lines for its indicator with the price index given.
  void Declare(int32_t priceIndex = 0);
  // The values the engine answers for a record's bytes (kind 1 or 2).
  static std::vector<double> ValuesOf(const std::string& record, uint32_t kind);
  // Answers the held records in order.
  void AnswerHeld();
  // Lets a blocked callback go; later records are answered at once.
  void Release();
  // Forgets the chart: records that still come are released without an answer.
  void Detach();
  // Waits (bounded by `ms`) until `count` records arrived in all; false on time-out.
  bool WaitForRecords(size_t count, int ms = 20000);
  // Waits until a callback is blocked inside the engine.
  bool WaitForBlocked(int ms = 20000);
  // Waits until no callback runs inside the engine.
  bool WaitForIdle(int ms = 20000);

  struct Received {
    uint32_t kind;
    std::string bytes;
    void* context;  // the callback's first argument
  };
  std::vector<Received> Records();

 private:
  static int32_t OnRecord(void* context, const char* name, uint32_t kind, intptr_t record, int32_t flag);
  void Answer(const Received& record);

  vexoHistoryChart* chart_;
  std::string name_;
  Mode mode_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Received> records_;
  std::vector<Received> held_;
  int inside_ = 0;
  bool blocked_ = false;
};

}  // namespace strategy_engine
