// The value filter dialog of the grid lists.
#include "ui/windowbase/modules/list_filter.h"

#include "platform/user/input.h"
#include "ui/windowbase/modules/library_start.h"

IMPLEMENT_DYNAMIC(CVexoListFilter, CDialog)

namespace {

constexpr int kDialogWidth = 205;
constexpr int kDialogHeight = 320;
// State image indexes of a tree with check boxes; index 0 would mean an item without a box.
constexpr UINT kUnchecked = 1, kChecked = 2;

}  // namespace

// The template is a resource of the window library, so the dialog must look for it in that
// library's instance.
CVexoListFilter::CVexoListFilter(CWnd* parent, POINT point) : CDialog(kListFilterTemplate, parent), _point(point) {
  m_hInstance = vexoWindowBaseInstance();
}

// DDX_Control subclassed the tree, so a still attached _tree is detached before the member itself
// is destroyed.
CVexoListFilter::~CVexoListFilter() {
  if (_tree.m_hWnd) _tree.UnsubclassWindow();
}

void CVexoListFilter::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kListFilterTree, _tree);
}

BOOL CVexoListFilter::OnInitDialog() {
  // The base call runs the data exchange that binds _tree, so it must come before the first
  // message to the tree.
  CDialog::OnInitDialog();
  if (!_tree.m_hWnd) return TRUE;
  TVINSERTSTRUCTW insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<LPWSTR>(u"");
  // A parameter of 0 marks the select-all item. The values carry their index plus one, so
  // _values[0] gets 1 and OnOK subtracts 1 again.
  insert.item.lParam = 0;
  _tree.SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
  for (size_t i = 0; i < _values.size(); ++i) {
    insert.item.pszText = _values[i].data();
    insert.item.lParam = static_cast<LPARAM>(i + 1);
    _tree.SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
  }
  MoveWindow(_point.x, _point.y, kDialogWidth, kDialogHeight);
  return TRUE;
}

// The select-all item is inserted first, so the root's first item is that one; null when the tree
// is empty.
HTREEITEM CVexoListFilter::first_item() const {
  return reinterpret_cast<HTREEITEM>(_tree.SendMessage(TVM_GETNEXTITEM, TVGN_ROOT, 0));
}

// The state image index sits in bits 12 to 15: 0x2000 shifted right by 12 gives 2, checked, and
// 0x1000 gives 1, unchecked.
bool CVexoListFilter::checked(HTREEITEM item) const {
  const LRESULT state = _tree.SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK);
  return ((static_cast<UINT>(state) & TVIS_STATEIMAGEMASK) >> 12) == kChecked;
}

// The state mask limits the change to the image bits, so selection and other item states stay.
void CVexoListFilter::set_checked(HTREEITEM item, bool on) const {
  TVITEMW tv{};
  tv.mask = TVIF_STATE | TVIF_HANDLE;
  tv.hItem = item;
  tv.stateMask = TVIS_STATEIMAGEMASK;
  tv.state = INDEXTOSTATEIMAGEMASK(on ? kChecked : kUnchecked);
  _tree.SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

BOOL CVexoListFilter::OnNotify(WPARAM w, LPARAM l, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(l);
  if (!header || header->hwndFrom != _tree.m_hWnd || header->code != NM_CLICK) {
    return CDialog::OnNotify(w, l, result);
  }
  // The tree toggles the clicked box after this notice: a click on the select-all box gives every
  // other item the state the select-all item is about to take.
  TVHITTESTINFO hit{};
  // NM_CLICK carries no position, so the cursor is read and converted to the client coordinates
  // the hit test expects.
  GetCursorPos(&hit.pt);
  ScreenToClient(_tree.m_hWnd, &hit.pt);
  const auto item = reinterpret_cast<HTREEITEM>(_tree.SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  const HTREEITEM all = first_item();
  if (item && item == all && (hit.flags & TVHT_ONITEMSTATEICON)) {
    _tree.SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    // With the select-all box at image 1, on becomes true and the following siblings get image 2.
    const bool on = !checked(all);
    for (auto next = reinterpret_cast<HTREEITEM>(_tree.SendMessage(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(all)));
         next; next = reinterpret_cast<HTREEITEM>(_tree.SendMessage(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(next)))) {
      set_checked(next, on);
    }
  }
  *result = 0;
  // TRUE marks the notice as handled, while the zero result lets the tree go on with its own click
  // handling.
  return TRUE;
}

void CVexoListFilter::OnOK() {
  // Cleared first, so a repeated OK does not add to an earlier choice. The walk starts after the
  // select-all item, whose own state is not consulted.
  _chosen.clear();
  const HTREEITEM all = first_item();
  if (all) {
    for (auto item = reinterpret_cast<HTREEITEM>(_tree.SendMessage(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(all)));
         item; item = reinterpret_cast<HTREEITEM>(_tree.SendMessage(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      if (!checked(item)) continue;
      TVITEMW tv{};
      tv.mask = TVIF_PARAM | TVIF_HANDLE;
      tv.hItem = item;
      _tree.SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
      // The range test guards the index: with three values, 3 yields _values[2], while 0 or 4 is
      // skipped.
      if (tv.lParam >= 1 && static_cast<size_t>(tv.lParam) <= _values.size()) {
        _chosen.push_back(_values[static_cast<size_t>(tv.lParam) - 1]);
      }
    }
  }
  // The base call ends the dialog, so the boxes are read before it.
  CDialog::OnOK();
}
