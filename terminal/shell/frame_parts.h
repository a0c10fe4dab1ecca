// What the main frame's window makes and opens of the trading panels (terminal/panels): the list
// views, the quote detail panel, the dialogs, the keyboard wizard, the calendar popup and the
// panels' side of the frame's operations. The panels library links the shell, so the shell
// reaches them through this interface, which the panels implement (MakeFrameParts in
// terminal/panels/frame_parts.h) and the program hands to the frame before its window is made.
//
// Ownership: the frame owns its FrameParts object and the windows' objects it returns (list views
// are deleted by the frame's teardown; the detail panel deletes itself with its window).
// Threads: the frame's (UI) thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

class CMainFrame;
class CWnd;
class FramePanels;
class OrderSectionElements;

// The modal dialogs the frame opens.
enum class FrameDialog : int32_t { kClose, kChangePwd, kLockSet, kAboutUs, kMainfrmLock };

class FrameParts {
 public:
  virtual ~FrameParts() = default;
  // The panels' side of the frame's operations and the order section's elements, for `frame`
  // (whose window exists). Owned by the parts; valid while they live.
  virtual FramePanels* Panels(CMainFrame& frame) = 0;
  virtual OrderSectionElements* OrderElements(CMainFrame& frame) = 0;
  // A list view (title "stockBasicViewWnd", child and visible, empty rectangle) of list `kind`
  // with child id `id` under `parent`, notifying `notify`; null when its window cannot be made.
  virtual CWnd* CreateListView(CWnd* parent, UINT id, int32_t kind, HWND notify) = 0;
  // The quote detail panel "RightWnd" (child id `id`, visible) under `parent`, which it notifies;
  // null when it cannot be made. The panel deletes itself with its window.
  virtual HWND CreateDetailPanel(HWND parent, UINT id) = 0;
  // Runs `dialog` modally over `owner`; its DoModal result.
  virtual INT_PTR RunDialog(FrameDialog dialog, HWND owner) = 0;
  // The lock dialog's window while it is up; null otherwise.
  virtual HWND LockDialogWindow() { return nullptr; }
  // The keyboard wizard of the search box: aims it at `edit_owner`'s search element and shows the
  // matches of `text`; EndKeynav closes its popup.
  virtual void ShowKeynav(HWND edit_owner, const std::u16string& text) = 0;
  virtual void EndKeynav() = 0;
  // The calendar popup at the screen point `at`: true with the picked date (YYYYMMDD) in `date`.
  virtual bool PickDate(HWND owner, POINT at, int32_t& date) = 0;
};
