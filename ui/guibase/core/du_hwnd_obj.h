// duHwndObj (type keyword "hwndobj"): places a real child window of the host over the element's
// rectangle inside the windowless element tree. The element never creates or destroys the
// window: the host attaches it (Attach moves and shows it), re-attaches it after layout changes
// (Resize does not move it) and detaches it. Plugin_SetVisible shows and hides the attached
// window with the element and its ancestors. Focus and disable go through the attached window;
// without one the element's own flags serve.
//
// Names: duPlugin::GetHwnd is the host window (the engine finds the element's window by it);
// duHwndObj::GetHwnd, called on a duHwndObj, is the attached window. SetHwnd, called on either
// type, stores the attached window. Hosts call the virtual operations directly: duPlugin's,
// then Attach and Detach in that order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duHwndObj : public duPlugin {
 public:
  duHwndObj() = default;

  void Destroy() override;
  // "duHwndObj".
  LPCWSTR GetType() override;
  // With a window attached: whether it has the keyboard focus; else the element's flag.
  int IsFocus() override;
  // With a window attached: whether it is disabled (WS_DISABLED); else the element's flag.
  int IsDisable() override;
  // Gives the keyboard focus to the attached window (non-zero) or to the host window (zero),
  // then stores the flag.
  void SetFocus(int focus) override;
  // Enables or disables the attached window, then stores the flag.
  void SetDisable(int disable) override;
  // Stores the attached window without moving or showing it.
  void SetHwnd(HWND hwnd) override;
  // The base placement only: the attached window stays where it is.
  void Resize(const RECT* parent_rect) override;
  // Draws nothing (the attached window shows itself).
  void DrawObject(HDC dc) override;

  // 0 when `hwnd` is not a window. Otherwise keeps it, moves it over the element's rectangle
  // (client coordinates of the host, z-order unchanged) and shows it without activating when
  // the element and its ancestors are visible, else hides it; 1.
  virtual int Attach(HWND hwnd);
  // Forgets the window; the window itself is left as it is.
  virtual void Detach();

  // The attached window, or null (see the note on names above). It hides duPlugin's virtual
  // GetHwnd (the host window) on purpose: the engine's calls through duPlugin keep the host.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  HWND GetHwnd() const { return attached_; }
#pragma GCC diagnostic pop

 protected:
  ~duHwndObj() override = default;

 private:
  HWND attached_ = nullptr;
};

namespace vexo::guibase {

// The window an element of the "hwndobj" or "flash" class hosts (the element factory's hook).
// Require: the element is a duHwndObj.
HWND hosted_window_of(duPlugin* plugin);
// The window a live element of any class hosts (by its class's hook), or null.
HWND hosted_window(duPlugin* plugin);

}  // namespace vexo::guibase
