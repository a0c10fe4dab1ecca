// Kernel services of the platform layer: threads, events, critical sections, waits, interlocked
// operations, the tick count and the local time, debug output, GUIDs.
//
// Handles of threads and events come from one table (platform/handles.h): 32-bit values with a
// generation, so a closed handle stays invalid after its slot is reused. Timed waits and the time
// functions read the replaceable clock of platform/clock.h.
//
// There is no TerminateThread. A thread is stopped cooperatively: its owner sets a stop event the
// thread waits on, waits a bounded time for it to end, and when the time runs out leaves the
// thread running detached and logs a line (vexo::stop_thread does exactly that). The rule every
// owner of a thread keeps is stated at vexo::stop_thread below.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/types.h"
#include "shared/export.h"

#ifndef WINAPI
#define WINAPI
#endif

using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STILL_ACTIVE = 259;

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// A recursive lock usable as a global: a zero-filled CRITICAL_SECTION is "never initialised",
// which DeleteCriticalSection accepts and ignores. Initialise before the first Enter.
struct CRITICAL_SECTION {
  alignas(8) unsigned char lock[48];  // the recursive mutex, built in place by Initialize
  LONG initialized;                   // 1 between Initialize and Delete
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

extern "C" {

// --- Threads ---------------------------------------------------------------------------------

// Starts `start(parameter)` on a new thread (or holds it until ResumeThread with
// CREATE_SUSPENDED). security_attributes is ignored; stack_size 0 means the default, a larger
// value is honoured. *thread_id (if given) receives the new thread's id. The handle is signaled
// when the thread's function returns; close it with CloseHandle (the thread keeps running).
// Returns nullptr when the thread cannot be started.
VEXO_EXPORT HANDLE CreateThread(const void* security_attributes, SIZE_T stack_size,
                                LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                DWORD* thread_id);
// Starts a thread created with CREATE_SUSPENDED. Returns the previous suspend count (1 when it
// started it, 0 when it was already running), or (DWORD)-1 for a bad handle or a failed start.
VEXO_EXPORT DWORD ResumeThread(HANDLE thread);
// The calling thread's id: non-zero, unique within the process for the process's lifetime.
VEXO_EXPORT DWORD GetCurrentThreadId();
// The id of a thread handle's thread, or 0 for a bad handle.
VEXO_EXPORT DWORD GetThreadId(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the value its function returned. FALSE for a bad handle.
VEXO_EXPORT BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);
VEXO_EXPORT DWORD GetCurrentProcessId();

// Closes a handle of the kernel table (thread, event, ...) or a file handle of platform/files.h.
// The object itself lives on while a thread still waits on it or runs. FALSE for anything else
// (windows are ended with DestroyWindow).
VEXO_EXPORT BOOL CloseHandle(HANDLE handle);

// --- Events and waits ------------------------------------------------------------------------

// A manual- or auto-reset event. security_attributes and name are ignored: events are not shared
// by name. Returns nullptr on failure.
VEXO_EXPORT HANDLE CreateEventW(const void* security_attributes, BOOL manual_reset,
                                BOOL initial_state, LPCWSTR name);
VEXO_EXPORT HANDLE CreateEventA(const void* security_attributes, BOOL manual_reset,
                                BOOL initial_state, LPCSTR name);
// Signal / clear an event. FALSE (last error ERROR_INVALID_HANDLE) for a handle that is not a
// live event.
VEXO_EXPORT BOOL SetEvent(HANDLE event);
VEXO_EXPORT BOOL ResetEvent(HANDLE event);

// Waits for a thread or event with a time-out in ms on the platform clock (INFINITE: none).
// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED (last error ERROR_INVALID_HANDLE) for a handle that
// cannot be waited on.
VEXO_EXPORT DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
// Waits for any (wait_all FALSE: WAIT_OBJECT_0 + index of the first signaled) or all (WAIT_OBJECT_0)
// of 1..MAXIMUM_WAIT_OBJECTS handles. A wait for all takes every object at once. WAIT_TIMEOUT,
// or WAIT_FAILED for a bad count or handle.
VEXO_EXPORT DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                         DWORD timeout_ms);
// Sleeps ms on the platform clock (with a virtual clock, until it has been advanced that far).
// Sleep(0) yields.
VEXO_EXPORT void Sleep(DWORD ms);

// --- Critical sections -----------------------------------------------------------------------

VEXO_EXPORT void InitializeCriticalSection(CRITICAL_SECTION* cs);
// Require: cs initialised and not held by another thread at the time of the call.
VEXO_EXPORT void DeleteCriticalSection(CRITICAL_SECTION* cs);
// Take the lock, waiting as long as needed; the owner may enter again (each Enter needs a Leave).
VEXO_EXPORT void EnterCriticalSection(CRITICAL_SECTION* cs);
// Takes the lock only if it is free or already held by the caller; TRUE when taken.
VEXO_EXPORT BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
// Require: the caller holds the lock.
VEXO_EXPORT void LeaveCriticalSection(CRITICAL_SECTION* cs);

// --- Time ------------------------------------------------------------------------------------

// Milliseconds of the platform clock's tick; GetTickCount wraps every 2^32 ms.
VEXO_EXPORT DWORD GetTickCount();
VEXO_EXPORT ULONGLONG GetTickCount64();
// The clock's wall time as local time (TZ) or UTC.
VEXO_EXPORT void GetLocalTime(SYSTEMTIME* local);
VEXO_EXPORT void GetSystemTime(SYSTEMTIME* utc);
// FILETIME counts 100 ns since 1601-01-01 00:00 UTC. FALSE (output untouched) for a SYSTEMTIME
// that is not a real date/time, or a FILETIME beyond year 30827. wDayOfWeek is ignored on input
// and filled on output.
VEXO_EXPORT BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time);
VEXO_EXPORT BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* system_time);

// --- Debug output, GUIDs ---------------------------------------------------------------------

// Sends a text to the debug sink: the hook set with vexo::set_debug_sink, else standard error
// when the environment variable VEXO_DEBUG is set, else nowhere. The A form takes GBK text.
VEXO_EXPORT void OutputDebugStringW(LPCWSTR text);
VEXO_EXPORT void OutputDebugStringA(LPCSTR text);

// A random (version 4) GUID. S_OK, or E_FAIL for a null pointer or no randomness.
VEXO_EXPORT HRESULT CoCreateGuid(GUID* guid);

}  // extern "C"

// --- Interlocked operations (sequentially consistent) ----------------------------------------

// Return the new value.
inline LONG InterlockedIncrement(LONG volatile* v) { return __atomic_add_fetch(v, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* v) { return __atomic_sub_fetch(v, 1, __ATOMIC_SEQ_CST); }
// Return the previous value.
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline void* InterlockedExchangePointer(void* volatile* target, void* value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

namespace vexo {

// Holds a critical section for the lifetime of the object.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
  ~CriticalSectionLock() { LeaveCriticalSection(&cs_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION& cs_;
};

// Cooperative stop: sets stop_event (if not null), waits up to timeout_ms for the thread to end,
// and when it does not, leaves it running detached and logs "<who>: thread <id> did not stop
// within <ms> ms, left running" to the debug sink. Returns true when the thread ended. A bad
// thread handle returns false at once. The caller closes the thread handle either way.
//
// The stop rule. stop_thread is the only way a thread is stopped, and every owner of a thread
// keeps to this:
//   - Every wait of the thread ends when the stop is requested (its stop event, an event the
//     stop sets, a socket the stop shuts down), or is bounded; the owner's wait for the end is
//     bounded, and no owner waits without a bound on a user-interface thread.
//   - A thread still running when that wait runs out keeps its stop event and everything it
//     uses alive until it ends by itself: it shares their ownership (a SharedHandle for an
//     event, state held by std::shared_ptr that the thread also holds). Nobody closes a handle
//     such a thread waits on or frees memory it may read.
//   - Such a thread ends at its next check of the stop; it does not spin meanwhile.
//   - A thread that must use its owner's own state, and may be held inside a call the owner does
//     not control (a consumer's callback, a message box), holds a ThreadLease
//     (platform/kernel/thread_lease.h): the owner abandons it when the wait runs out, and the
//     thread, back from the call, ends without touching its owner again.
VEXO_EXPORT bool stop_thread(HANDLE thread, HANDLE stop_event, DWORD timeout_ms, const char* who);

// A kernel handle closed (CloseHandle) when its last owner lets go of it: a thread's owner and
// the thread each keep one, so a thread left running by stop_thread keeps its stop event.
using SharedHandle = std::shared_ptr<void>;
// Takes over `handle` (null gives an empty SharedHandle).
VEXO_EXPORT SharedHandle share_handle(HANDLE handle);

// Receives each debug text in UTF-8 (a line per OutputDebugString call, without an added newline).
using DebugSink = std::function<void(std::string_view utf8)>;
// Installs the debug hook (an empty one restores the default) and returns the previous hook.
// The hook may be called from any thread, one call at a time.
VEXO_EXPORT DebugSink set_debug_sink(DebugSink sink);
// Writes a UTF-8 text to the debug sink (what OutputDebugString does after conversion).
VEXO_EXPORT void debug_output(std::string_view utf8);

}  // namespace vexo
