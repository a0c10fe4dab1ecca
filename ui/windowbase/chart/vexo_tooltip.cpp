// CVexoToolTip: the bubble tip of a pane's registered rectangles; CToolTipControlEx: the small
// operations on the platform's tooltip control.
#include "ui/windowbase/chart/vexo_tooltip.h"

#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/region.h"
#include "platform/user/paint.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/library_start.h"

// Shows a speech bubble under a registered rectangle while the mouse is over it, and wraps a few
// calls of the tooltip control. The pane forwards its mouse moves as WM_VEXO_TIP_MOUSEMOVE; a hit
// copies the item to m_current, places the window and has it painted, a miss starts the hide
// timer. Painting also cuts the window to the bubble's shape and keeps the two regions that
// OnMouseMove tests. The timer hides the window once neither m_showing nor m_mouseInside is set,
// so the mouse may move from the pane onto the bubble.
IMPLEMENT_DYNAMIC(CVexoToolTip, CDialog)
IMPLEMENT_DYNAMIC(CToolTipControlEx, CToolTipCtrl)

namespace {

constexpr COLORREF kTipTextColor = 0xE6E6E6;

// The right and bottom edges are outside, so of two rectangles that share an edge one at most is
// hit.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// An empty text measures 0 x 0. The previous font is selected back, so the shared font does not
// stay in the DC.
SIZE extent(HDC dc, HFONT font, const std::u16string& text) {
  SIZE size{};
  if (text.empty()) return size;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (old) SelectObject(dc, old);
  return size;
}

void write(HDC dc, HFONT font, int x, int y, const std::u16string& text) {
  if (text.empty()) return;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
  if (old) SelectObject(dc, old);
}

}  // namespace

CVexoToolTip::CVexoToolTip(CWnd* parent) : CDialog(kTipDialogTemplate, parent) {
  m_hInstance = vexoWindowBaseInstance();
}

// The window goes first, while the regions its mouse handler tests still exist.
CVexoToolTip::~CVexoToolTip() {
  if (m_hWnd) DestroyWindow();
  drop_regions();
}

void CVexoToolTip::drop_regions() {
  if (m_roundRgn) DeleteObject(m_roundRgn);
  if (m_arrowRgn) DeleteObject(m_arrowRgn);
  m_roundRgn = m_arrowRgn = nullptr;
}

void CVexoToolTip::AddTip(RECT area, const std::u16string& text1, const std::u16string& text2,
                          const std::u16string& text3) {
  m_items.push_back(tagTipItem{area, text1, text2, text3});
}

BOOL CVexoToolTip::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (msg == WM_VEXO_TIP_MOUSEMOVE) {
    // The casts to short keep the sign: 0xFFFF is -1, not 65535.
    const POINT point{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
    on_pane_mouse(reinterpret_cast<HWND>(w), point);
    *result = 0;
    return TRUE;
  }
  return CDialog::OnWndMsg(msg, w, l, result);
}

void CVexoToolTip::on_pane_mouse(HWND pane, POINT point) {
  // Searched from the back, which lets the item added last win.
  auto hit = std::find_if(m_items.rbegin(), m_items.rend(), [&](const tagTipItem& item) { return inside(item.area, point); });
  if (hit == m_items.rend()) {
    m_showing = 0;
    if (::IsWindowVisible(m_hWnd)) {
      // Restarting the timer counts the delay from the latest move outside; a negative delay
      // counts as 0.
      KillTimer(kHideTimer);
      SetTimer(kHideTimer, static_cast<UINT>(std::max(0, m_hideDelay)), nullptr);
    }
    return;
  }
  // The bubble hangs from the middle of the area's lower edge. The window starts 30 to the left of
  // it because the pointer's tip is at x = 30: an area from 100 to 120 gives 110, and the window
  // starts at 80.
  POINT anchor{(hit->area.left + hit->area.right) / 2, hit->area.bottom};
  ::ClientToScreen(pane, &anchor);
  // A copy, so painting does not depend on m_items after ClearTips.
  m_current = *hit;
  m_hasCurrent = true;
  m_showing = 1;
  ::SetWindowPos(m_hWnd, nullptr, anchor.x - 30, anchor.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  RECT client{};
  GetClientRect(&client);
  m_clientRect = client;
}

void CVexoToolTip::OnTimer(UINT_PTR id) {
  if (id != kHideTimer) return;
  // While either flag is set the timer keeps running and asks again at its next tick.
  if (!m_mouseInside && !m_showing) {
    KillTimer(kHideTimer);
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

void CVexoToolTip::OnMouseMove(UINT, POINT point) {
  const bool over = (m_roundRgn && PtInRegion(m_roundRgn, point.x, point.y)) ||
                    (m_arrowRgn && PtInRegion(m_arrowRgn, point.x, point.y));
  // With the capture held, the move that leaves the bubble still arrives here and clears
  // m_mouseInside.
  if (over) {
    ::SetCapture(m_hWnd);
    m_mouseInside = 1;
  } else {
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    m_mouseInside = 0;
  }
}

BOOL CVexoToolTip::OnEraseBkgnd(HDC) { return TRUE; }

void CVexoToolTip::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  RECT client{};
  GetClientRect(&client);
  m_clientRect = client;
  m_width = client.right - client.left;
  m_height = client.bottom - client.top;
}

void CVexoToolTip::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (!m_hasCurrent) {
    EndPaint(m_hWnd, &ps);
    ::ShowWindow(m_hWnd, SW_HIDE);
    return;
  }
  RECT client{};
  GetClientRect(&client);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = mem ? CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom)) : nullptr;
  if (bitmap) {
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    vexoFillSolidRect(mem, &client, m_bkColor);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, kTipTextColor);
    HFONT big = SharedFonts.font(20);
    HFONT small = SharedFonts.font(18);
    const SIZE s1 = extent(mem, big, m_current.text1);
    const SIZE s2 = extent(mem, big, m_current.text2);
    const SIZE s3 = extent(mem, small, m_current.text3);
    write(mem, big, 30, 30, m_current.text1);
    // The second text starts 20 past the end of the first, or further right so that it ends level
    // with the third. Widths 60, 40 and 200 give max(110, 190) = 190, and both end at 230.
    write(mem, big, std::max(s1.cx + 50, s3.cx + 30 - s2.cx), 30, m_current.text2);
    write(mem, small, 30, s1.cy + 30, m_current.text3);

    const int w = std::max(s3.cx, s1.cx + s2.cx);
    // Each paint makes new regions; the old ones would leak otherwise.
    drop_regions();
    m_roundRgn = CreateRoundRectRgn(0, 10, w + 80, 100, 20, 20);
    const POINT arrow[3] = {{30, 0}, {40, 10}, {20, 10}};
    m_arrowRgn = CreatePolygonRgn(arrow, 3, ALTERNATE);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    if (shape && m_roundRgn && m_arrowRgn) {
      CombineRgn(shape, m_roundRgn, m_arrowRgn, RGN_OR);
      // The picture is being drawn now: no further repaint is asked for (it would paint again).
      if (!::SetWindowRgn(m_hWnd, shape, FALSE)) DeleteObject(shape);  // the window owns it once set
    } else if (shape) {
      DeleteObject(shape);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    // A bitmap must be out of the DC before it is deleted.
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
  }
  if (mem) DeleteDC(mem);
  EndPaint(m_hWnd, &ps);
}

int CToolTipControlEx::SetDelayTime(UINT kind, int milliseconds) {
  if (kind < TTDT_RESHOW || kind > TTDT_INITIAL) return -1;
  const int previous = GetDelayTime(kind);
  // 70000 is set as 4464.
  CToolTipCtrl::SetDelayTime(kind, milliseconds & 0xFFFF);
  return previous;
}

void CToolTipControlEx::Activate(BOOL active) {
  m_active = active;
  CToolTipCtrl::Activate(active);
}

void CToolTipControlEx::DelTools(CWnd* window, UINT id, int times) {
  for (int i = 0; i < times; ++i) DelTool(window, id);
}
