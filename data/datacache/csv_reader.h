// A reader of the small CSV files the terminal and the data engine keep beside their data (code
// lists, settings exported by other programs): UTF-8 text in, rows of GBK fields out.
//
// Format read: rows end with CR, LF or CR LF; blank lines are skipped. Fields are separated by
// commas and an empty field between two commas is kept, so the columns never move. A field that
// starts with a double quote runs to the closing quote and may hold commas, line ends and
// doubled quotes ("" for one "), as Python's csv module and spreadsheet programs write them; a
// quote inside an unquoted field is an ordinary character. A UTF-8 byte-order mark at the start
// is skipped.
//
// Bounds: at most kCsvMaxBytes of the file are read (a longer file is read up to the last whole
// line within them); each row keeps its first kCsvFields fields, each field its first 49 bytes
// (never half a GBK character); at most the caller's number of rows are filled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

namespace vexo {
inline constexpr int32_t kCsvFields = 20;         // fields kept per row
inline constexpr int32_t kCsvFieldBytes = 50;     // bytes per field, the terminating NUL included
inline constexpr int32_t kCsvMaxBytes = 102400;   // bytes of a file read at most
}  // namespace vexo

#pragma pack(push, 1)
// One row of a read CSV file: 20 fields of 50 bytes, GBK text, NUL-terminated; fields the row
// does not have are empty. A caller's table is an array of these, row after row.
struct tagCSVCommonData {
  char field[vexo::kCsvFields][vexo::kCsvFieldBytes];
};
#pragma pack(pop)
static_assert(sizeof(tagCSVCommonData) == 1000);

// Reads `file` into `out`, which has room for `max_rows` rows (every row it fills is zeroed
// first). Returns the number of rows filled; 0 when the file cannot be opened, is empty, is not
// UTF-8, or out is null or max_rows is not positive.
VEXO_EXPORT int32_t vexoReadCSVFile(LPCWSTR file, tagCSVCommonData* out, int32_t max_rows);
