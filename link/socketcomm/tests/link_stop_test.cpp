// vexoSocketExit under the stop rule: a link thread held inside a call past the exit's bound is
// left running, the exit returns at its bound and says so, and the thread, once released, finds
// its stop event still set and ends on its own without spinning.
#include <gtest/gtest.h>

#include <atomic>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "testing/held_thread.h"

namespace {

TEST(LinkStop, ExitLeavesAHeldThreadThatEndsOnItsOwnWithoutSpinning) {
  // The pool's sweepers wait untimed, so the clock moves only while the exit waits on it.
  vexo_memory_set_sweep_interval(INFINITE);
  vexo::testing::WallTimeHoldingClock clock;
  vexo::set_clock(&clock);
  // Never connected, so the released thread's link check tries a connect, which the exit's
  // interruption refuses; the socket lives on as _mySocket does.
  static vexoSocket* const socket = new vexoSocket;
  clock.arm();
  ASSERT_EQ(vexoSocketInit(socket), 1);
  ASSERT_TRUE(clock.held.wait_held());

  bool reported_ended = true;
  const int64_t moved =
      vexo::testing::advance_until_stopped(clock, 100, [&reported_ended] { reported_ended = vexoSocketExit(); });
  EXPECT_GT(moved, 0) << "the exit did not return";
  EXPECT_LE(moved, kSocketExitWaitMs) << "the exit waited past its bound";
  EXPECT_FALSE(reported_ended) << "the exit reports a thread it left running as ended";
  EXPECT_LT(clock.held.cpu_ns_while_held(), 50'000'000) << "the held thread spun";

  clock.held.release();
  int64_t cpu_after_release = 0;
  ASSERT_TRUE(clock.held.wait_ended(&cpu_after_release)) << "the released thread did not end";
  EXPECT_LT(cpu_after_release, 200'000'000);
  EXPECT_TRUE(vexoSocketExit()) << "no thread runs any more";
  vexo::set_clock(nullptr);
  vexo_memory_set_sweep_interval(10000);
}

}  // namespace
