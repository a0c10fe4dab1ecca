// The grid core's item operations: texts and their numeric keys, colours, fonts, icons, row data,
// column sums and averages.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <string>

#include "base/mathbase/format.h"
#include "platform/text/text.h"
#include "ui/windowbase/modules/list_grid.h"

namespace {

// Stores cell texts together with an eight-byte numeric key, and adds those keys up for column
// sums and averages. The level-0 comparator of a column decides the key's type: store_key writes
// the key in that type and sum_column reads it back by the same rule, so a key only makes sense
// under the comparator it was written for. Setters that get only a text derive the key with
// parse_key, while the overloads with a value pass it through store_given_key. Setters address a
// cell by display position; the sums walk row numbers, since order does not matter to them.
enum class KeyKind { kNone, kDouble, kLong, kInt64 };

// Recognises the three numeric comparators by address. With a null or custom comparator the column
// counts as non-numeric: parse_key leaves its keys alone and sum_column refuses it.
KeyKind key_kind(vexoListSortProc proc) {
  if (proc == vexoListWnd_SortByDouble) return KeyKind::kDouble;
  if (proc == vexoListWnd_SortByLong) return KeyKind::kLong;
  if (proc == vexoListWnd_SortByInt64) return KeyKind::kInt64;
  return KeyKind::kNone;
}

// Converting NaN or an out-of-range double to an integer is undefined, so those cases are settled
// before the cast. The upper literal rounds to 2^63 as a double, the first value that no longer
// fits, hence >= and not >.
int64_t saturate_double(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

int32_t saturate32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Only nonzero factors can overflow, so their signs alone tell which limit applies.
int64_t saturating_mul(int64_t a, int64_t b) {
  int64_t r;
  if (!__builtin_mul_overflow(a, b, &r)) return r;
  return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// A sum overflows only when both operands have the same sign, so the sign of b picks the limit.
int64_t saturating_add(int64_t a, int64_t b) {
  int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// The leading number of an ASCII text (blanks skipped, one sign): an integer, saturated on
// overflow, or a double. 0 when there is none.
int64_t leading_integer(const std::string& s) {
  size_t i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    const int digit = s[i] - '0';
    // Digits of a negative number are subtracted rather than negating at the end, which lets the
    // smallest int64 be reached exactly. Once saturated, the value stays at its limit however many
    // digits follow.
    v = saturating_add(saturating_mul(v, 10), negative ? -digit : digit);
  }
  return v;
}

double leading_double(const std::string& s) {
  size_t i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  // from_chars accepts a leading minus but no plus, so the plus is stepped over here.
  if (s[i] == '+') ++i;
  double v = 0;
  const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    const bool negative = i < s.size() && s[i] == '-';
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  return r.ec == std::errc() ? v : 0;
}

// Writes all eight bytes each time: a 32-bit key fills the first four and the rest become zero, so
// nothing of an older, wider key remains. The copy goes through memcpy because the row buffer
// starts at an odd address and a typed store could be misaligned.
void store_key(tagListCell* cell, KeyKind kind, double d, int64_t i) {
  uint8_t key[8] = {};
  switch (kind) {
    case KeyKind::kDouble:
      std::memcpy(key, &d, 8);
      break;
    case KeyKind::kLong: {
      const int32_t v = saturate32(i);
      std::memcpy(key, &v, 4);
      break;
    }
    default:
      std::memcpy(key, &i, 8);
  }
  std::memcpy(cell->numericKey, key, 8);
}

// A double result: "%0.4f" up to 10,000 in magnitude, the abbreviated integer part above.
void write_double(WCHAR* result, size_t size, double value) {
  if (std::fabs(value) > 10000.00001) {
    WCHAR text[64];
    vexoFormatString2(text, 64, saturate_double(value));
    // The count given to lstrcpynW includes the terminator, so a size of 8 yields at most 7
    // characters.
    lstrcpynW(result, text, static_cast<int>(std::min<size_t>(size, 64)));
  } else {
    vexo::swprintf(result, size, u"%0.4f", value);
  }
}

}  // namespace

void vexoListGrid::store_text_buffer(char16_t* dst, int column, const WCHAR* text) {
  const int capacity = capacity_chars(column);
  // One unit of the capacity is kept for the terminator: a capacity of 8 stores at most 7 units. A
  // null text stores an empty string.
  size_t n = text ? std::min<size_t>(vexo::wlen(text), static_cast<size_t>(std::max(capacity - 1, 0))) : 0;
  // A surrogate pair is never split by the cut.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF && text[n] != 0) --n;
  if (n > 0) std::memcpy(dst, text, n * sizeof(char16_t));
  dst[n] = 0;
}

void vexoListGrid::store_text(tagListCell* cell, int column, const WCHAR* text) {
  char16_t* dst = list_cell_text(cell);
  store_text_buffer(dst, column, text);
  // Measured on the stored copy, so the length matches the text after any cut.
  cell->textLength = static_cast<int32_t>(vexo::wlen(dst));
}

// Derives the key from the stored, possibly cut text: commas are dropped, a final unit character
// sets a multiplier, and the leading number is scaled by it. In a double column "1,234.5万" becomes
// 1234.5 times 10000, which is 12345000; in an integer column "12万" gives 120000. A text without a
// leading number gives 0.
void vexoListGrid::parse_key(tagListCell* cell, int column) {
  if (_numLevel < 1) return;
  const KeyKind kind = key_kind(columns[0][column].sortProc);
  if (kind == KeyKind::kNone) return;
  const char16_t* text = list_cell_text(cell);
  std::u16string digits;
  for (const char16_t* p = text; *p && digits.size() < 63; ++p) {
    if (*p != u',') digits.push_back(*p);
  }
  int64_t multiplier = 1;
  if (digits.size() >= 2 && digits.back() == u'万') multiplier = 10000;
  if (digits.size() >= 2 && digits.back() == u'亿') multiplier = 100000000;
  // The number is ASCII; anything else ends it.
  std::string ascii;
  for (char16_t c : digits) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '\x01');
  if (kind == KeyKind::kDouble) {
    store_key(cell, kind, leading_double(ascii) * static_cast<double>(multiplier), 0);
  } else {
    store_key(cell, kind, 0, saturating_mul(leading_integer(ascii), multiplier));
  }
}

void vexoListGrid::SetItemText(int row, int column, const WCHAR* text) {
  tagListCell* cell = item_cell(row, column);
  if (!cell) return;
  store_text(cell, column, text);
  parse_key(cell, column);
}

void vexoListGrid::SetItemText(int row, int column, COLORREF textColor, const WCHAR* text) {
  tagListCell* cell = item_cell(row, column);
  if (!cell) return;
  // Zero means "keep the current colour", so black, whose COLORREF is 0, cannot be set through
  // this call.
  if (textColor) cell->textColor = textColor;
  store_text(cell, column, text);
  parse_key(cell, column);
}

// A given key takes the column's type: a value a 32-bit or integer column cannot hold is
// saturated; a column without numeric comparator keeps it as it was given.
void vexoListGrid::SetItemText(int row, int column, COLORREF textColor, const WCHAR* text, int64_t value) {
  store_given_key(row, column, textColor, text, static_cast<double>(value), value, false);
}

void vexoListGrid::SetItemText(int row, int column, COLORREF textColor, const WCHAR* text, double value) {
  // Both forms of the value travel along and store_key takes the one the column needs: 2.7 stays
  // 2.7 in a double column and becomes 2 in an integer one.
  store_given_key(row, column, textColor, text, value, saturate_double(value), true);
}

void vexoListGrid::store_given_key(int row, int column, COLORREF textColor, const WCHAR* text, double d,
                                   int64_t i, bool given_double) {
  tagListCell* cell = item_cell(row, column);
  if (!cell) return;
  if (textColor) cell->textColor = textColor;
  store_text(cell, column, text);
  // Without header levels there is no comparator to consult, so the text is stored and the key
  // stays as it was.
  if (_numLevel < 1) return;
  KeyKind kind = key_kind(columns[0][column].sortProc);
  if (kind == KeyKind::kNone) kind = given_double ? KeyKind::kDouble : KeyKind::kInt64;
  store_key(cell, kind, d, i);
}

void vexoListGrid::SetItemText(int row, int column, COLORREF textColor, COLORREF backColor, const WCHAR* text) {
  tagListCell* cell = item_cell(row, column);
  if (!cell) return;
  if (textColor) cell->textColor = textColor;
  if (backColor || !windowless()) cell->backColor = backColor;
  store_text(cell, column, text);
  parse_key(cell, column);
}

void vexoListGrid::SetItemFormat(int row, int column, COLORREF textColor, COLORREF backColor, const WCHAR* format,
                                 ...) {
  tagListCell* cell = item_cell(row, column);
  if (!cell || !format) return;
  // Holds one character more than the cell can, so store_text still sees what follows its cut and
  // can keep a surrogate pair whole. Formatting into a separate buffer also lets an argument point
  // at this cell's current text.
  std::u16string text(static_cast<size_t>(capacity_chars(column)) + 1, u'\0');
  va_list args;
  va_start(args, format);
  vexo::vswprintf(text.data(), text.size(), format, args);
  va_end(args);
  if (textColor) cell->textColor = textColor;
  if (backColor) cell->backColor = backColor;
  store_text(cell, column, text.c_str());
  parse_key(cell, column);
}

const WCHAR* vexoListGrid::GetItemText(int row, int column) const {
  const tagListCell* cell = item_cell(row, column);
  return cell ? list_cell_text(cell) : nullptr;
}

void vexoListGrid::SetItemExportText(int row, int column, const WCHAR* text) {
  tagListCell* cell = item_cell(row, column);
  // The export text lies directly behind the display text, each with the column's full capacity:
  // at capacity 20 it starts at unit 20. Neither textLength nor the key follows it.
  if (cell) store_text_buffer(list_cell_text(cell) + capacity_chars(column), column, text);
}

const WCHAR* vexoListGrid::GetItemExportText(int row, int column) const {
  const tagListCell* cell = item_cell(row, column);
  if (!cell) return nullptr;
  const char16_t* exported = list_cell_text(cell) + capacity_chars(column);
  return *exported ? exported : list_cell_text(cell);
}

void vexoListGrid::SetItemColor(int row, int column, COLORREF textColor, COLORREF backColor) {
  tagListCell* cell = item_cell(row, column);
  if (!cell) return;
  if (textColor) cell->textColor = textColor;
  if (backColor) cell->backColor = backColor;
}

// Stores zero as well, which SetItemColor treats as "leave unchanged"; use this to clear a
// background.
void vexoListGrid::ResetItemBackColor(int row, int column, COLORREF backColor) {
  if (tagListCell* cell = item_cell(row, column)) cell->backColor = backColor;
}

// The cell keeps just the handle value, so the font has to outlive its use by the cell.
void vexoListGrid::SetItemFont(int row, int column, HFONT& font) {
  if (tagListCell* cell = item_cell(row, column)) cell->font = list_handle_value(font);
}

void vexoListGrid::SetItemHWnd(int row, int column, HWND hwnd) {
  if (tagListCell* cell = item_cell(row, column)) cell->hwnd = list_handle_value(hwnd);
}

void vexoListGrid::SetItemIcon(int row, int column, HICON icon, int icon_width) {
  tagListCell* cell = item_cell(row, column);
  if (!cell) return;
  cell->icon = list_handle_value(icon);
  cell->iconWidth = icon_width;
}

void vexoListGrid::SetItemData(int row, int64_t value) {
  if (tagListDIndex* head = RowAt(row)) head->itemData = value;
}

int64_t vexoListGrid::GetItemData(int row) const {
  const tagListDIndex* head = RowAt(row);
  return head ? head->itemData : 0;
}

// --- Sums and averages ---------------------------------------------------------------------------

bool vexoListGrid::sum_column(int column, double* sum, int64_t* isum, int* count, bool* integer) const {
  if (!column_ok(column) || !columns[0]) return false;
  const KeyKind kind = key_kind(columns[0][column].sortProc);
  if (kind == KeyKind::kNone) return false;
  *integer = kind != KeyKind::kDouble;
  *sum = 0;
  *isum = 0;
  *count = 0;
  for (int r = 0; r < _numRow; ++r) {
    const tagListDIndex* head = RowHead(r);
    // Leaving out the fixed rows keeps a total displayed in one of them from being added to
    // itself.
    if (head->hidden != 0 || !head->included || head->indexType == __index_type_fixed__) continue;
    const tagListCell* cell = CellOf(r, column);
    if (kind == KeyKind::kDouble) {
      double d;
      std::memcpy(&d, cell->numericKey, 8);
      *sum += d;
    } else if (kind == KeyKind::kLong) {
      int32_t v;
      std::memcpy(&v, cell->numericKey, 4);
      *isum = saturating_add(*isum, v);
    } else {
      int64_t v;
      std::memcpy(&v, cell->numericKey, 8);
      *isum = saturating_add(*isum, v);
    }
    ++*count;
  }
  // The average divides this double, so integer totals are copied into it; above 2^53 the copy may
  // be rounded.
  if (*integer) *sum = static_cast<double>(*isum);
  return true;
}

void vexoListGrid::GetSumColumn(int column, WCHAR* result, size_t size) const {
  double sum;
  int64_t isum;
  int count;
  bool integer;
  if (!result || size == 0 || !sum_column(column, &sum, &isum, &count, &integer)) return;
  // Integer totals are formatted from the int64, which avoids the rounding of the double copy.
  if (integer) {
    WCHAR text[64];
    vexoFormatString2(text, 64, isum);
    lstrcpynW(result, text, static_cast<int>(std::min<size_t>(size, 64)));
  } else {
    write_double(result, size, sum);
  }
}

void vexoListGrid::GetAverageColume(int column, WCHAR* result, size_t size) const {
  if (!result || size == 0) return;
  // Emptied first, so a non-numeric column or one with no counted rows does not leave an old
  // average in the buffer.
  result[0] = 0;
  double sum;
  int64_t isum;
  int count;
  bool integer;
  if (!sum_column(column, &sum, &isum, &count, &integer) || count == 0) return;
  // Integer columns take this path too, because their average can have a fraction: keys 1 and 2
  // give "1.5000".
  write_double(result, size, sum / count);
}
