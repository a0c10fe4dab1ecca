// The body walkers of the main frame's appliers: pushed and answered snapshots, minute bars and
// order returns decoded into the market-data cache, each record announced by a version item on
// its subscription queue.
//
// Snapshot and minute bodies:
//   subscription answer (0x20002, 0x20015)  int32 count at 0, int32 byte length at 4, records from 8
//   push (0x20003, 0x20016)                 int32 byte length at 0, records from 4
// Each record: a tagItemIndex word (market, list position, packed length) and its packed bytes.
// Order-return body (0x10000064): int32 total length at 0, tagRedisTradeManagerReturn records
// from 4, each as long as return_data.h says.
//
// The walk stays inside the body's real length: the length words are the sender's and are only
// believed up to it; each record advances 4 + its packed length; decoders are given the record's
// end; a record that runs past the body ends the walk with a log line, keeping what was applied
// before it. A record of a market 30 or above, of an unknown instrument, or a push without a
// stored snapshot is skipped.
//
// Threads: called by the applier threads while they hold the queue's subscription lock (the
// walkers take it themselves, recursively); they use _dataQuote and _dataReturn.
#pragma once

#include <cstdint>

namespace vexo::shell {

// What one body gave: records stored and records skipped.
struct WalkResult {
  int32_t stored = 0;
  int32_t skipped = 0;
  bool cut = false;  // a record ran past the body (logged)
};

// Snapshots of 0x20002 or 0x20003 into the snapshot store and ring, version items on the tick queue.
WalkResult ApplyTickBody(uint32_t command, const uint8_t* body, int32_t length);
// Minute bars of 0x20015 or 0x20016 into the minute store and ring, version items on the minute queue.
WalkResult ApplyMinuteBody(uint32_t command, const uint8_t* body, int32_t length);
// Order returns of 0x10000064 into the order-return ring, version items on the order-return queue.
WalkResult WriteOrderReturnBody(const uint8_t* body, int32_t length);

}  // namespace vexo::shell
