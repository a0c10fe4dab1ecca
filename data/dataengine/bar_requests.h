// Today's ticks, today's minute bars and the missing daily bars of one instrument: the requests,
// which look at what the bar files hold and queue a request record for a window, and the receive
// functions, which decode the answer and write it into the bar files (minute bars also into the
// cache's day of minutes).
//
// The command is the caller's (0x20004 / 0x20007 / 0x20021 for the pre-handler, 0x20026-0x20028
// for the data processor), so each recognises its own answers. Requests run on the caller's
// thread; receive functions on the thread that handles the answer. Both hold the bar-file lock of
// the market and kind around their file work (the minute receiver calls the cache's
// UpdateMinuteData under it: bar-file lock first, cache lock second) and leave it on every path.
//
// The receive functions are given the length of what they decode and refuse (result 0, a log
// line, no file touched) an answer that would leave a gap or run past the day (tick sequences
// and minute slots are bounded by the market's ticks and minutes per day), a body that ends
// inside a record or does not decode, a code that cannot name a file, a market without bar files
// and a date after the market's last trade date.
#pragma once

#include <cstdint>

#include "data/dataengine/bar_request_records.h"
#include "platform/types.h"
#include "shared/export.h"
#include "shared/market_records.h"

// Queues the request for the ticks of today after the last one stored. 1 queued; 0 for a null
// instrument, a market or code without bar files, or when the link refused.
VEXO_EXPORT int vexoReqTodayMarketData(tagStockBaseIndex* instrument, unsigned long command,
                                       HWND window);
// Queues the request for today's minute bars from slot 0. 1 queued; 0 as above.
VEXO_EXPORT int vexoReqTodayMinuteData(tagStockBaseIndex* instrument, unsigned long command,
                                       HWND window);
// Queues the request for the daily bars after the last one stored (begin 0 for an empty file)
// up to the last trade date. 0 also when the file already reaches the last trade date.
VEXO_EXPORT int vexoReqHistoryData(tagStockBaseIndex* instrument, unsigned long command,
                                   HWND window);

// Writes the joined ticks [data, data + length) of an answer whose first part had sequence
// `firstSequence`. Past day: only an answer from sequence 0 or 1, written from record 0. Today:
// an answer starting at most one past the last stored tick (an empty file: at 0 or 1), written
// from record first - 1 and decoded against the stored tick before it. 1 done (also for a null
// header and an instrument the cache does not know); 0 refused.
VEXO_EXPORT int vexoRecvMarketData(tagAnsMarketData* header, char* data, long length,
                                   long firstSequence);

// Writes a minute answer: `answer` points at the whole body of `answerLength` bytes (header and
// packed bars). Bars go to their slots from the first slot on; the open last bar goes to the
// cache but not to the file. Today's answer must start at most one slot past the file's last
// bar. 1 done (also for a null answer, an unknown instrument, no bars); 0 refused.
VEXO_EXPORT int vexoRecvMinuteData(tagAnsMinuteData* answer, long answerLength);

// Merges a joined daily answer ([data, data + length), `count` bars from `beginDate`) into the
// daily file: bars before beginDate are kept, the answer's bars follow; the file is replaced
// through a temporary file, so a failure keeps the old one. 1 done (also for nothing to do and
// an unknown instrument); 0 refused.
VEXO_EXPORT int vexoRecvHistoryData(tagAnsHistorydata* header, char* data, long length, long count,
                                    long beginDate);
