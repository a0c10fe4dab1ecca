// Times of day and the trading sessions of the markets.
//
// Time forms used across the system (all int32):
//   HHMMSS   hour * 10000 + minute * 100 + second
//   HHMMSSt  HHMMSS * 10 + tenths of a second
//   seconds or tenths of a second since midnight.
// A minute slot is the index of a one-minute bar in its market's trading day, counted from 0.
// Every session contributes its first and its last minute, so a session of n minutes has n + 1
// slots. The sessions are fixed per market group:
//
//   group      sessions                                              slots              last
//   0, 1       opening (up to 09:29), 09:30-11:30, 13:00-15:00        0; 1-121; 122-242   242
//   0, 1 (A)   09:15-09:24, 09:25, 09:30-11:30, 13:00-15:00           0-9; 10; 11-131;    252
//                                                                     132-252
//   2          09:15-11:30, 13:00-15:15                               0-135; 136-271      271
//   3, 4, 5    09:00-10:15, 10:30-11:30, 13:30-15:00                  0-75; 76-136;       227
//                                                                     137-227
//   6          21:00-02:30, 09:00-10:15, 10:30-11:30, 13:30-15:00     0-330; 331-406;     558
//                                                                     407-467; 468-558
//   7          21:00-02:30, 09:00-11:30, 13:30-15:30                  0-330; 331-481;     602
//                                                                     482-602
//   8          06:00 to 04:00 of the next calendar day                0-1079; 1080-1320   1320
// (A) = with the opening call auction. Market codes 9 and above have no sessions here.
//
// All functions are pure and may be called from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/export.h"

extern "C" {

// HHMMSS -> seconds since midnight (hour * 3600 + minute * 60 + second). No range checks:
// 240000 gives 86400.
VEXO_EXPORT int himmss_to_timestamp(int hhmmss);

// Seconds since midnight -> HHMMSS. No range checks: 86400 gives 240000.
VEXO_EXPORT int timestamp_to_himmss(int seconds);

// HHMMSSt -> tenths of a second since midnight.
VEXO_EXPORT int himmssms_to_timestamp(int hhmmsst);

// Tenths of a second since midnight -> HHMMSSt.
VEXO_EXPORT int timestamp_to_himmssms(int tenths);

// The minute slot of a time (tenths of a second since midnight) in the trading day of `market`
// (codes 0 to 8), or -1.
//   withCallAuction  markets 0 and 1: the ten auction minutes 09:15-09:24 and the match minute
//                    09:25 have slots of their own.
//   secondsThreshold when not 0, a time whose second is at or above it counts for the next slot
//                    (only inside a continuous session; fixed slots such as the close minute
//                    are never moved). 0 turns the rule off.
//   reserved         ignored (callers pass the upper bound of the cache's minute window).
//   mode             for times outside the sessions:
//                    1: a break gives the first slot after it, a time after the close -1;
//                    2: a time before the day's first session gives -1;
//                    0 (and mode 2 elsewhere): a break gives the last slot before it, a time
//                    before the open 0, a time after the close the day's last slot.
// Groups 6 and 7 give 331 (mode 1: 332) between 02:31 and 08:59. Market codes of 9 and more,
// and times outside [00:00, 24:00), give -1.
VEXO_EXPORT int get_minute_index_from_timestamp(bool withCallAuction, unsigned market, int tenths,
                                                int secondsThreshold, unsigned reserved,
                                                unsigned mode);

// The same for a time written HHMMSSt.
VEXO_EXPORT int get_minute_index_from_himmssms(bool withCallAuction, int market, int hhmmsst,
                                               int secondsThreshold, unsigned reserved,
                                               unsigned mode);

// The first trading second of the market's day: 0 and 1: 33900 (09:25); 2: 33300 (09:15);
// 3, 4, 5: 32400 (09:00); 6 and 7: 75600 (21:00 of the evening before); 8: 21600 (06:00);
// any other code 0.
VEXO_EXPORT int get_first_tradetime_from_market(int market);

// Whether the time (HHMMSSt) lies inside the trading hours of every market of the list. Bounds
// are exact to the tenth: 10:15:00.0 is inside the morning of market 3, 10:15:00.1 is not.
// SH and SZ open at 09:30 here (the call auction is outside), ZJ at 09:15; market 7 counts as
// closed from 10:15 to 10:30. Codes 8 and above add no restriction, except that 04:00-06:00
// and negative times are closed for every list, an empty one included.
VEXO_EXPORT bool check_valid_tradetime_from_vector(std::vector<uint32_t> markets, int hhmmsst);

// The same for a list of one market.
VEXO_EXPORT bool check_valid_tradetime_from_market(unsigned market, int hhmmsst);

}  // extern "C"
