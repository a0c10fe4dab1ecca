// The window-less grid.
#include "ui/windowbase/modules/list_windowless.h"

#include <type_traits>

#include "platform/text/text.h"
#include "platform/user/input.h"
#include "ui/windowbase/modules/library_start.h"

static_assert(!std::is_polymorphic_v<List>);
static_assert(!std::is_copy_constructible_v<List> && !std::is_copy_assignable_v<List>);

List::List() : vexoListGrid(Kind::kWindowless) {}

List::~List() = default;

int List::List_Create(DWORD, const RECT&, HWND, UINT) {
  SetCursor(SharedCursors.arrow);
  return 1;
}

int List::InsertItem(int position, int reserve) {
  ReMallocRow(reserve);
  // A growth in ReMallocRow that fell short shows up here as a full buffer, so the call ends
  // before any row is touched.
  if (_numRow >= _rowCapacity || position < 0 || position > _numRow) return 0;
  if (!insert_row(position)) return 0;
  // The extra title height is the list's own title band. With titles of 20, one level, data rows
  // of 18 and three rows the height is 20 x 2 + 18 x 3 = 94.
  height = static_cast<int32_t>(int64_t{_heightTitle} * (_numLevel + 1) + int64_t{_heightData} * _numRow);
  return 1;
}

int List::SetCurIndex(int row) { return set_cur_index(row, 0); }

void List::SetListTitle(const WCHAR* text) { lstrcpynW(_listTitle, text ? text : u"", 20); }
