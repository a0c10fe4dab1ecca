// The records of the grid lists (vexoListWnd and the window-less List): the column record of
// each header level, the named choose predicates of a column, and the row head and cell slot of
// the row buffer.
//
// Row buffer layout (one row; every row of a grid has the same size, the row size):
//
//   +-----------------+------------------------+------------------------+---
//   | tagListDIndex   | cell slot of column 0  | cell slot of column 1  | ...
//   | 37 bytes        | 58 + 4 x capacity(0)   | 58 + 4 x capacity(1)   |
//   +-----------------+------------------------+------------------------+---
//
// Cell slot: the 56-byte tagListCell head, the display text (2 x capacity bytes), the export text
// (2 x capacity bytes), 2 spare bytes. The row size is odd (37 plus even slots), so a grid keeps
// its rows one byte apart (stride = row size + 1) and starts them at odd addresses: every cell
// text then lies on a 2-byte boundary and GetItemText hands out a pointer callers can read as
// WCHARs. Nothing else in the buffer is aligned: the records are byte-packed, a key pointer
// handed to a comparator must be read with memcpy, and the titles and choose names of the
// (packed) column records are read and written through the helpers below.
//
// Handles inside the records (fonts, windows, icons) are kept as their 32-bit values, so the
// records have the same sizes on every platform; the accessors below turn them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/dc.h"
#include "platform/kernel/handles.h"
#include "platform/types.h"
#include "shared/export.h"

// A comparator of two sort keys (a numeric key or a wide text, by the column's comparator):
// negative, 0 or positive. It may answer anything: the sort never relies on a consistent order.
using vexoListSortProc = int (*)(const void* a, const void* b);
// A choose predicate of one cell (a tagListCell*): nonzero keeps the row.
using vexoListChooseProc = int (*)(const void* cell);

// Row kinds (tagListDIndex::indexType).
inline constexpr uint8_t __index_type_normal__ = 0;
inline constexpr uint8_t __index_type_parent__ = 1;
inline constexpr uint8_t __index_type_child__ = 2;
inline constexpr uint8_t __index_type_fixed__ = 3;   // a fixed bottom row
inline constexpr uint8_t __index_type_merged__ = 4;  // takes part in a data merge

inline constexpr int kListMaxLevels = 6;
inline constexpr int kListMaxChoose = 10;
inline constexpr int kListTitleChars = 32;   // title buffer, terminator included
inline constexpr int kListChooseChars = 64;  // choose name buffer, terminator included

#pragma pack(push, 1)

struct tagListChoose {
  char16_t name[kListChooseChars];  // terminated
  vexoListChooseProc proc;          // null: the entry keeps every row
};

struct tagListColumn {
  int32_t width;                   // current width in pixels (level 0 is the one laid out)
  char16_t title[kListTitleChars];  // header text, terminated
  int32_t titleLength;             // characters of the title drawn
  uint32_t format;                 // 0 left, 1 centred, 2 right
  COLORREF textColor;              // header text colour
  int32_t setWidth;                // width given by SetColumn
  int32_t capacityBytes;           // bytes of each of the cell's two text areas
  uint8_t sortable;                // bottom level only: a header click sorts or reports
  uint8_t hidden;                  // level 0: the column is not laid out
  int32_t left, right;             // edges from layout; right 0 = not shown on this level
  int32_t cellOffset;              // byte offset of the column's cell slot in a row
  int32_t mergeColumns;            // header-merge origin: further columns spanned
  int32_t mergeLevels;             // header-merge origin: further levels spanned
  int32_t coveredColumn;           // covered cell: columns back to the origin (0 = not covered)
  int32_t coveredLevel;            // covered cell: levels up to the origin
  vexoListSortProc sortProc;       // null = no sort
  uint8_t sortState;               // last header sort: 1 ascending, 0 descending
  int32_t userValue;               // caller's value, posted with WM_VEXO_LIST_HEADER_CLICK
  uint32_t font;                   // HFONT value of the column's cells; 0 = the list's cell font
  int32_t arrowMarkers;            // 1: "↑", "↓", "---" in a cell show as marker icons
  uint32_t chooseMask;             // bit i: choose entry i is active
  tagListChoose choose[kListMaxChoose];
  int32_t chooseCount;             // entries defined, 0 … 10
};

// Row head, 37 bytes.
struct tagListDIndex {
  int64_t itemData;    // 0: the caller's value
  int32_t height;      // 8: pixels; 0 = the list's data-row height
  uint8_t hidden;      // 12: 0 shown, 1 filtered out, 2 collapsed under its parent
  int32_t top;         // 13: edges where the row was last drawn
  int32_t bottom;      // 17
  uint8_t reserved;    // 21
  uint8_t included;    // 22: 0 = rejected by a choose predicate
  uint8_t indexType;   // 23: __index_type_*__
  uint8_t expanded;    // 24: parents: children shown
  int32_t parent;      // 25: children: row number of the parent
  int32_t firstChild;  // 29
  int32_t lastChild;   // 33
};

// Cell head, 56 bytes; the texts follow it inside the slot.
struct tagListCell {
  COLORREF textColor;     // 0
  COLORREF backColor;     // 4: 0 = none
  uint32_t font;          // 8: HFONT value; 0 = none
  uint32_t hwnd;          // 12: HWND value kept for the caller
  uint32_t icon;          // 16: HICON value; 0 = none
  int32_t iconWidth;      // 20
  int32_t mergeColumns;   // 24: data-merge origin: further columns covered
  int32_t mergeRows;      // 28: further rows covered
  int32_t coveredColumn;  // 32: covered cell: distance back to the origin
  int32_t coveredRow;     // 36
  uint8_t numericKey[8];  // 40: a double, an int32 (first four bytes) or an int64
  int32_t sortKey;        // 48: byte offset in the cell of the key the comparator gets
  int32_t textLength;     // 52: characters in the display text
  // 56: display text, then export text, capacity characters each.
};

#pragma pack(pop)

static_assert(sizeof(tagListDIndex) == 37);
static_assert(offsetof(tagListDIndex, hidden) == 12);
static_assert(offsetof(tagListDIndex, included) == 22);
static_assert(offsetof(tagListDIndex, parent) == 25);
static_assert(sizeof(tagListCell) == 56);
static_assert(offsetof(tagListCell, numericKey) == 40);
static_assert(offsetof(tagListCell, sortKey) == 48);
// The function pointers are 8 bytes here; everything else keeps its 32-bit width.
static_assert(sizeof(tagListChoose) == 136);
static_assert(sizeof(tagListColumn) == 1507);

inline constexpr int kListRowHead = static_cast<int>(sizeof(tagListDIndex));  // 37
inline constexpr int kListCellHead = static_cast<int>(sizeof(tagListCell));   // 56
inline constexpr int32_t kListKeyNumeric = offsetof(tagListCell, numericKey);
inline constexpr int32_t kListKeyText = kListCellHead;

// Bytes of a cell slot for a capacity in characters: the head, two text areas, 2 spare bytes.
constexpr int64_t list_slot_size(int64_t capacity_chars) { return 58 + 4 * capacity_chars; }

// The display text and export text of a cell (capacity characters each).
inline char16_t* list_cell_text(tagListCell* cell) {
  return reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(cell) + kListCellHead);
}
inline const char16_t* list_cell_text(const tagListCell* cell) {
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(cell) + kListCellHead);
}

// The handles of the records, from and to their 32-bit values.
template <typename H>
H list_handle(uint32_t value) {
  return static_cast<H>(vexo::handle_from_value(value));
}
inline uint32_t list_handle_value(const void* handle) { return vexo::handle_value(handle); }

// The title of a column record and the name of a choose entry as text, and stored into their
// field (cut to the field, always terminated). The fields may lie on odd addresses: they are
// copied byte-wise.
VEXO_EXPORT std::u16string list_title(const tagListColumn& column);
VEXO_EXPORT void list_set_title(tagListColumn& column, std::u16string_view text);
VEXO_EXPORT std::u16string list_choose_name(const tagListChoose& entry);
VEXO_EXPORT void list_set_choose_name(tagListChoose& entry, std::u16string_view text);
