// CDC: a thin holder of a device context (HDC) for the framework's classes; CPaintDC and
// CClientDC get and give back the DC of a window's painting and client area. A CDC made by
// CreateCompatibleDC deletes its DC; an attached one leaves it to its owner (Detach first or not).
#pragma once

#include "platform/framework/wnd.h"
#include "platform/gdi/dc.h"
#include "platform/user/paint.h"

class VEXO_EXPORT CDC : public CObject {
  DECLARE_DYNAMIC(CDC);

 public:
  CDC() = default;
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;

  HDC GetSafeHdc() const { return m_hDC; }
  // Holds `dc` without owning it. FALSE when a DC is held already or `dc` is null.
  BOOL Attach(HDC dc);
  HDC Detach();
  // Makes and owns a memory DC compatible with `dc` (null: the screen).
  BOOL CreateCompatibleDC(CDC* dc);
  // Deletes an owned DC.
  BOOL DeleteDC();

  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  // Fills `rect` with `color`.
  void FillSolidRect(const RECT& rect, COLORREF color);

 private:
  bool owned_ = false;
};

// BeginPaint on construction, EndPaint on destruction.
class VEXO_EXPORT CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps{};

 private:
  HWND hwnd_;
};

// GetDC on construction, ReleaseDC on destruction.
class VEXO_EXPORT CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 private:
  HWND hwnd_;
};
