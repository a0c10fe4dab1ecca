// CNoActivePopupWnd: the base of the terminal's popups (the calendar and the keyboard wizard).
// A popup never takes the activation from its owner and runs a message loop of its own while it
// shows (RunPopupLoop), so the user keeps typing into the owner's edit while the popup follows:
// Up, Down and Enter typed anywhere go to the popup, as does every client mouse message (its
// point converted into the popup's client area) and the wheel; Escape or a press on a window's
// frame or caption destroys the popup at once. The loop ends when the exit flag is set or the
// owner is no longer the active window; a WM_QUIT it takes is posted again for the outer loop.
//
// Ownership: whoever makes the popup owns the object; the window is destroyed when the loop
// ends. Threads: the UI thread only.
#pragma once

#include <cstdint>

#include "platform/framework/wnd.h"

class duPlugin;

class CNoActivePopupWnd : public CWnd {
 public:
  void SetExitFlag(int32_t flag) { m_exitFlag = flag; }
  void SetOwner(HWND owner) { m_hOwner = owner; }
  void SetPopupPos(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
  }
  // The skin element the popup serves (the calendar's date text, the wizard's search edit).
  virtual void SetTargetPlugin(duPlugin* target) { m_target = target; }

  // Runs the loop described above; returns when the popup is gone.
  void RunPopupLoop();

  int32_t m_exitFlag = 0;
  HWND m_hOwner = nullptr;
  int32_t m_x = 0, m_y = 0;
  duPlugin* m_target = nullptr;

 protected:
  // A left press outside the client rectangle (a click the loop brought from another window)
  // sets the exit flag.
  void OnLButtonDown(UINT flags, POINT point) override;
  // Destroys the window when it still exists.
  void DestroyPopup();
};
