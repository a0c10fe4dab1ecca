// CToolTipCtrl: the tooltip control's messages behind the framework's calls.
#include "platform/framework/tooltip_ctrl.h"

// Turns each call into a TTM_* message to the tied tooltip window, which holds the tools, delays,
// width and colours; the object keeps no copy. Create has to succeed before the other calls have a
// window to talk to. Calls that name a tool describe it through tool_of, so adding, changing and
// removing agree on its identity.
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  if (!parent || !parent->m_hWnd) return FALSE;
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, parent->m_hWnd, nullptr);
}

TOOLINFOW CToolTipCtrl::tool_of(CWnd* wnd, UINT_PTR id) const {
  TOOLINFOW ti{};
  ti.cbSize = sizeof(TOOLINFOW);
  ti.hwnd = wnd ? wnd->m_hWnd : nullptr;
  ti.uId = id;
  // Id 0 means the whole window: the handle itself becomes the id, marked by TTF_IDISHWND.
  if (id == 0 && wnd) {
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  }
  return ti;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect, UINT_PTR id) {
  if (!wnd || !wnd->m_hWnd) return FALSE;
  // A rectangle or an id alone is not enough. AddTool(w, text, nullptr, 7) makes a whole-window
  // tool, which DelTool(w) finds and DelTool(w, 7) does not.
  const bool rect_tool = rect && id != 0;
  TOOLINFOW ti = tool_of(wnd, rect_tool ? id : 0);
  if (rect_tool) ti.rect = *rect;
  ti.lpszText = const_cast<LPWSTR>(text);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  TOOLINFOW ti = tool_of(wnd, id);
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id) {
  TOOLINFOW ti = tool_of(wnd, id);
  ti.lpszText = const_cast<LPWSTR>(text);
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }

void CToolTipCtrl::Activate(BOOL active) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(active)); }

void CToolTipCtrl::RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }

void CToolTipCtrl::SetDelayTime(DWORD kind, int ms) {
  // Only the low word carries the delay: 70000 is sent as 70000 - 65536 = 4464.
  SendMessage(TTM_SETDELAYTIME, kind, MAKELPARAM(static_cast<WORD>(ms & 0xFFFF), 0));
}

int CToolTipCtrl::GetDelayTime(DWORD kind) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, kind)); }

int CToolTipCtrl::SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }

void CToolTipCtrl::SetTipBkColor(COLORREF color) { SendMessage(TTM_SETTIPBKCOLOR, color); }

void CToolTipCtrl::SetTipTextColor(COLORREF color) { SendMessage(TTM_SETTIPTEXTCOLOR, color); }

void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }
