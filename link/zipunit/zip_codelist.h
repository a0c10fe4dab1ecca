// Packed code lists: the answer body of cmd_codelist turned into tagStockBaseIndex records, and
// the server's side of the same format.
//
// A packed list is a run of records without a count (the count comes with the answer). A
// running key and a running code number carry from record to record, both 0 at the start:
//
//   flag byte        | name length n (7 bits) | new key |
//   code             ZipSymbol
//   key >> 8         ZipNumber, only with the new-key bit (the market byte is never sent)
//   name             n bytes of GBK text (at most 20)
//   reference price  ZipNumber (131)      list position  ZipNumber (170)
//   by the list's market:
//     2 to 6          six ZipNumbers (146, 150, 154, 158, 162, 166), the second code (23) as a
//                     ZipSymbol when key bits 57-58 are set, the third code (136) as a ZipSymbol
//     0 and 1         ZipNumbers for 154 and 158 (162 and 166 become 1)
//     7, 8, 9, 14, 15 a ZipNumber for 162, 15 raw bytes (23), 10 raw bytes (136)
#pragma once

#include "link/zipunit/zip_result.h"
#include "shared/export.h"
#include "shared/market_records.h"

extern "C" {

// Most bytes one packed code-list record takes.
#define ZIP_CODELIST_RECORD_MAX 160

// Require: `records` holds `count` records of `stride` bytes (stride >= 172), zeroed or
// holding what the caller wants kept in the fields the market does not send.
// Decodes `count` packed records from [data, end) into records[i] (at byte i * stride), sets
// the market byte of every key to `market` and fills the wide code and name from the GBK ones.
// Returns the bytes consumed, or a ZIP_E_* code: ZIP_E_MARKET for a market outside the 30
// slots, ZIP_E_SHORT when the data ends before `count` records, ZIP_E_FORMAT for a bad record
// (a name longer than 20 bytes, a code longer than its field, a list position beyond 16 bits).
// On error the records before the bad one are decoded and the bad one is left as it was.
VEXO_EXPORT int unzip_codelist(int market, void* records, int stride, int count,
                               const char* data, const char* end);

// Writes the packed list of `count` records (at byte i * stride) to `out`, which must have room
// for count * ZIP_CODELIST_RECORD_MAX bytes, and returns its length. The market of the first
// record's key picks the market section of every record. Codes longer than their fields allow
// (14, 14 and 9 bytes) and names longer than 20 bytes are cut.
VEXO_EXPORT int zip_codelist(const void* records, int stride, int count, unsigned char* out);

}  // extern "C"
