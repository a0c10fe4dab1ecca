// duComboBox (type keyword "combobox"): an edit (duEdit) with a list of items. A press outside
// its text area (anywhere when read-only) opens a drop-down: a top-most tool window of the class
// "DUCOMBOXLISTBOXWND" skinned with the window template named by "window", holding the list box
// named by "listbox" in hover-selection mode, unrolled without activation and run in a nested
// modal loop until a row is chosen or the user clicks elsewhere. The chosen row's text becomes
// the edit text and DUM_COMBOSELCHANGE reports its index; Up and Down step the current item.
//
// The combo box owns its items. A host may delete the combo or destroy its window from a message
// dispatched inside the drop-down's loop: the loop checks the combo is live after each dispatch
// and, if not, destroys the drop-down and touches nothing else. Owned by its window's control
// manager; only the window's thread uses it. Hosts call the virtual operations directly:
// duPlugin's, duEdit's 32, then the 27 below in this order.
#pragma once

#include <memory>
#include <vector>

#include "ui/guibase/controls/du_edit.h"
#include "ui/guibase/controls/du_list_box.h"

// Icon geometry that means "the drop-down list's own item icon attribute".
inline constexpr int DU_COMBO_ICON_DEFAULT = static_cast<int>(0xEFFFFFFF);
// The control id of the drop-down window.
inline constexpr int DU_COMBO_DROPDOWN_ID = 1001;

// One item of a combo box: a list-box row with a value for the host.
struct duComboBoxItem : duListBoxItem {
  int data = 0;
};

class VEXO_EXPORT duComboBox : public duEdit {
 public:
  duComboBox() = default;

  void Destroy() override;
  // "duComboBox".
  LPCWSTR GetType() override;
  // In the text area of an editable combo: the edit's press; else the drop-down opens and runs
  // until it closes.
  void OnMouseLDown(int x, int y) override;
  // Nothing when read-only, else the edit's.
  void OnMouseDbClick(int x, int y) override;
  int OnSetFocus(duPlugin* plugin) override;
  // Up and Down step the current item (DUM_COMBOSELCHANGE even when it stays); other keys the
  // edit's.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  int OnSetCursor() override;
  void OnCreate() override;

  // 1, 2.
  virtual int GetDropDownClose();
  virtual void SetDropDownClose(int flag);
  // 3.
  virtual int GetCount();
  // 4. -1 appends; 0 outside -1..count. The current item keeps naming the same row.
  virtual int InsertItem(int index, LPCWSTR text, LPCWSTR icon);
  // 5. 0 out of range; the current item keeps naming its row, -1 when its row goes.
  virtual int DeleteItem(int index);
  // 6. Frees every item, empties the text, no current item.
  virtual void ResetContent();
  // 7-10. Getters null out of range; setters 1 or 0, null stores empty.
  virtual LPCWSTR GetItemText(int index);
  virtual int SetItemText(int index, LPCWSTR text);
  virtual LPCWSTR GetItemIcon(int index);
  virtual int SetItemIcon(int index, LPCWSTR icon);
  // 11-18. Getters 0xEFFFFFFF out of range.
  virtual int GetItemIconX(int index);
  virtual int SetItemIconX(int index, int value);
  virtual int GetItemIconY(int index);
  virtual int SetItemIconY(int index, int value);
  virtual int GetItemIconWidth(int index);
  virtual int SetItemIconWidth(int index, int value);
  virtual int GetItemIconHeight(int index);
  virtual int SetItemIconHeight(int index, int value);
  // 19, 20. SetCurSel: nothing below -1, from the count on, or for the current index; -1 empties
  // the text, another index puts its text in (SetText); no DUM_COMBOSELCHANGE.
  virtual int GetCurSel();
  virtual void SetCurSel(int index);
  // 21, 22.
  virtual int GetItemData(int index);
  virtual void SetItemData(int index, int value);
  // 23. The new count, -1 when the insertion fails.
  virtual int AddString(LPCWSTR text, LPCWSTR icon);
  // 24, 25. Exact, case-sensitive; -1 for none or null.
  virtual int FindString(LPCWSTR text);
  virtual int SelectString(LPCWSTR text);
  // 26, 27.
  virtual int IsItemDisable(int index);
  virtual int SetItemDisable(int index, int flag);

  // --- Inspection and the drop-down's side ---
  // The drop-down's height for the current items: windowheight, or less for few rows.
  int DropDownHeight();
  HWND drop_down() const { return drop_down_; }
  // The drop-down window's procedure.
  static LRESULT CALLBACK DropDownProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

 protected:
  ~duComboBox() override;

 private:
  duComboBoxItem* At(int index) const;
  void OpenDropDown();
  // Creates and unrolls the window; null when creation fails.
  HWND CreateDropDown();
  // The nested loop; false when the combo died inside it (the drop-down is gone then).
  bool RunDropDownLoop(HWND drop_down);
  // WM_CREATE of the drop-down: the template attached, the list filled; false to fail.
  bool FillDropDown(HWND drop_down, const CREATESTRUCTW& create);
  // The list box of the open drop-down, or null.
  duListBox* DropDownList(HWND drop_down);
  void OnListChoice(HWND drop_down, int index);

  WCHAR window_[DU_NAME_SIZE] = {};
  WCHAR listbox_[DU_NAME_SIZE] = {};
  int windowheight_ = 0;
  int cur_sel_ = -1;
  HWND drop_down_ = nullptr;
  int close_requested_ = 0;
  std::vector<std::unique_ptr<duComboBoxItem>> items_;
};
