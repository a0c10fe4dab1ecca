// CVexoListFilter: the value filter dialog of a grid list column (template 6011 of the window
// library: caption "筛选", buttons "确认" and "取消", a tree control 6004 with check boxes). It
// offers the values it is given, one checked-box item each after an empty select-all item, and
// on OK collects the checked values. The caller applies them (vexoListWnd::OnValueFilter).
//
// Ownership: the dialog owns its copies of the values. Threads: the UI thread, modal.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/dialog.h"
#include "platform/user/commctrl.h"
#include "shared/export.h"

inline constexpr UINT kListFilterTemplate = 6011;
inline constexpr int kListFilterTree = 6004;

class VEXO_EXPORT CVexoListFilter : public CDialog {
  DECLARE_DYNAMIC(CVexoListFilter);

 public:
  // A dialog without parent window that opens at `point` (screen coordinates).
  CVexoListFilter(CWnd* parent, POINT point);
  ~CVexoListFilter() override;

  std::vector<std::u16string> _values;  // offered, in order
  std::vector<std::u16string> _chosen;  // checked at OK, in order
  POINT _point;
  CWnd _tree;  // control 6004

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override;

 private:
  HTREEITEM first_item() const;
  bool checked(HTREEITEM item) const;
  void set_checked(HTREEITEM item, bool on) const;
};
