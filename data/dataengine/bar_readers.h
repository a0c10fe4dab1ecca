// The exported readers of the bar files (quote_cache_file.h): one day's ticks or minute bars in a
// time window, one daily bar or a range of daily bars, and the conversion of minute bars to a
// longer period.
//
// Every reader copies into the caller's block `records` of `capacity` records and sets `count`
// first to 0. Results: 0 with the records copied (also 0 with count 0 for an empty file); -1 for a
// null instrument or block, a market without bar files, a date after the market's last trade date
// (_dataQuote->GetLastTradeDate), a missing or unreadable file, a window that matches nothing, or
// a result larger than `capacity` (logged; nothing is copied). A file longer than its kind's limit
// (ticks or minutes per day, 36,500 daily bars) is read only up to that limit.
//
// A daily file whose dates are not days of the calendar in ascending order gives -1 (logged). A
// day's tick file ends, for the window, before its first record that cannot be a tick of a day
// (a day kind other than 1 to 3 or a time outside the day), logged.
//
// A date equal to the last trade date reads today's file under cache\, an earlier date the
// past file under data\. Each reader holds the file's bar-file lock while the file is open; any
// thread may call them.
#pragma once

#include <cstdint>

#include "shared/export.h"
#include "shared/market_records.h"

// Ticks of `date` whose (day kind, time) lies in the window. A day kind of 0 takes the market's
// first (begin) or last (end) session day kind; a begin time of 0 the market's first trading
// time; a begin time inside the closed hours is raised to the first trading time; an end time of
// 0 the market's last trading time. Times are HHMMSS.
VEXO_EXPORT int vexoGetTickData(tagStockBaseIndex* instrument, int date, int beginDayKind,
                                int endDayKind, int beginTime, int endTime,
                                tagMARKETDATABase*& records, int capacity, int& count);

// Minute bars of `date` from the slot of the begin time to the slot of the end time (both moved
// to the last second of their minute; defaults as for ticks; day kinds are not used).
VEXO_EXPORT int vexoGetMinuteData(tagStockBaseIndex* instrument, int date, int beginDayKind,
                                  int endDayKind, int beginTime, int endTime,
                                  tagMinuteDataBase*& records, int capacity, int& count);

// The daily bar of `date` (count 1); -1 when the file has none.
VEXO_EXPORT int vexoGetDailyData(tagStockBaseIndex* instrument, int date, tagHistoryData*& record,
                                 int capacity, int& count);

// The daily bars from the first dated on or after beginDate (0: the first bar) up to the last
// dated on or before endDate (0: the file's end). -1 when no bar is dated on or after beginDate.
VEXO_EXPORT int vexoGetDailyData(tagStockBaseIndex* instrument, int beginDate, int endDate,
                                 tagHistoryData*& records, int capacity, int& count);

// Converts `count` one-minute bars of `market` to bars of `frequency` minutes into `out` (room for
// `capacity` bars); frequency 1 copies them (at most capacity). outCount = bars written. 1.
VEXO_EXPORT int vexoMergeMinuteData(int market, int frequency, tagMinuteDataBase* bars, long count,
                                    tagMinuteDataBase*& out, long capacity, long& outCount);
