// The two tooltips of a chart pane. CVexoToolTip is a borderless popup (template 6174) that shows
// a rounded speech bubble with three texts while the mouse rests on a rectangle registered with
// AddTip (the pane's signal marks). CToolTipControlEx adds small operations to the platform's
// tooltip control (delays, width, activation, removing every copy of a tool).
//
// Ownership: each pane embeds one CVexoToolTip and two CToolTipControlEx. The tip owns its copies
// of the items and its two shape regions; the pane destroys the tip's window with its own.
// Threads: the UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/dialog.h"
#include "platform/framework/tooltip_ctrl.h"
#include "shared/export.h"

inline constexpr UINT kTipDialogTemplate = 6174;

struct tagTipItem {
  RECT area;  // pane client coordinates
  std::u16string text1;
  std::u16string text2;
  std::u16string text3;
};

class VEXO_EXPORT CVexoToolTip : public CDialog {
  DECLARE_DYNAMIC(CVexoToolTip);

 public:
  static constexpr UINT_PTR kHideTimer = 1;

  // The object only; the window is made by the pane (vexoChartBase::CreateTipDialog).
  explicit CVexoToolTip(CWnd* parent = nullptr);
  ~CVexoToolTip() override;

  void SetHideDelay(int milliseconds) { m_hideDelay = milliseconds; }
  void SetBkColor(COLORREF color) { m_bkColor = color; }
  // Registers a tip for `area` (pane client coordinates); a later item wins where areas overlap.
  void AddTip(RECT area, const std::u16string& text1, const std::u16string& text2, const std::u16string& text3);
  void ClearTips() { m_items.clear(); }

  RECT m_clientRect = {};
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_hideDelay = 500;
  std::vector<tagTipItem> m_items;
  tagTipItem m_current = {};
  bool m_hasCurrent = false;
  COLORREF m_bkColor = 0x292929;
  HRGN m_roundRgn = nullptr;  // the bubble's body, client coordinates
  HRGN m_arrowRgn = nullptr;  // its pointer
  int32_t m_mouseInside = 0;
  int32_t m_showing = 0;

 protected:
  BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
  void OnTimer(UINT_PTR id) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(HDC dc) override;

 private:
  // WM_VEXO_TIP_MOUSEMOVE: the pane's mouse at `point` of `pane`.
  void on_pane_mouse(HWND pane, POINT point);
  void drop_regions();
};

class VEXO_EXPORT CToolTipControlEx : public CToolTipCtrl {
  DECLARE_DYNAMIC(CToolTipControlEx);

 public:
  CToolTipControlEx() = default;

  // Kind 1 reshow, 2 auto-pop, 3 initial: the previous delay of that kind, the new one set from
  // the low 16 bits; any other kind -1 and nothing changes.
  int SetDelayTime(UINT kind, int milliseconds);
  void SetMaxTipWidth(int width) { CToolTipCtrl::SetMaxTipWidth(width); }
  // Notes the state and activates or deactivates the control.
  void Activate(BOOL active);
  // Removes the tool (window, id) `times` times over, so that no duplicate stays.
  void DelTools(CWnd* window, UINT id, int times);

  int32_t m_active = 0;
};
