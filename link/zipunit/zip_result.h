// Results shared by every decoder of the record packing library (libvexozipunit).
//
// The packed records come from the trading server, so every decoder is given the end of its
// input and reads nothing at or past it. A decoder returns the number of bytes it consumed
// (always at least 1 for an item or record it decoded) or one of the negative codes below.
// A negative result means nothing was consumed: callers walking a body must stop there (or
// skip by a length they know from elsewhere), never loop on it.
#pragma once

// The input ends inside the record or item: nothing more can be decoded from it.
#define ZIP_E_SHORT (-1)
// The bytes do not form a valid record: a number longer than 10 bytes or beyond 64 bits, a
// text longer than its field, an item whose fields run past its own length.
#define ZIP_E_FORMAT (-2)
// The market of an item's leading word is outside the 30 market slots of the cache (0 to 29).
#define ZIP_E_MARKET (-3)
// The list position of an item's leading word is outside the per-market arrays (0 to 5999).
#define ZIP_E_POSITION (-4)
// The caller's arguments are unusable (null pointers, a record stride below the record size,
// a negative count).
#define ZIP_E_ARGUMENT (-5)

// Number of market slots that an item's market may address.
#define ZIP_MARKET_SLOTS 30
// Number of list positions per market that an item's position may address.
#define ZIP_POSITION_LIMIT 6000
