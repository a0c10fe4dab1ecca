// CDC, CPaintDC and CClientDC.
#include "platform/framework/dc.h"

#include "platform/user/internal/paint_util.h"

// Wraps one HDC with a flag that says whether the wrapper must delete it: only CreateCompatibleDC
// sets the flag, and Attach borrows. The paint and client variants borrow their DC in the
// constructor and detach it in the destructor, before the base destructor runs.
IMPLEMENT_DYNAMIC(CDC, CObject)

CDC::~CDC() { DeleteDC(); }

BOOL CDC::Attach(HDC dc) {
  if (m_hDC || !dc) return FALSE;
  m_hDC = dc;
  owned_ = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  owned_ = false;
  return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (m_hDC) return FALSE;
  m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
  owned_ = m_hDC != nullptr;
  return owned_ ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
  // A borrowed DC stays in m_hDC here; only Detach lets go of it.
  if (!m_hDC || !owned_) return FALSE;
  const BOOL deleted = ::DeleteDC(m_hDC);
  m_hDC = nullptr;
  owned_ = false;
  return deleted;
}

void CDC::FillSolidRect(const RECT& rect, COLORREF color) { vexo::user::fill_rect(m_hDC, rect, color); }

CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd->m_hWnd) { Attach(BeginPaint(hwnd_, &m_ps)); }

CPaintDC::~CPaintDC() {
  // Detach gives null when BeginPaint gave no DC, and EndPaint is then skipped.
  if (Detach()) EndPaint(hwnd_, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : hwnd_(wnd->m_hWnd) { Attach(GetDC(hwnd_)); }

CClientDC::~CClientDC() {
  if (HDC dc = Detach()) ReleaseDC(hwnd_, dc);
}
