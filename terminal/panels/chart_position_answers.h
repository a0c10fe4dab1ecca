// The quote detail panel's two answers read from their bytes, without a window: the day's latest
// snapshots of an instrument (0x20008) and the statistics of an index (0x2000c). Every read is
// bounded by the body length the caller gives (the link's vexoSocketAnswerLength).
//
// 0x20008: bytes 0-14 not read; u8 at 15 (0: the first record is a whole snapshot, else every
// record is a change); u8 at 16 (non-zero: 4 bytes follow every change record); int32 at 17 the
// byte length of the records; records from 21. The first record's leading word names the
// instrument: market in bits 14-18, list position in bits 19-31.
// 0x2000c: code at 1 (NUL-terminated within 15 bytes), int32 at 16 (0: no statistics), int64 bid
// and ask totals at 35 and 43, int32 rising, falling and unchanged counts at 51, 55 and 59.
//
// Threads: any; the walk reads the quote cache (_dataQuote), which locks itself.
#pragma once

#include <cstdint>
#include <functional>

#include "shared/market_records.h"

enum class SeriesFate {
  empty,             // no records (too short, or a stated length of 0 or less)
  other_instrument,  // the first record names another instrument than the shown one
  unknown,           // the named instrument is not in the code list: no records read
  walked,            // records were read (possibly none that decoded)
};

struct SeriesWalk {
  SeriesFate fate = SeriesFate::empty;
  bool decoded = false;         // at least one record decoded
  tagMARKETDATABase last = {};  // the snapshot after the last decoded record
};

// Walks the records of a series answer of `length` bytes for the instrument at (market,
// position): `add` gets the snapshot after each decoded record (the first change of an answer
// without a whole record has its new-trade flag and last-trade volume cleared). The walk ends at
// the stated length or the body's end, whichever comes first, and at a record a decoder refuses
// or that claims more bytes than remain; what was added stays.
SeriesWalk WalkSeriesAnswer(const char* data, int32_t length, int32_t market, int32_t position,
                            const std::function<void(const tagMARKETDATABase&)>& add);

struct IndexStatistics {
  int64_t bid = 0;
  int64_t ask = 0;
  int32_t rising = 0;
  int32_t falling = 0;
  int32_t flat = 0;
};

// Reads a statistics answer of `length` bytes for the index `code` (8-bit): false, `out`
// untouched, when it is shorter than 63 bytes, says there are none or names another code.
bool ReadIndexStatistics(const char* data, int32_t length, const char* code, IndexStatistics& out);
