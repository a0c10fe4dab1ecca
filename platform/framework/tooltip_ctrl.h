// CToolTipCtrl: a framework object over a "tooltips_class32" window (platform/user/commctrl.h):
// tools of a window, relayed mouse messages, delays, width and colours. The object is tied to
// the tooltip window like any CWnd; its owner window keeps it alive as long as the tools are used.
#pragma once

#include "platform/framework/wnd.h"
#include "platform/user/commctrl.h"

class VEXO_EXPORT CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl);

 public:
  CToolTipCtrl() = default;

  // Makes the tooltip window, a topmost popup owned by `parent`, with TTS_* `style`. FALSE when it
  // cannot be made (no common controls registered, no parent window).
  virtual BOOL Create(CWnd* parent, DWORD style = 0);
  // Adds a tool of `wnd` showing `text`: with both a rectangle (client coordinates) and a non-zero
  // id, that rectangle under that id; else the whole window (TTF_IDISHWND). FALSE when refused.
  BOOL AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect = nullptr, UINT_PTR id = 0);
  // Removes the first tool (wnd, id) (the whole-window tool of `wnd` for id 0).
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  // Changes the text of the tool (wnd, id).
  void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id = 0);
  int GetToolCount() const;
  void Activate(BOOL active);
  // Offers a mouse message of a tool's window (TTM_RELAYEVENT).
  void RelayEvent(MSG* msg);
  // Sets the delay of `kind` (TTDT_RESHOW, TTDT_AUTOPOP, TTDT_INITIAL; TTDT_AUTOMATIC all three
  // from one value) to the low 16 bits of `ms`.
  void SetDelayTime(DWORD kind, int ms);
  int GetDelayTime(DWORD kind) const;
  // Wraps tips at `width` pixels; returns the previous maximum (-1: none).
  int SetMaxTipWidth(int width);
  void SetTipBkColor(COLORREF color);
  void SetTipTextColor(COLORREF color);
  void Pop();

 private:
  // CWnd's Create (a child window of any class) stays out of a tooltip's interface: the tooltip
  // window is made by the Create above.
  using CWnd::Create;
  TOOLINFOW tool_of(CWnd* wnd, UINT_PTR id) const;
};
