// The control manager's window procedure: hover and leave tracking, capture, hooks, the tooltip
// relay, the z-order hit test, and the message table. Rows that state a result (paint, erase,
// cursor, hit test, dialog code) return it; the others go on to the previous procedure, so the
// host's own timers, commands, keys and buttons still arrive. After every call that can reach
// the host, a window that was destroyed meanwhile ends the message at once.
#include "platform/gdi/icon.h"
#include "platform/text/text.h"
#include "platform/user/user.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/du_window.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/du_zorder_list.h"
#include "ui/guibase/core/internal/tooltip.h"
#include "ui/guibase/core/xml_readers.h"

using vexo::guibase::is_live;
using vexo::guibase::visible_rect_of;
using vexo::guibase::visible_with_ancestors;

namespace {

constexpr UINT kHoverTimeMs = 200;
// WM_MOUSEWHEEL falls inside this range, WM_MOUSEHOVER and WM_MOUSELEAVE above it, so those two
// neither renew the tracking nor reach HandleCaptured.
constexpr UINT kLastMouseMessage = 0x020D;
constexpr WORD kEnSetFocus = 0x0100;
constexpr LRESULT kDlgcWantAllKeys = 4;

bool is_mouse_message(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= kLastMouseMessage; }

// The live test comes first, because IsDisable must not be called on a plugin that is gone.
bool enabled_live(duPlugin* plugin) { return is_live(plugin) && plugin->IsDisable() == 0; }

HCURSOR system_cursor(LPCWSTR id) { return LoadCursorW(nullptr, id); }

// The popup menu's class: its windows take no keyboard focus on a click.
bool is_menu_window(HWND hwnd) {
  // Zeroed, so a failed GetClassNameW leaves an empty name that doesn't match.
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return _wcsicmp(name, u"zizevMenuClass") == 0;
}

}  // namespace

LRESULT duCtrlManager::WindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  duCtrlManager* manager = GetCtrlManager(hwnd);
  if (manager == nullptr) return DefWindowProcW(hwnd, msg, w, l);
  Scope scope(manager);
  return manager->HandleMessage(msg, w, l);
}

LRESULT duCtrlManager::CallPrevious(UINT msg, WPARAM w, LPARAM l) {
  if (previous_proc_ == nullptr) return DefWindowProcW(hwnd_, msg, w, l);
  // A procedure replaced by subclassing may be a handle rather than a plain address, so it has to
  // be called through CallWindowProcW.
  return CallWindowProcW(previous_proc_, hwnd_, msg, w, l);
}

// Returns the topmost shown plugin whose rectangle and visible rectangle both hold the client
// point, so a cut-off part takes no mouse. Disabled plugins are found too and thus shield what
// lies under them; the callers test for that.
duPlugin* duCtrlManager::HitTestPlugin(int x, int y) const {
  if (zorder_ == nullptr) return nullptr;
  return zorder_->FindShownTopDown([x, y](duPlugin* plugin) {
    if (!is_live(plugin) || !visible_with_ancestors(plugin)) return false;
    RECT rect;
    plugin->GetRect(&rect);
    return duRect(rect).PtInRect(x, y) && duRect(visible_rect_of(plugin)).PtInRect(x, y);
  });
}

// A message passes through four stages: capture, hooks, hover tracking, then the table. A captured
// mouse message ends in HandleCaptured and skips the other three.
LRESULT duCtrlManager::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  const bool mouse = is_mouse_message(msg);
  if (mouse) {
    // Hover and leave requests are used up once they fire, so each mouse message asks again.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, hwnd_, kHoverTimeMs};
    TrackMouseEvent(&track);
    // capture_ counts only while this window also holds the system capture. If its plugin is gone,
    // it is dropped here and the message takes the normal path.
    if (capture_ != nullptr && ::GetCapture() == hwnd_) {
      if (is_live(capture_)) return HandleCaptured(msg, w, l);
      capture_ = nullptr;
    }
  }
  if (!hooks_.empty()) {
    // A hook may add or remove hooks while it runs. The copy keeps the loop valid, the count test
    // skips a plugin removed meanwhile, and one added now waits for the next message.
    const std::vector<duPlugin*> hooks(hooks_.begin(), hooks_.end());
    for (duPlugin* plugin : hooks) {
      if (hooks_.count(plugin) != 0 && enabled_live(plugin)) plugin->OnWindowMessage(hwnd_, msg, w, l);
      if (destroyed_) return 0;
    }
  }
  if (mouse) {
    TrackHover(msg, w, l);
    if (destroyed_) return 0;
  }
  // These are a point only for messages that carry one, and for WM_NCHITTEST and WM_MOUSEWHEEL it
  // is a screen point. Both are signed, since monitors left of or above the primary one have
  // negative coordinates.
  const int x = GET_X_LPARAM(l);
  const int y = GET_Y_LPARAM(l);
  switch (msg) {
    case WM_PAINT:
      // A sender may pass its own DC in wParam. Otherwise BeginPaint is needed, because it
      // validates the update region and so stops WM_PAINT from coming again.
      if (w != 0) {
        FullPaint(reinterpret_cast<HDC>(w));
      } else {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd_, &paint);
        FullPaint(dc);
        EndPaint(hwnd_, &paint);
      }
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased: FullPaint covers the whole client area, and erasing
      // first would flicker.
      return 1;
    case WM_SETCURSOR:
      return HandleSetCursor(w, l);
    case WM_GETMINMAXINFO:
      if (GetRoot() != nullptr) GetRoot()->GetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(l));
      break;
    case WM_WINDOWPOSCHANGED:
      return HandleWindowPosChanged(w, l);
    case WM_NCDESTROY: {
      // The previous procedure runs first, while the manager is still whole. After Teardown,
      // destroyed_ tells any outer HandleMessage still on the stack to return at once.
      const LRESULT result = CallPrevious(msg, w, l);
      RemovePropW(hwnd_, DU_CTRL_MANAGER_PROPERTY);
      if (window_manager_ != nullptr) window_manager_->RemoveWindow(hwnd_);
      Teardown();
      destroyed_ = true;
      return result;
    }
    case WM_NCHITTEST:
      return GetRoot() != nullptr ? GetRoot()->HitTest(x, y) : HTCLIENT;
    case WM_NCACTIVATE:
      if (GetRoot() != nullptr) GetRoot()->SetState(w != 0 ? DU_STATE_NORMALALL : DU_STATE_CHECKEDALL);
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case WM_GETDLGCODE:
      // Inside a dialog this keeps Tab from being taken for dialog navigation, so it arrives as
      // the WM_KEYDOWN that NextTabFocus needs.
      return kDlgcWantAllKeys;
    case WM_NCLBUTTONDOWN:
      // The border codes run from HTLEFT (10) to HTBOTTOMRIGHT (17), and SC_SIZE wants directions
      // 1 to 8, hence the subtraction of 9: a grab at the left edge sends SC_SIZE + 1, one at the
      // bottom right corner SC_SIZE + 8.
      if (w >= static_cast<WPARAM>(HTLEFT) && w <= static_cast<WPARAM>(HTBOTTOMRIGHT)) {
        // The size loop runs here; the default procedure would start a second one that waits
        // for another button release.
        SendMessageW(hwnd_, WM_SYSCOMMAND, SC_SIZE + (w - 9), l);
        return 0;
      }
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // focus_ is read after this call, so the Tab press itself goes to the plugin that holds the
      // focus by then.
      if (msg == WM_KEYDOWN && w == VK_TAB) NextTabFocus();
      if (destroyed_) return 0;
      if (enabled_live(focus_)) {
        const UINT repeat = LOWORD(static_cast<uintptr_t>(l));
        const UINT flags = HIWORD(static_cast<uintptr_t>(l));
        if (msg == WM_KEYDOWN) {
          focus_->OnKeyDown(static_cast<UINT>(w), repeat, flags);
        } else {
          focus_->OnKeyUp(static_cast<UINT>(w), repeat, flags);
        }
      }
      break;
    case WM_COMMAND:
      // When a child edit control takes the keyboard focus, the focus among the plugins falls back
      // to the root.
      if (HIWORD(static_cast<uintptr_t>(w)) == kEnSetFocus) SetFocusPlugin(GetRoot(), 1);
      break;
    case WM_TIMER:
      return HandleTimer(w, l);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      return HandleButtonDown(msg, w, l);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      return HandleButtonUp(msg, w, l);
    case WM_MOUSEWHEEL:
      if (enabled_live(focus_)) {
        // The wheel goes to the focused plugin, not the hovered one. The SHORT cast keeps the
        // direction: a high word of 0xFF88 is -120.
        focus_->OnMouseWheel(static_cast<SHORT>(LOWORD(w)), static_cast<SHORT>(HIWORD(w)), x, y);
      }
      break;
    case WM_ENTERSIZEMOVE:
      in_size_move_ = 1;
      break;
    case WM_EXITSIZEMOVE:
      in_size_move_ = 0;
      break;
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
      return HandleHoverOrLeave(msg, w, l);
    default:
      break;
  }
  if (destroyed_) return 0;
  return CallPrevious(msg, w, l);
}

LRESULT duCtrlManager::HandleCaptured(UINT msg, WPARAM w, LPARAM l) {
  // Kept in a local because the plugin's handlers may change capture_.
  duPlugin* plugin = capture_;
  const int x = GET_X_LPARAM(l);
  const int y = GET_Y_LPARAM(l);
  // A disabled plugin gets nothing, yet no other plugin receives the message in its place.
  if (plugin->IsDisable() == 0) {
    int code = 0;
    switch (msg) {
      case WM_MOUSEMOVE:
        DispatchEvent(plugin, DUEVT_MOUSEMOVE, x, y);
        break;
      case WM_LBUTTONDOWN:
        plugin->OnMouseLDown(x, y);
        code = DUM_MOUSELDOWN;
        break;
      case WM_LBUTTONUP:
        plugin->OnMouseLUp(x, y);
        code = DUM_MOUSELUP;
        break;
      case WM_LBUTTONDBLCLK:
        plugin->OnMouseDbClick(x, y);
        code = DUM_MOUSEDBCLICK;
        break;
      case WM_RBUTTONDOWN:
        plugin->OnMouseRDown(x, y);
        code = DUM_MOUSERDOWN;
        break;
      case WM_RBUTTONUP:
        plugin->OnMouseRUp(x, y);
        code = DUM_MOUSERUP;
        break;
      default:
        break;
    }
    if (destroyed_) return 0;
    // The plugin's own handler ran first and may have destroyed it, so it is tested again before
    // the host is notified. Moves leave the code at 0 and send no notification from here.
    if (code != 0 && is_live(plugin)) plugin->NotifyUser(code, x, y);
    if (destroyed_) return 0;
  }
  return CallPrevious(msg, w, l);
}

void duCtrlManager::TrackHover(UINT msg, WPARAM w, LPARAM l) {
  POINT point{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  // The wheel carries a screen point; taken as a client point it would "move" the pointer onto
  // whatever lies at those client coordinates.
  if (msg == WM_MOUSEWHEEL) ScreenToClient(hwnd_, &point);
  const int x = point.x;
  const int y = point.y;
  if (tooltip_ != nullptr) {
    // The tooltip sees only what is relayed here, so it gets no mouse messages while a plugin
    // holds the capture.
    MSG relayed{hwnd_, msg, w, l, 0, POINT{x, y}};
    SendMessageW(tooltip_, vexo::guibase::kTtmRelayEvent, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  duPlugin* hit = HitTestPlugin(x, y);
  // Hitting nothing keeps hover_ as it is; the change comes when a different plugin is hit. The
  // old plugin is told of the leave before the new one hears of the entry.
  if (hit != nullptr && hit != hover_) {
    duPlugin* old = hover_;
    if (enabled_live(old)) {
      old->OnMouseLeave(x, y);
      if (destroyed_) return;
      if (is_live(old)) old->NotifyUser(DUM_MOUSELEAVE, 0, 0);
      if (destroyed_) return;
    }
    if (enabled_live(hit)) {
      hit->OnMouseIn(x, y);
      if (destroyed_) return;
      if (is_live(hit)) hit->NotifyUser(DUM_MOUSEIN, x, y);
      if (destroyed_) return;
    }
    // Set after both sets of callbacks, so hover_ still names the old plugin while they run. A
    // disabled plugin becomes hover_ as well, just without OnMouseIn.
    if (is_live(hit)) hover_ = hit;
  }
  if (enabled_live(hover_)) hover_->OnMouseMove(x, y);
}

LRESULT duCtrlManager::HandleButtonDown(UINT msg, WPARAM w, LPARAM l) {
  const int x = GET_X_LPARAM(l);
  const int y = GET_Y_LPARAM(l);
  // Changing the focus sends messages that can run host code, hence the test right after it.
  if (!is_menu_window(hwnd_)) ::SetFocus(hwnd_);
  if (destroyed_) return 0;
  duPlugin* hover = hover_;
  if (enabled_live(hover)) {
    int code = DUM_MOUSELDOWN;
    if (msg == WM_LBUTTONDOWN) {
      hover->OnMouseLDown(x, y);
    } else if (msg == WM_LBUTTONDBLCLK) {
      hover->OnMouseDbClick(x, y);
      code = DUM_MOUSEDBCLICK;
    } else {
      hover->OnMouseRDown(x, y);
      code = DUM_MOUSERDOWN;
    }
    if (destroyed_) return 0;
    if (is_live(hover)) hover->NotifyUser(code, x, y);
    if (destroyed_) return 0;
  }
  // The focus moves after the click has been handled, and only if the handlers left the same live
  // plugin under the pointer. A click on the root doesn't move it.
  if (is_live(hover) && hover == hover_ && hover != focus_ && hover != GetRoot()) SetFocusPlugin(hover, 1);
  if (destroyed_) return 0;
  return CallPrevious(msg, w, l);
}

LRESULT duCtrlManager::HandleButtonUp(UINT msg, WPARAM w, LPARAM l) {
  const int x = GET_X_LPARAM(l);
  const int y = GET_Y_LPARAM(l);
  duPlugin* hover = hover_;
  if (enabled_live(hover)) {
    if (msg == WM_LBUTTONUP) {
      hover->OnMouseLUp(x, y);
    } else {
      hover->OnMouseRUp(x, y);
    }
    if (destroyed_) return 0;
    if (is_live(hover)) hover->NotifyUser(msg == WM_LBUTTONUP ? DUM_MOUSELUP : DUM_MOUSERUP, x, y);
    if (destroyed_) return 0;
  }
  return CallPrevious(msg, w, l);
}

LRESULT duCtrlManager::HandleSetCursor(WPARAM, LPARAM l) {
  // The low word of lParam is the hit-test code. No branch goes on to the previous procedure,
  // whose default handling could put the class cursor back.
  switch (static_cast<LRESULT>(LOWORD(static_cast<uintptr_t>(l)))) {
    case HTLEFT:
    case HTRIGHT:
      ::SetCursor(system_cursor(IDC_SIZEWE));
      return 0;
    case HTTOP:
    case HTBOTTOM:
      ::SetCursor(system_cursor(IDC_SIZENS));
      return 0;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      ::SetCursor(system_cursor(IDC_SIZENWSE));
      return 0;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      ::SetCursor(system_cursor(IDC_SIZENESW));
      return 0;
    default:
      break;
  }
  if (!is_live(hover_)) return 0;
  if (hover_->IsDisable() != 0) {
    ::SetCursor(system_cursor(IDC_ARROW));
    return 1;
  }
  return hover_->OnSetCursor();
}

LRESULT duCtrlManager::HandleWindowPosChanged(WPARAM w, LPARAM l) {
  const auto* pos = reinterpret_cast<const WINDOWPOS*>(l);
  duWindow* root = GetRoot();
  // A pure move carries SWP_NOSIZE and needs no new layout.
  if (pos != nullptr && (pos->flags & SWP_NOSIZE) == 0 && root != nullptr) {
    const RECT rect{0, 0, pos->cx, pos->cy};
    root->SetRect(&rect);
    root->Resize(nullptr);
    if (IsLayered()) {
      HDC dc = GetDC(hwnd_);
      // The picture of a layered window is supplied by the program, so it is redrawn here at once
      // in the new size.
      FullPaint(dc);
      ReleaseDC(hwnd_, dc);
    } else {
      root->ApplyRegion();
    }
  }
  // Default handling of this message sends WM_SIZE and WM_MOVE, so the root is already laid out
  // when the host receives them.
  return CallPrevious(WM_WINDOWPOSCHANGED, w, l);
}

LRESULT duCtrlManager::HandleTimer(WPARAM w, LPARAM l) {
  if (w == caret_timer_id_) {
    CaretBlink();
    return 0;
  }
  duPlugin* plugin = GetTimerPlugin(w);
  // A timer that belongs to no plugin is the host's own.
  if (plugin == nullptr) return CallPrevious(WM_TIMER, w, l);
  plugin->OnTimer(static_cast<UINT>(w));
  return 0;
}

LRESULT duCtrlManager::HandleHoverOrLeave(UINT msg, WPARAM w, LPARAM l) {
  const int x = GET_X_LPARAM(l);
  const int y = GET_Y_LPARAM(l);
  // The capture has to be tested again here, since hover and leave messages don't pass through
  // HandleCaptured.
  const bool captured = is_live(capture_) && ::GetCapture() == hwnd_;
  duPlugin* target = captured ? capture_ : hover_;
  if (enabled_live(target)) {
    if (msg == WM_MOUSEHOVER) {
      target->OnMouseHover(x, y);
    } else {
      target->OnMouseLeave(x, y);
    }
    if (destroyed_) return 0;
    if (is_live(target)) {
      // A leave carries no position, so the host gets 0, 0 for it.
      target->NotifyUser(msg == WM_MOUSEHOVER ? DUM_MOUSEHOVER : DUM_MOUSELEAVE, msg == WM_MOUSEHOVER ? x : 0,
                         msg == WM_MOUSEHOVER ? y : 0);
    }
    if (destroyed_) return 0;
  }
  return CallPrevious(msg, w, l);
}
