// CVexoBasicList: grid set-up, the column sets and their widths, rows and their data, messages.
// The fills are in basic_list_fill.cpp, the menu and the export in basic_list_export.cpp.
#include "terminal/panels/basic_list.h"

#include <algorithm>
#include <cstring>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "shared/messages.h"
#include "terminal/panels/basic_list_columns.h"
#include "ui/windowbase/modules/module_registry.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

// Sets up the grid of an account list and owns the data attached to its rows. m_nKind is the
// shared state: it selects the column set, the size of a row's record and the way that record is
// freed, so rows have to go before the kind changes. CreateList and ResetQueryColumns lay out
// columns through init_columns and then apply_columns; the fills grow the grid with ensure_row and
// trim it with delete_rows_from. Grid clicks arrive in OnMessage, which posts a record copy to the
// host or opens the menu.
constexpr int kReserveRows = 32;
constexpr int kGrowRows = 256;

int clamp_width(int x, int low, int high) { return x < low ? low : (x > high ? high : x); }

// The rest of the width for a last wide column: W - 10w - 20 when above 75, else 75.
int rest_width(int total, int w) {
  // With total 1120 and w 100 the last column gets 1120 - 1000 - 20 = 100. With total 700 and w 75
  // the rest is -70, so 75 is returned and the columns together run wider than the window.
  const int rest = total - 10 * w - 20;
  return rest > 75 ? rest : 75;
}

}  // namespace

std::vector<int> basic_list_resize_widths(int32_t kind, int total) {
  // A kind without columns gives count 0 and an empty vector, so the default branch below must not
  // index it.
  const std::size_t count = basic_list_columns(kind).size();
  std::vector<int> widths(count, 0);
  int w = 0;
  switch (kind) {
    case 0:
      // Total 1000 gives 960 / 9 = 106 for the columns and 126 for column 8, the profit
      // percentage.
      w = clamp_width((total - 40) / 9, 70, 120);
      std::fill(widths.begin(), widths.end(), w);
      widths[8] = w + 20;
      break;
    case 1:
      std::fill(widths.begin(), widths.end(), clamp_width((total - 20) / 9, 75, 120));
      break;
    case 2:
      w = clamp_width((total - 20) / 11, 75, 120);
      std::fill(widths.begin(), widths.end(), w);
      widths[10] = rest_width(total, w);
      break;
    case 3:
    case 5:
      // Total 1135 gives w = 1100 / 11 = 100: column 4, the side, shrinks to 80 and column 10 gets
      // 1135 - 1000 - 20 = 115. At the lower clamp of 75, column 0 still keeps 90 for the date.
      w = clamp_width((total - 35) / 11, 75, 120);
      std::fill(widths.begin(), widths.end(), w);
      widths[0] = std::max(w, 90);
      widths[4] = w - 20;
      widths[10] = rest_width(total, w);
      break;
    case 4:
    case 6:
    case 7:
      // These kinds differ in column count, so the divisor is the count itself: at total 1035, ten
      // columns get 100 each and twelve get 83.
      w = clamp_width((total - 35) / static_cast<int>(count), 75, 120);
      std::fill(widths.begin(), widths.end(), w);
      widths[0] = std::max(w, 90);
      break;
    default:
      break;
  }
  return widths;
}

CVexoBasicList::CVexoBasicList() { InitializeCriticalSection(&m_csOrders); }

CVexoBasicList::~CVexoBasicList() {
  // Runs in the destructor body, while m_list and m_nKind still exist: the grid holds the record
  // copies as plain integers, so they have to be freed explicitly.
  delete_rows_from(0);
  DeleteCriticalSection(&m_csOrders);
}

void CVexoBasicList::CreateList(int32_t kind) {
  const RECT rect{0, 0, m_nWidth, m_nHeight};
  // The grid window is created once; a second call only applies the style and columns again.
  if (m_list.m_hWnd == nullptr) m_list.List_Create(WS_CHILD | WS_VISIBLE, rect, CWnd::FromHandle(m_hWnd), kGridId);
  m_list.List_SetBorderColor(RGB(203, 207, 210), TRUE);
  m_list.List_SetBkColor(RGB(248, 249, 252), RGB(255, 255, 255), FALSE);
  m_list.List_SetTitleColor(RGB(229, 231, 236), RGB(229, 231, 236), TRUE);
  m_list.List_SetTitleFont(u"微软雅黑", 20, FALSE);
  m_list.List_SetFont(u"微软雅黑", 19, FALSE);
  m_list.List_SetFocusColor(RGB(150, 193, 232), FALSE);
  m_list.List_SetColumnHeight(30, FALSE);
  m_list.List_SetDataHeight(30, FALSE);
  m_list._hNotifyWnd = m_hWnd;
  m_list._titleBorder = 0;
  m_list._traceColumn = 0;
  m_list._traceRow = 0;
  m_list._gridRow = 0;
  m_list.List_SetScrollbarStyle(1);
  m_nKind = kind;
  // Tested after m_nKind is set, so an unknown kind is remembered but gets no columns.
  if (kind < 0 || kind >= kKindCount) return;
  if (!init_columns(kind)) return;
  apply_columns(true, false);
}

bool CVexoBasicList::init_columns(int32_t kind) {
  const auto& columns = basic_list_columns(kind);
  return m_list.InitInstance(static_cast<int>(columns.size()), 1, kReserveRows, kGrowRows) == 1;
}

// Takes the columns from m_nKind, so callers set that first, and init_columns must already have
// given the grid the matching number of columns.
void CVexoBasicList::apply_columns(bool creation, bool titleFontColumn1) {
  const auto& columns = basic_list_columns(m_nKind);
  // SetColumn is reached only when the grid has as many columns as the set of m_nKind; otherwise
  // the grid stays as it is.
  if (columns.empty() || m_list._numColumn != static_cast<int32_t>(columns.size())) return;
  const std::vector<int> widths = basic_list_resize_widths(m_nKind, m_nWidth);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const BasicListColumn& column = columns[i];
    HFONT font = (titleFontColumn1 && i == 1) ? m_list._fontTitle : m_list._fontData;
    const int width = creation ? column.width : widths[i];
    m_list.SetColumn(0, static_cast<int>(i), column.title, kHeaderText, column.format, width, column.capacity, FALSE,
                     nullptr, FALSE, 0, font, 0);
  }
  m_list.RecalcLayout();
}

void CVexoBasicList::ResetQueryColumns(int32_t kind) {
  // Has to come before m_nKind changes, because free_row_data picks the way to free a record from
  // the old kind.
  delete_rows_from(0);
  if (kind >= 3 && kind < kKindCount) {
    // Set here already because apply_columns reads m_nKind, not the parameter.
    m_nKind = kind;
    if (init_columns(kind)) {
      const bool titleFont = kind != 4;
      apply_columns(false, titleFont);
      // Two columns are fixed on the left: the order query fill puts the date and the time there.
      if (kind == 3 || kind == 5) m_list._colFixedLeft = 2;
    }
  }
  m_nKind = kind;
  if (m_list.m_hWnd) InvalidateRect(m_list.m_hWnd, nullptr, TRUE);
}

void CVexoBasicList::OnSize(LONG, LONG) {
  if (m_list.m_hWnd == nullptr) return;
  MoveWindow(m_list.m_hWnd, 0, 0, m_nWidth, m_nHeight, TRUE);
  apply_columns(false, false);
}

// The size must match the record type the fill of that kind attaches; 0 means that rows carry no
// data, and post_row_copy then sends nothing.
int32_t CVexoBasicList::row_data_size() const {
  switch (m_nKind) {
    case 0:
      return sizeof(tagPositionRecord);
    case 1:
      return sizeof(tagTradeRecord);
    case 2:
      return sizeof(tagOrderRecord);
    default:
      return 0;
  }
}

// Kinds 0 and 1 are allocated with new and kind 2 from the memory pool, so each has to go back the
// way it came. Any change to a fill's allocation needs the same change here.
void CVexoBasicList::free_row_data(int64_t data) const {
  if (data == 0) return;
  void* pointer = reinterpret_cast<void*>(static_cast<intptr_t>(data));
  switch (m_nKind) {
    case 0:
      delete static_cast<tagPositionRecord*>(pointer);
      break;
    case 1:
      delete static_cast<tagTradeRecord*>(pointer);
      break;
    case 2:
      vexo_memory_release(pointer);
      break;
    default:
      break;
  }
}

// Inserts at the end until index `row` exists: with 3 rows, ensure_row(5) inserts three and leaves
// 6. Rows added before a failed insert have no data yet.
bool CVexoBasicList::ensure_row(int row) {
  while (m_list._numRow <= row) {
    if (m_list.InsertItem(m_list._numRow, kReserveRows) != 1) return false;
  }
  return true;
}

void CVexoBasicList::delete_rows_from(int row) {
  // A start equal to the row count means there is no surplus, so finish_fill can call this after
  // each fill.
  if (row < 0 || row >= m_list._numRow) return;
  for (int i = row; i < m_list._numRow; ++i) {
    free_row_data(m_list.GetItemData(i));
    // Clears the freed pointer before the rows are deleted, so the grid never holds a dangling
    // one.
    m_list.SetItemData(i, 0);
  }
  m_list.DeleteItemFromIndex(row);
}

void CVexoBasicList::SetTodayOrders(const std::vector<tagOrderRecord>* records) {
  // order_number_of takes the same lock while it searches, so it cannot see a half-replaced copy.
  vexo::CriticalSectionLock hold(m_csOrders);
  m_orderCopy.clear();
  if (records) m_orderCopy.insert(m_orderCopy.end(), records->begin(), records->end());
}

// The result points at the list's own record, not at a copy: a refill may overwrite or free it, so
// use it at once and do not free it.
int64_t CVexoBasicList::GetSelectedItemData() {
  if (m_hWnd == nullptr || !IsWindowVisible(m_hWnd)) return 0;
  const int row = m_list._rowFocus;
  if (row < 0 || row >= m_list._numRow) return 0;
  return m_list.GetItemData(row);
}

void CVexoBasicList::post_row_copy() {
  const int row = m_list._rowFocus;
  if (row < 0 || row >= m_list._numRow) return;
  const int64_t data = m_list.GetItemData(row);
  const int32_t size = row_data_size();
  if (data == 0 || size == 0) return;
  uint8_t* copy = vexo_memory_malloc(size, nullptr);
  if (copy == nullptr) return;
  std::memcpy(copy, reinterpret_cast<const void*>(static_cast<intptr_t>(data)), static_cast<size_t>(size));
  // Once posted, the block belongs to the receiver; when posting fails nobody else will release
  // it, so it is released here.
  if (!PostMessageW(m_hHostWnd, WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(copy), m_nKind)) {
    void* block = copy;
    vexo_memory_release(block);
  }
}

LRESULT CVexoBasicList::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const WPARAM grid = reinterpret_cast<WPARAM>(m_list.m_hWnd);
  // The test for a non-zero grid handle keeps a message with wParam 0 from matching before the
  // grid exists.
  if (msg == WM_VEXO_CHILD_DBLCLK && grid != 0 && wParam == grid) {
    post_row_copy();
    return 1;
  }
  if (msg == WM_VEXO_CHILD_RBUTTONDOWN && grid != 0 && wParam == grid) {
    // The casts to short keep the sign of the coordinates: a low word of 0xFFFF becomes -1, not
    // 65535.
    ShowRightMenu(m_list.m_hWnd, POINT{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)});
    return 1;
  }
  if (msg == WM_VEXO_FORWARD_KEYDOWN) {
    // Keys that reach the module window are passed on to the grid.
    if (m_list.m_hWnd) PostMessageW(m_list.m_hWnd, msg, wParam, lParam);
    return 1;
  }
  return vexoModuleWnd::OnMessage(msg, wParam, lParam);
}

LRESULT CVexoBasicList::OnCommand(WPARAM wParam, LPARAM) {
  if (static_cast<UINT>(wParam) == kExportCommand) ExportCsv();
  return 0;
}

void CVexoBasicList::OnRMTCommand(DWORD, void*, int) {}
void CVexoBasicList::OnPaint(HDC) {}
void CVexoBasicList::OnShowWindow(int) {}
void CVexoBasicList::OnCreate() {}
void CVexoBasicList::OnEnvReset() {}
void CVexoBasicList::OnTimeCycle() {}

void RegisterBasicList() {
  // A function-local static is initialised once, on the first call, which is what makes later
  // calls do nothing.
  static const bool registered = uwpMyRegister(
      CVexoBasicList::kClassName, [](LPCWSTR) -> vexoModuleWnd* { return new CVexoBasicList; }, 0, 0) == 1;
  (void)registered;
}
