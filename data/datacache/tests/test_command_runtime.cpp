// The command statistic: nothing recorded while the switch is off; begin and end pair up by
// window and command, a second begin keeps the first record; several threads record at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "data/datacache/command_runtime.h"

namespace {

HWND window(uintptr_t value) { return reinterpret_cast<HWND>(value); }

class CommandRuntime : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override {
    __b_statistic_command__ = false;
    clear();
  }
  static void clear() {
    __command_runtime_map__.clear();
    __v_statistic_command_runtime__.clear();
  }
};

TEST_F(CommandRuntime, SwitchOffRecordsNothing) {
  beginStatisticCommandRuntime(window(0x20000010), 0x20021);
  endStatisticCommandRuntime(window(0x20000010), 0x20021);
  EXPECT_TRUE(__command_runtime_map__.empty());
  EXPECT_TRUE(__v_statistic_command_runtime__.empty());
}

TEST_F(CommandRuntime, BeginAndEndPairByWindowAndCommand) {
  __b_statistic_command__ = true;
  beginStatisticCommandRuntime(window(0x20000010), 0x20021);
  ASSERT_EQ(__command_runtime_map__.count("0x200000100x20021"), 1u);
  EXPECT_STREQ(__key_statistic_tmp__, "0x200000100x20021");
  const uint64_t first_start = __command_runtime_map__["0x200000100x20021"].start;
  beginStatisticCommandRuntime(window(0x20000010), 0x20021);  // logged, the first stays
  EXPECT_EQ(+__command_runtime_map__["0x200000100x20021"].start, first_start);
  beginStatisticCommandRuntime(window(0x20000011), 0x20021);
  EXPECT_EQ(__command_runtime_map__.size(), 2u);

  endStatisticCommandRuntime(window(0x20000010), 0x20026);  // never opened: nothing
  EXPECT_TRUE(__v_statistic_command_runtime__.empty());
  endStatisticCommandRuntime(window(0x20000010), 0x20021);
  ASSERT_EQ(__v_statistic_command_runtime__.size(), 1u);
  const tagCommandRuntime done = __v_statistic_command_runtime__[0];
  EXPECT_EQ(+done.command, 0x20021u);
  EXPECT_EQ(+done.start, first_start);
  EXPECT_GE(+done.end, +done.start);
  EXPECT_EQ(__command_runtime_map__.size(), 1u);
}

TEST_F(CommandRuntime, ThreadsRecordTogether) {
  __b_statistic_command__ = true;
  std::vector<std::thread> threads;
  for (uintptr_t t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (uint32_t command = 0; command < 200; ++command) {
        beginStatisticCommandRuntime(window(0x20000000 + t), command);
        endStatisticCommandRuntime(window(0x20000000 + t), command);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(__v_statistic_command_runtime__.size(), 800u);
  EXPECT_TRUE(__command_runtime_map__.empty());
}

TEST_F(CommandRuntime, CycleCounterAdvances) {
  const uint64_t before = GetCPUCycleCount();
  const uint64_t after = GetCPUCycleCount();
  EXPECT_GE(after, before);
}

}  // namespace
