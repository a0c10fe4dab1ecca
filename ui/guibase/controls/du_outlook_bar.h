// duOutlookBar (type keyword "outlookbar") and duOutlookBarEx ("outlookbarex"): accordion panels,
// a column of item headers each bound to a content element. Selecting an item opens its content
// between its header and the headers after it, which move to the bottom of the bar; the other
// contents are hidden. duOutlookBarEx adds an icon per header, places the content by stretch
// anchors inside its own parent, and tells the host of a click selection with
// DUM_OUTLOOKBAREXSELCHANGED (item index, 0).
//
// Contents are elements of the window that the host may delete at any time: each use checks
// that the content is still live, and a dead content counts as none.
//
// Ownership: the bar owns its items; contents are owned by the window's control manager. Hosts
// call the virtual operations directly: duPlugin's, then the ones below in this order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/guibase/core/du_plugin.h"

struct duOutlookItem {
  std::u16string text;
  int32_t state = 1;  // 1 normal, 2 over, 4 press
  duPlugin* plugin = nullptr;
  int32_t selected = 0;
  WCHAR icon[DU_NAME_SIZE] = {};  // duOutlookBarEx only
};

class VEXO_EXPORT duOutlookBar : public duPlugin {
 public:
  duOutlookBar() = default;

  void Destroy() override;
  // "duOutlookBar".
  LPCWSTR GetType() override;
  // Every header back to normal.
  void OnMouseLeave(int x, int y) override;
  // A hovered header is pressed.
  void OnMouseLDown(int x, int y) override;
  // A pressed header is released and its item selected.
  void OnMouseLUp(int x, int y) override;
  // The header under the pointer shows over.
  void OnMouseMove(int x, int y) override;
  // Registers itemstyle and itemheight.
  void OnCreate() override;
  // Nothing.
  void OnInit() override;
  // Own style (every item of it), then each header.
  void DrawObject(HDC dc) override;

  virtual int GetItemCount();
  // 1 after inserting at 0..count; 0 otherwise. No layout, no redraw.
  virtual int InsertItem(int index, LPCWSTR text, duPlugin* plugin);
  virtual LPCWSTR GetItemText(int index);
  virtual void SetItemText(int index, LPCWSTR text);
  // The content, null when it is gone.
  virtual duPlugin* GetItemPlugin(int index);
  virtual void SetItemPlugin(int index, duPlugin* plugin);
  // Hides the content and frees the item: 1; 0 out of range.
  virtual int DeleteItem(int index);
  // The first selected item, -1 without.
  virtual int GetSel();
  // Hides every content, then opens the item (nothing for an index out of range). No redraw.
  virtual void SetSel(int index);

  // --- Inspection (not part of the virtual interface) ---
  // The header's rectangle (client coordinates).
  RECT HeaderRect(int index);
  int ItemState(int index) const;

 protected:
  ~duOutlookBar() override = default;

  // Places and shows the selected item's live content.
  virtual void PlaceContent(int index, duPlugin* content);
  // Drawn over each header after its look (the Ex bar's icon).
  virtual void DrawHeaderExtra(HDC dc, int index, const RECT& header);
  // A click selected an item (the Ex bar tells the host); false when the bar is gone after it.
  virtual bool OnClickSelected(int index);
  duOutlookItem* Item(int index);
  int ItemHeight() const { return itemheight_; }

 private:
  int HeaderAt(int x, int y);
  duPlugin* Content(duOutlookItem* item);

  WCHAR itemstyle_[DU_NAME_SIZE] = {};
  int itemheight_ = 0;
  std::vector<std::unique_ptr<duOutlookItem>> items_;
};

class VEXO_EXPORT duOutlookBarEx : public duOutlookBar {
 public:
  duOutlookBarEx() = default;

  void Destroy() override;
  // "duOutlookBarEx".
  LPCWSTR GetType() override;
  // The bar's attributes, then iconx, icony, iconwidth, iconheight.
  void OnCreate() override;

  virtual LPCWSTR GetItemIcon(int index);
  // Null clears.
  virtual void SetItemIcon(int index, LPCWSTR icon);

 protected:
  ~duOutlookBarEx() override = default;
  // Top (index + 1) x H, bottom margin (n - index - 1) x H, stretched inside its own parent.
  void PlaceContent(int index, duPlugin* content) override;
  // The icon stretched into the icon box.
  void DrawHeaderExtra(HDC dc, int index, const RECT& header) override;
  // DUM_OUTLOOKBAREXSELCHANGED (index, 0).
  bool OnClickSelected(int index) override;

 private:
  int iconx_ = 0;
  int icony_ = 0;
  int iconwidth_ = 0;
  int iconheight_ = 0;
};
