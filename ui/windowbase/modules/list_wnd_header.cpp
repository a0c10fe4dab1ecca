// The grid list window's header actions: the sort or report of a header click, the value filter
// of a column and the ten choose commands.
#include <unicode/stringoptions.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "platform/user/commctrl.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/list_filter.h"
#include "ui/windowbase/modules/list_header_arrow.h"
#include "ui/windowbase/modules/list_wnd.h"

namespace {

bool same_ignoring_case(const std::u16string& a, const std::u16string& b) {
  UErrorCode status = U_ZERO_ERROR;
  // Full case folding can change the length of a text, so sizes are not compared first: "ß" equals
  // "ss". An ICU error counts as different.
  const int order = u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                     static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
  return U_SUCCESS(status) && order == 0;
}

bool among(const std::vector<std::u16string>& values, const std::u16string& text) {
  for (const std::u16string& v : values) {
    if (same_ignoring_case(v, text)) return true;
  }
  return false;
}

}  // namespace

void vexoListWnd::OnHeaderClick(int column) {
  const int level = _numLevel - 1;
  tagListColumn* rec = Column(level, column);
  if (!rec || !rec->sortable) return;
  const vexoListSortProc comparator = rec->sortProc;
  // The direction flips on each click; a column whose state is 0 sorts ascending first.
  const uint8_t state = rec->sortState ? 0 : 1;
  if (comparator) {
    OnSort(column, level, comparator, state);
    // The no-argument OnSort reads this state as its direction, so a later re-sort repeats what
    // the click chose.
    rec->sortState = state;
  } else {
    rec->sortState = state;
    // Without a comparator no row moves here: the column's userValue stands in for the column
    // index and goes to the parent with the new direction.
    _sortColumn = rec->userValue;
    _sortAscending = state;
    if (HWND parent = ::GetParent(m_hWnd)) {
      ::PostMessageW(parent, WM_VEXO_LIST_HEADER_CLICK, static_cast<WPARAM>(static_cast<uint32_t>(_sortColumn)), state);
    }
  }
  vexo::windowbase::list_mark_sorted_title(*this, level, column, state);
  redraw();
}

void vexoListWnd::OnValueFilter(int column, POINT screen) {
  std::vector<std::u16string> values;
  // Hidden rows are read too, so a value filtered out earlier can be chosen again. Of texts that
  // differ only in case, the first one met is listed.
  for (int id = 0; id < _numRow; ++id) {
    const tagListCell* cell = CellOf(id, column);
    if (!cell) return;
    const std::u16string text(list_cell_text(cell));
    if (!among(values, text)) values.push_back(text);
  }
  InitCommonControls();
  CVexoListFilter dialog(nullptr, screen);
  dialog._values = values;
  if (dialog.DoModal() != IDOK || dialog._chosen.empty()) return;
  for (int id = 0; id < _numRow; ++id) {
    tagListDIndex* head = RowHead(id);
    // Parent, child and fixed rows keep their hidden flag. For normal rows the flag is written
    // both ways, so a new choice replaces the previous one instead of narrowing it.
    if (head->indexType != __index_type_normal__) continue;
    head->hidden = among(dialog._chosen, std::u16string(list_cell_text(CellOf(id, column)))) ? 0 : 1;
  }
  ReCountShowRow();
  _cbVertOffset = 0;
  _rowOffset = GetRowOffset(0);
  redraw();
}

BOOL vexoListWnd::OnCommand(WPARAM w, LPARAM l) {
  const UINT id = static_cast<UINT>(w & 0xFFFF);
  if (id < kListChooseCommand || id >= kListChooseCommand + kListMaxChoose) return CWnd::OnCommand(w, l);
  choose_command(static_cast<int>(id - kListChooseCommand));
  return TRUE;
}

void vexoListWnd::choose_command(int index) {
  const int level = _chooseLevel, column = _chooseColumn;
  _chooseLevel = _chooseColumn = -1;
  // The target is a public field: one that names no record is ignored.
  tagListColumn* rec = (level >= 0 && level < _numLevel) ? Column(level, column) : nullptr;
  if (!rec) return;
  const uint32_t bit = 1u << index;
  const uint32_t mask = rec->chooseMask ^ bit;
  // Stored before the filters run, because OnChoose reads chooseMask to decide which predicates
  // apply.
  rec->chooseMask = mask;
  // Switching a filter on can only exclude more rows, so one pass over the included ones is
  // enough. Switching it off must bring rows back, which needs OnChoose to rebuild every flag from
  // the remaining masks.
  if (mask & bit) {
    const tagListChoose& entry = rec->choose[index];
    const vexoListChooseProc predicate = entry.proc;
    OnDoChoose(column, level, predicate);
  } else {
    OnChoose(column, level);
  }
  _rowOffset = _cbVertOffset = 0;
  redraw();
}
