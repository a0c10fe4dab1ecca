// The grid core's sort and choose filters, and the shared comparators.
//
// The sort is a stable merge sort of the display entries: it never relies on the comparator being
// a consistent order (a tolerance comparator, NaN keys or a caller's comparator may answer
// anything), it reads only the keys of the rows being sorted, and equal keys keep their order so
// the re-sort after each refresh leaves equal rows where they were.
#include <unicode/ucol.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "ui/windowbase/modules/list_grid.h"

namespace {

// The zh collator at secondary strength: case is ignored, accents and characters are not. Made
// once and kept for the life of the process.
UCollator* zh_collator() {
  static UCollator* const collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("zh", &status);
    if (U_FAILURE(status)) return static_cast<UCollator*>(nullptr);
    ucol_setStrength(c, UCOL_SECONDARY);
    return c;
  }();
  return collator;
}

struct SortEntry {
  const void* key;
  int32_t row;
};

// Stable merge sort of entries: b goes before a only when the comparator puts it strictly first.
void merge_sort(std::vector<SortEntry>& entries, vexoListSortProc comparator, bool ascending) {
  const size_t n = entries.size();
  std::vector<SortEntry> buffer(n);
  auto before = [&](const SortEntry& b, const SortEntry& a) {
    const int c = comparator(b.key, a.key);
    return ascending ? c < 0 : c > 0;
  };
  // Runs of 8 by insertion, then merges of doubling width.
  constexpr size_t kRun = 8;
  for (size_t lo = 0; lo < n; lo += kRun) {
    const size_t hi = std::min(lo + kRun, n);
    for (size_t i = lo + 1; i < hi; ++i) {
      const SortEntry taken = entries[i];
      size_t j = i;
      while (j > lo && before(taken, entries[j - 1])) {
        entries[j] = entries[j - 1];
        --j;
      }
      entries[j] = taken;
    }
  }
  for (size_t width = kRun; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n);
      const size_t hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = before(entries[j], entries[i]) ? entries[j++] : entries[i++];
      while (i < mid) buffer[k++] = entries[i++];
      while (j < hi) buffer[k++] = entries[j++];
    }
    entries.swap(buffer);
  }
}

bool numeric(vexoListSortProc proc) {
  return proc == vexoListWnd_SortByDouble || proc == vexoListWnd_SortByLong || proc == vexoListWnd_SortByInt64;
}

}  // namespace

int vexoListWnd_SortByString(const void* a, const void* b) {
  const auto* x = static_cast<const char16_t*>(a);
  const auto* y = static_cast<const char16_t*>(b);
  if (UCollator* c = zh_collator()) {
    switch (ucol_strcoll(c, x, -1, y, -1)) {
      case UCOL_LESS: return -1;
      case UCOL_GREATER: return 1;
      default: return 0;
    }
  }
  return ::_wcsicmp(x, y);
}

int vexoListWnd_SortByDouble(const void* a, const void* b) {
  double x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  if (std::fabs(x - y) < 0.000001) return 0;
  return x > y ? 1 : -1;
}

int vexoListWnd_SortByLong(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y ? 0 : (x > y ? 1 : -1);
}

int vexoListWnd_SortByInt64(const void* a, const void* b) {
  int64_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y ? 0 : (x > y ? 1 : -1);
}

int vexoListWnd_ChooseSimple(const void* cell) {
  if (!cell) return 0;
  const char16_t* text = list_cell_text(static_cast<const tagListCell*>(cell));
  return ::wcsstr(text, u"01") || ::wcsstr(text, u"03") ? 1 : 0;
}

void vexoListGrid::OnSort(int column, int level, vexoListSortProc comparator, BOOL ascending) {
  if (!comparator || !column_ok(column) || level < 0 || level >= std::max(_numLevel, 1) || !drawColumn ||
      !drawColumn[column]) {
    return;
  }
  _sortColumn = column;
  _sortLevel = level;
  _sortAscending = ascending ? 1 : 0;
  if (_numRow - _rowFixedBottom < 2) return;
  // Everything the sort needs is allocated before the order changes: when memory runs out the
  // rows stay as they were.
  try {
    sort_range(_numRow, column, comparator, ascending != 0);
  } catch (const std::bad_alloc&) {
    OutputDebugStringW(u"vexoListGrid: out of memory, rows left unsorted");
  }
}

void vexoListGrid::OnSort() {
  const tagListColumn* rec = Column(_sortLevel, _sortColumn);
  if (!rec || !rec->sortable || !rec->sortProc) return;
  OnSort(_sortColumn, _sortLevel, rec->sortProc, rec->sortState);
}

void vexoListGrid::sort_range(int n, int column, vexoListSortProc comparator, bool ascending) {
  const int32_t selector = numeric(comparator) ? kListKeyNumeric : kListKeyText;
  for (int r = 0; r < n; ++r) CellOf(r, column)->sortKey = selector;
  const int focus = focus_row_number();
  // The sorted entries: every row that is not a fixed row. Children travel with their parent and
  // are sorted among themselves; the fixed rows follow them in the order they had.
  std::vector<int32_t> fixed;
  std::vector<SortEntry> tops;
  std::vector<std::vector<SortEntry>> children(static_cast<size_t>(n));
  auto entry = [&](int row) {
    const tagListCell* cell = CellOf(row, column);
    return SortEntry{reinterpret_cast<const uint8_t*>(cell) + cell->sortKey, row};
  };
  for (int p = 0; p < n; ++p) {
    const int row = _rowIndex[p];
    const tagListDIndex* head = RowHead(row);
    if (head->indexType == __index_type_fixed__) {
      fixed.push_back(row);
      continue;
    }
    const tagListDIndex* parent = head->indexType == __index_type_child__ ? RowHead(head->parent) : nullptr;
    if (parent && parent->indexType == __index_type_parent__) children[static_cast<size_t>(head->parent)].push_back(entry(row));
    else tops.push_back(entry(row));
  }
  merge_sort(tops, comparator, ascending);
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(n));
  for (const SortEntry& top : tops) {
    order.push_back(top.row);
    std::vector<SortEntry>& kids = children[static_cast<size_t>(top.row)];
    merge_sort(kids, comparator, ascending);
    for (const SortEntry& kid : kids) order.push_back(kid.row);
  }
  order.insert(order.end(), fixed.begin(), fixed.end());
  std::copy(order.begin(), order.end(), _rowIndex);
  // Row numbers follow the new order: the focus row's position is its new number.
  _rowFocus = focus < 0 ? -1 : position_of(focus);
  rewrite_rows_in_display_order();
}

void vexoListGrid::rewrite_rows_in_display_order() {
  const int64_t stride = RowStride();
  std::vector<int32_t> new_number(static_cast<size_t>(_numRow));
  for (int p = 0; p < _numRow; ++p) new_number[static_cast<size_t>(_rowIndex[p])] = p;
  // Row p takes the old row _rowIndex[p]: the permutation is applied cycle by cycle, each row
  // moved once, with one row of room.
  std::vector<uint8_t> held(static_cast<size_t>(stride));
  std::vector<bool> placed(static_cast<size_t>(_numRow));
  auto row = [&](int r) { return _rowBuffer + r * stride; };
  for (int start = 0; start < _numRow; ++start) {
    if (placed[static_cast<size_t>(start)] || _rowIndex[start] == start) continue;
    std::memcpy(held.data(), row(start), static_cast<size_t>(stride));
    int at = start;
    while (_rowIndex[at] != start) {
      std::memcpy(row(at), row(_rowIndex[at]), static_cast<size_t>(stride));
      placed[static_cast<size_t>(at)] = true;
      at = _rowIndex[at];
    }
    std::memcpy(row(at), held.data(), static_cast<size_t>(stride));
    placed[static_cast<size_t>(at)] = true;
  }
  for (int p = 0; p < _numRow; ++p) {
    tagListDIndex* head = RowHead(p);
    if (head->indexType == __index_type_child__ && row_ok(head->parent)) {
      head->parent = new_number[static_cast<size_t>(head->parent)];
    } else if (head->indexType == __index_type_parent__) {
      head->parent = p;
    }
    _rowIndex[p] = p;
  }
}

void vexoListGrid::ResetDrawdata() {
  // The identity, with each parent's children directly after it.
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(_numRow));
  for (int r = 0; r < _numRow; ++r) {
    const tagListDIndex* head = RowHead(r);
    if (head->indexType == __index_type_child__) continue;
    order.push_back(r);
    if (head->indexType != __index_type_parent__) continue;
    for (int c = 0; c < _numRow; ++c) {
      const tagListDIndex* child = RowHead(c);
      if (child->indexType == __index_type_child__ && child->parent == r) order.push_back(c);
    }
  }
  // A child whose parent is gone stays where it was.
  for (int r = 0; r < _numRow && order.size() < static_cast<size_t>(_numRow); ++r) {
    if (std::find(order.begin(), order.end(), r) == order.end()) order.push_back(r);
  }
  const int focus = focus_row_number();
  std::copy(order.begin(), order.end(), _rowIndex);
  set_focus_row_number(focus);
  OnSort();
}

void vexoListGrid::OnChoose(int, int) {
  const int bottom = std::max(_numLevel - 1, 0);
  for (int r = 0; r < _numRow; ++r) {
    uint8_t included = 1;
    for (int c = 0; c < _numColumn && included; ++c) {
      const tagListColumn& rec = columns[bottom][c];
      for (int i = 0; i < rec.chooseCount && i < kListMaxChoose && included; ++i) {
        if ((rec.chooseMask >> i & 1u) && rec.choose[i].proc && rec.choose[i].proc(CellOf(r, c)) == 0) included = 0;
      }
    }
    RowHead(r)->included = included;
  }
  ReCountShowRow();
}

void vexoListGrid::OnDoChoose(int column, int level, vexoListChooseProc predicate) {
  if (!predicate || !Column(level, column)) return;
  for (int p = 0; p < _numRow; ++p) {
    const int row = _rowIndex[p];
    tagListDIndex* head = RowHead(row);
    if (head->included && predicate(CellOf(row, column)) == 0) head->included = 0;
  }
  ReCountShowRow();
}
