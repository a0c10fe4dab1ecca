// The five subscription queues of the server link: ticks, minutes, money-flow ticks, money-flow
// minutes and order returns.
//
// Windows and libraries that want live quotes put subscription items (operation 1 subscribe,
// 0 unsubscribe, 2 subscribe again everything after a re-log-on) into the tick, minute or
// order-return queue; the terminal's pump threads pop them and talk to the server. The snapshot
// appliers push version items (operation 5) that announce a record stored in the cache's ring;
// the pumps forward the ring slot to the subscribed windows. The two money-flow queues exist
// but hold nothing: their functions only enter and leave their lock.
//
// Ownership and locks: the library owns the queues and their five exported locks. Both are
// built when the library loads and live until the process ends (threads may still use them at
// exit), so no queue function can run before or after its lock exists. The terminal's main
// frame calls vexo_initSubscribeLocks / vexo_deleteSubscribeLocks where it used to initialise
// and delete the sections itself: both do nothing harmful. Never call InitializeCriticalSection
// or DeleteCriticalSection on these locks.
//
// Threads: every function may be called from any thread. Each takes only its own queue's lock
// (recursive: a caller that holds it already, as the appliers do around the version functions,
// may call in). A caller that holds a queue lock may take the cache's locks inside it, never
// the reverse.
#pragma once

#include <cstdint>

#include "platform/kernel/kernel.h"
#include "shared/export.h"
#include "shared/net_records.h"

// Markets at or above this number are dropped by the batch functions.
inline constexpr int kSubscribeMarketLimit = 30;

// The locks of the five queues.
VEXO_EXPORT extern CRITICAL_SECTION vexo_hqticksubscribe_cs;
VEXO_EXPORT extern CRITICAL_SECTION vexo_hqminutesubscribe_cs;
VEXO_EXPORT extern CRITICAL_SECTION vexo_mflowticksubscribe_cs;
VEXO_EXPORT extern CRITICAL_SECTION vexo_mflowminutesubscribe_cs;
VEXO_EXPORT extern CRITICAL_SECTION vexo_orderreturnsubscribe_cs;

// Make sure the five locks are initialised (they are, from the library's load on); idempotent.
VEXO_EXPORT void vexo_initSubscribeLocks();
// Kept for the terminal's shut-down: the locks stay usable until the process ends.
VEXO_EXPORT void vexo_deleteSubscribeLocks();

// --- Ticks --------------------------------------------------------------------------------

// Appends a copy of the item, unless its code is empty and its operation is 0 or 1.
VEXO_EXPORT void vexo_subscribeHQTick(tagSubscribeItem& item);
// Queues a batch under the tick lock, in order, after these rules:
// - an item of market kSubscribeMarketLimit or above, or with an empty code and operation 0 or
//   1, is dropped;
// - a subscribe followed later in the batch by an unsubscribe of the same market, code and
//   window drops both; an unsubscribe followed by a subscribe keeps both;
// - an item of a custom code (custom flag 1) writes a debug line and is not queued.
// Require: items points to count items (count <= 0 queues nothing).
VEXO_EXPORT void vexo_subscribeHQTick(tagSubscribeItem* items, int count);
// Appends a version item: operation 5, the code (at most 14 bytes are taken), window 0.
// Takes the tick lock itself (the applier usually holds it already).
VEXO_EXPORT void vexo_updateHQTickVersion(int whole, int market, const char* code, int32_t version,
                                          uint32_t slot);
// Moves the front item into `item` and returns true; false when the queue is empty.
VEXO_EXPORT bool vexo_popSubscribeHQTickData(tagSubscribeItem& item);

// --- Minutes: the same for the minute queue and its lock -------------------------------------

VEXO_EXPORT void vexo_subscribeHQMinute(tagSubscribeItem& item);
VEXO_EXPORT void vexo_subscribeHQMinute(tagSubscribeItem* items, int count);
VEXO_EXPORT void vexo_updateHQMinuteVersion(int whole, int market, const char* code,
                                            int32_t version, uint32_t slot);
VEXO_EXPORT bool vexo_popSubscribeHQMinuteData(tagSubscribeItem& item);

// --- Order returns -------------------------------------------------------------------------

// Appends the item unless its key is empty and its operation is 0 or 1.
VEXO_EXPORT void vexo_subscribeOrderReturn(tagSubscribeOrderItem& item);
// Queues a batch under the order-return lock, in order: items with an empty key and operation
// 0 or 1 are dropped; a subscribe and an unsubscribe of the same key and window cancel each
// other in either order, and an item that cancelled is forgotten, so of subscribe, unsubscribe,
// subscribe the last one is queued.
VEXO_EXPORT void vexo_subscribeOrderReturn(tagSubscribeOrderItem* items, int count);
// Appends a version item (operation 5, window 0). A key of 13 bytes or more does not fit the
// 13-byte field: it is refused (nothing queued, a log line). Takes the order-return lock.
VEXO_EXPORT void vexo_updateOrderReturnVersion(const char* key, int32_t version, uint32_t slot);
VEXO_EXPORT bool vexo_popSubscribeOrderReturnData(tagSubscribeOrderItem& item);
// The number of queued order-return items, version items included.
VEXO_EXPORT int32_t vexo_getOrderReturnSize();

// --- Money flow: enter and leave the lock, nothing else ---------------------------------------

VEXO_EXPORT void vexo_subscribeMFlowTick(tagSubscribeItem& item);
VEXO_EXPORT void vexo_subscribeMFlowTick(tagSubscribeItem* items, int count);
VEXO_EXPORT void vexo_updateMFlowTickVersion(int market, const char* code, int32_t version);
VEXO_EXPORT bool vexo_popSubscribeMFlowTickData(tagSubscribeItem& item);
VEXO_EXPORT void vexo_subscribeMFlowMinute(tagSubscribeItem& item);
VEXO_EXPORT void vexo_subscribeMFlowMinute(tagSubscribeItem* items, int count);
VEXO_EXPORT void vexo_updateMFlowMinuteVersion(int market, const char* code, int32_t version);
VEXO_EXPORT bool vexo_popSubscribeMFlowMinuteData(tagSubscribeItem& item);
