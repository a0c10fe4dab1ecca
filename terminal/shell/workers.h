// The main frame's eight worker threads and the three push queues between the answer handler and
// the appliers.
//
//   start  thread                              wakes on
//   1      tick pump (TickPumpProc)            tick-pump wake (tick applier)
//   2      IdleWorkerProc                      -
//   3      minute pump (MinutePumpProc)        minute-pump wake (minute applier)
//   4      IdleWorkerProc                      -
//   5      order-return pump                   order-return-pump wake (cache writer)
//   6      tick applier                        tick-applier wake (answer handler)
//   7      minute applier                      minute-applier wake (answer handler)
//   8      order-return cache writer           cache-writer wake (answer handler)
// Every wait is 15 ms on the thread's wake event; each thread also ends when its stop event is
// set. Stop order: tick pump, minute pump, idle 2, idle 4, order-return pump, tick applier,
// minute applier, cache writer, each through vexo::stop_thread with 2,000 ms.
//
// Ownership: the queues, their push lock and every event live in one shared state that the set
// and each thread own together. A thread still running after its bounded stop keeps it alive and
// ends at its next check; nothing it may touch is freed under it. Nodes still queued when the
// state goes are released with their bodies.
//
// Threads: Push and the queue functions may be called from any thread; Start and Stop by the
// frame's thread. The push lock is held only while a node is put on or taken from a queue.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/kernel/kernel.h"
#include "terminal/shell/subscription_pump.h"

// A pushed answer on its way to an applier: the command, the body's real length (the link's
// record of it) and the body, a pool block the applier releases before the node.
struct PushedAnswerNode {
  int32_t command;
  int32_t length;
  void* body;
};

class WorkerSet {
 public:
  enum Queue { kTickQueue, kMinuteQueue, kOrderReturnQueue };
  static constexpr int kThreads = 8;
  static constexpr DWORD kStopWaitMs = 2000;

  WorkerSet();
  // Stops the threads that still run, as Stop does.
  ~WorkerSet();
  WorkerSet(const WorkerSet&) = delete;
  WorkerSet& operator=(const WorkerSet&) = delete;

  // Creates the events and threads in start order for the frame's window; the pumps reach the
  // server and the windows through `io` (default_pump_io() unless a test gives its own). False
  // when one cannot be made; those already made run until Stop.
  bool Start(HWND frame, vexo::shell::PumpIo io);
  // Stops every started thread in stop order; true when all ended within their waits.
  bool Stop();
  bool running() const;

  // Puts a node {command, length, body} on a queue and sets the applier's wake event. Takes over
  // `body`; false (body released) when no node can be had.
  bool Push(Queue queue, uint32_t command, void* body, int32_t length);
  // Nodes waiting on a queue.
  size_t Waiting(Queue queue) const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  HANDLE threads_[kThreads] = {};
  vexo::SharedHandle stops_[kThreads];
};
