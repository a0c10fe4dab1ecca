// auto_rwlock: readers share, a writer is alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/memoryfactory/auto_rwlock.h"

namespace {

using namespace std::chrono_literals;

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
  std::thread writer([&] {
    lock.LockForWrite();
    writer_in = true;
    lock.UnlockForWrite();
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(writer_in) << "a writer entered beside a reader";
  lock.UnlockForRead();
  writer.join();
  EXPECT_TRUE(writer_in);
}

TEST(AutoRwlock, AWriterMayReenter) {
  auto_rwlock lock;
  lock.LockForWrite();
  lock.LockForWrite();
  lock.UnlockForWrite();
  lock.UnlockForWrite();
  lock.LockForRead();
  lock.UnlockForRead();
}

// Readers come and go while writers keep asking: at no moment may a writer hold the lock
// beside a reader or another writer. A late signal of a leaving reader, arriving after a new
// reader came in, once let a writer in beside that reader.
TEST(AutoRwlock, NeverLetsAWriterInBesideAReader) {
  auto_rwlock lock;
  std::atomic<int> readers_inside{0};
  std::atomic<int> writers_inside{0};
  std::atomic<int> violations{0};
  std::atomic<bool> stop{false};

  std::vector<std::thread> threads;
  for (int r = 0; r < 6; ++r) {
    threads.emplace_back([&] {
      while (!stop) {
        lock.LockForRead();
        readers_inside.fetch_add(1);
        for (int spin = 0; spin < 20; ++spin) {
          if (writers_inside.load() != 0) violations.fetch_add(1);
        }
        readers_inside.fetch_sub(1);
        lock.UnlockForRead();
      }
    });
  }
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&] {
      while (!stop) {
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
  std::this_thread::sleep_for(2s);
  stop = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(violations.load(), 0);
}

}  // namespace
