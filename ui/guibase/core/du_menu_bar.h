// duMenuBar (type keyword "menubar"): a horizontal bar whose items are the top-level entries of a
// platform menu (HMENU) the host gives it. Each item is as wide as its text measured by the
// "itemstyle" group plus "itemfixwidth"; pressing one opens the entry's pop-up with
// TrackPopupMenu below it, the host window as owner, so the chosen command reaches the host as
// WM_COMMAND. While a drop-down is open, resting the pointer on another entry switches to that
// entry's drop-down (seen on WM_ENTERIDLE through the window's message hook).
//
// The bar owns the menu handle from SetMenu on and destroys it with itself. Owned by its
// window's control manager like every element; hosts call the virtual operations directly,
// those of duPlugin and then the ones below in this order.
#pragma once

#include <vector>

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duMenuBar : public duPlugin {
 public:
  // Item states.
  static constexpr int kNormal = 1;
  static constexpr int kOver = 2;
  static constexpr int kPress = 4;

  duMenuBar() = default;

  // Unhooks the bar, then frees its items and its menu.
  void Destroy() override;
  LPCWSTR GetType() override;
  // While no drop-down is open, the hot item back to normal and cleared.
  void OnMouseLeave(int x, int y) override;
  // With a hot item: pressed, then its drop-down, again for each entry switched to meanwhile.
  void OnMouseLDown(int x, int y) override;
  // The item under the pointer becomes the hot item (over), the previous one goes back to normal;
  // redraw on a change.
  void OnMouseMove(int x, int y) override;
  // WM_ENTERIDLE (MSGF_MENU) while a drop-down is open: the pointer over another entry switches
  // to it (EndMenu, then OnMouseLDown's loop opens the new one). 0.
  LRESULT OnWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) override;
  // Registers "itemstyle" (style name) and "itemfixwidth" (int).
  void OnCreate() override;
  // Hooks the window's messages.
  void OnInit() override;
  // The bar's own style over the whole bar, then each item through the "itemstyle" group.
  void DrawObject(HDC dc) override;

  virtual LPCWSTR GetItemStyle();
  // At most 127 characters; null clears.
  virtual void SetItemStyle(LPCWSTR style);
  virtual int GetItemFixWidth();
  virtual void SetItemFixWidth(int width);
  virtual HMENU GetMenu();
  // Destroys the menu held before (unless it is the same), keeps this one and rebuilds the
  // items; the result of BuildItems.
  virtual int SetMenu(HMENU menu);
  virtual int GetItemCount();
  // One item per top-level entry of the menu, in order, state normal, with the entry's text (at
  // most 127 characters). 0 (items untouched) when the handle is not a live menu, else 1.
  virtual int BuildItems();

  // Item `index`'s rectangle inside the bar (element-relative); empty outside the items.
  RECT ItemRect(int index);
  // Item `index`'s state, -1 outside the items; the hot item's index or -1.
  int GetItemState(int index) const;
  int GetHotIndex() const { return hot_; }

 protected:
  ~duMenuBar() override;

 private:
  struct Item {
    int position = 0;  // index in the menu
    int state = kNormal;
    WCHAR text[DU_NAME_SIZE] = {};
  };

  // The item under a point in the window's client coordinates, or -1.
  int ItemAt(int x, int y);
  // Makes `index` (or none, -1) the hot item in `state`; the previous one goes back to normal.
  // True on a change.
  bool SetHot(int index, int state);
  // Opens the hot item's drop-down and returns when it closes; false when there is none.
  bool TrackHotItem();

  WCHAR item_style_[DU_NAME_SIZE] = {};
  int item_fix_width_ = 0;
  HMENU menu_ = nullptr;
  int switching_ = 0;
  int tracking_ = 0;
  std::vector<Item> items_;
  int hot_ = -1;
};
