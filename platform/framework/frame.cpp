// CFrameWnd: the frame window made from a resource id, closed by destroying it.
#include "platform/framework/frame.h"

#include "platform/framework/app.h"
#include "platform/framework/internal/wnd_internal.h"
#include "platform/gdi/icon.h"
#include "platform/user/class_info.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  static const LPCWSTR frame_class =
      vexo::framework::register_framework_class(u"AfxFrameOrView", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
  if (!cs.lpszClass) cs.lpszClass = frame_class;
  return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resource_id, DWORD style, CWnd* parent) {
  std::u16string title = m_strTitle;
  if (title.empty() && AfxGetApp() && AfxGetApp()->m_pszAppName) title = AfxGetApp()->m_pszAppName;
  if (!CreateEx(0, nullptr, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                parent ? parent->m_hWnd : nullptr, nullptr)) {
    return FALSE;
  }
  if (HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(resource_id))) {
    SetClassLongPtrW(m_hWnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
  }
  return TRUE;
}

void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::PostNcDestroy() { delete this; }
