// auto_rwlock: a reader-writer lock. Any number of readers hold it together; a writer excludes
// other writers and blocks new readers from the moment it asks (they wait at the critical
// section), then waits until the last reader has left.
//
// A thread holding a read lock must not ask for the write lock (it would wait for itself). A
// thread holding the write lock may take it again and releases it as often as it took it.
// Threads: any thread may lock and unlock; the object must outlive every holder.
#pragma once

#include "platform/kernel/kernel.h"
#include "shared/export.h"

class VEXO_EXPORT auto_rwlock {
 public:
  auto_rwlock();
  ~auto_rwlock();
  auto_rwlock(const auto_rwlock&) = delete;
  auto_rwlock& operator=(const auto_rwlock&) = delete;

  void LockForRead();
  // Require: the caller holds a read lock.
  void UnlockForRead();
  void LockForWrite();
  // Require: the caller holds the write lock.
  void UnlockForWrite();

 private:
  LONG volatile readers_;    // readers holding the lock; changed only by interlocked operations
  CRITICAL_SECTION lock_;    // held by a writer for its whole hold, briefly by arriving readers
  HANDLE no_readers_;        // manual-reset event, signalled when the last reader left
};
