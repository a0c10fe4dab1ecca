#include "base/memoryfactory/auto_rwlock.h"

auto_rwlock::auto_rwlock() : readers_(0), lock_{} {
  no_readers_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  InitializeCriticalSection(&lock_);
}

auto_rwlock::~auto_rwlock() {
  CloseHandle(no_readers_);
  DeleteCriticalSection(&lock_);
}

void auto_rwlock::LockForRead() {
  vexo::CriticalSectionLock hold(lock_);
  if (InterlockedIncrement(&readers_) == 1) ResetEvent(no_readers_);
}

void auto_rwlock::UnlockForRead() {
  // No lock here: a writer holds the critical section while it waits for this signal. A signal
  // may therefore come late, after a new reader has arrived and reset the event; the writer
  // below does not trust the event alone and checks the count itself.
  if (InterlockedDecrement(&readers_) <= 0) SetEvent(no_readers_);
}

void auto_rwlock::LockForWrite() {
  EnterCriticalSection(&lock_);
  // Holding the critical section, no reader can arrive, so the count only falls. The event is
  // reset before the count is read again: a reader that leaves after that read signals after the
  // reset, so the wait cannot miss it, and a late signal from earlier only costs one more pass.
  while (InterlockedCompareExchange(&readers_, 0, 0) > 0) {
    ResetEvent(no_readers_);
    if (InterlockedCompareExchange(&readers_, 0, 0) <= 0) {
      SetEvent(no_readers_);
      break;
    }
    WaitForSingleObject(no_readers_, INFINITE);
  }
}

void auto_rwlock::UnlockForWrite() { LeaveCriticalSection(&lock_); }
