// auto_rwlock: readers share, a writer is alone.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/memoryfactory/auto_rwlock.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/waits.h"

namespace {

// Runs `body` on a thread of its own and waits for it, at most the test patience. True when it
// ended; a thread that hangs is left behind (it owns what it uses) so that the test reports the
// hang instead of hanging itself.
bool finishes(std::function<void()> body) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([done, body = std::move(body)] {
    body();
    *done = true;
  });
  const bool ended = vexo::testing::wait_until([&] { return done->load(); });
  if (ended) {
    thread.join();
  } else {
    thread.detach();
  }
  return ended;
}

TEST(AutoRwlock, ReadersShareAndAWriterWaitsForTheLastReader) {
  auto_rwlock lock;
  lock.LockForRead();
  std::atomic<bool> second_reader_in{false};
  std::thread reader([&] {
    lock.LockForRead();
    second_reader_in = true;
    lock.UnlockForRead();
  });
  reader.join();
  EXPECT_TRUE(second_reader_in);

  std::atomic<bool> writer_in{false};
  vexo::testing::ProbedThread writer([&] {
    lock.LockForWrite();
    writer_in = true;
    lock.UnlockForWrite();
  });
  // The writer has reached its wait for the reader to leave (or, wrongly, got in).
  ASSERT_TRUE(vexo::testing::wait_until(
      [&] { return writer_in.load() || writer.state() != vexo::ThreadWait::running; }));
  EXPECT_FALSE(writer_in) << "a writer entered beside a reader";
  lock.UnlockForRead();
  writer.join();
  EXPECT_TRUE(writer_in);
}

TEST(AutoRwlock, AWriterMayReenterAndLeavesTheLockFreeAfterAsManyUnlocks) {
  auto lock = std::make_shared<auto_rwlock>();
  EXPECT_TRUE(finishes([lock] {
    lock->LockForWrite();
    lock->LockForWrite();
    lock->UnlockForWrite();
    lock->UnlockForWrite();
    lock->LockForRead();
    lock->UnlockForRead();
  })) << "a writer that entered twice hangs";
  EXPECT_TRUE(finishes([lock] {
    lock->LockForWrite();
    lock->UnlockForWrite();
  })) << "another thread cannot take the lock after the writer left";
}

// Readers come and go while writers keep asking: at no moment may a writer hold the lock
// beside a reader or another writer. A late signal of a leaving reader, arriving after a new
// reader came in, once let a writer in beside that reader.
TEST(AutoRwlock, NeverLetsAWriterInBesideAReader) {
  constexpr int kWritesPerWriter = 20000;
  auto_rwlock lock;
  std::atomic<int> readers_inside{0};
  std::atomic<int> writers_inside{0};
  std::atomic<int> violations{0};
  std::atomic<long> reads{0};
  std::atomic<bool> stop{false};

  std::vector<std::thread> readers;
  for (int r = 0; r < 6; ++r) {
    readers.emplace_back([&] {
      while (!stop) {
        lock.LockForRead();
        readers_inside.fetch_add(1);
        for (int spin = 0; spin < 20; ++spin) {
          if (writers_inside.load() != 0) violations.fetch_add(1);
        }
        readers_inside.fetch_sub(1);
        lock.UnlockForRead();
        reads.fetch_add(1);
      }
    });
  }
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    writers.emplace_back([&] {
      for (int n = 0; n < kWritesPerWriter; ++n) {
        lock.LockForWrite();
        if (writers_inside.fetch_add(1) != 0) violations.fetch_add(1);
        for (int spin = 0; spin < 200; ++spin) {
          if (readers_inside.load() != 0) violations.fetch_add(1);
        }
        writers_inside.fetch_sub(1);
        lock.UnlockForWrite();
      }
    });
  }
  for (std::thread& t : writers) t.join();
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(violations.load(), 0);
  EXPECT_GT(reads.load(), 0) << "the readers never got in";
}

}  // namespace
