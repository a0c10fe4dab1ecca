// CFrameWnd: the frame window made from a resource id, closed by destroying it.
#include "platform/framework/frame.h"

#include <map>

#include "platform/framework/app.h"
#include "platform/framework/internal/wnd_internal.h"
#include "platform/gdi/icon.h"
#include "platform/user/class_info.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

namespace {

// The icon `resource_id` of the program's own resources ("res/<program>/<id>.ico"; the system
// has no icons of such numbers), or null. Loaded once per id and kept while the program runs:
// the window class that shows it is shared by every frame.
HICON frame_icon(UINT resource_id) {
  static std::map<UINT, HICON> icons;  // frames are made on the UI thread
  const auto known = icons.find(resource_id);
  if (known != icons.end()) return known->second;
  auto* icon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(resource_id)), IMAGE_ICON,
                                             32, 32, 0));
  if (icon != nullptr) icons.emplace(resource_id, icon);
  return icon;
}

}  // namespace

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
  if (HICON icon = frame_icon(resource_id)) SetClassLongPtrW(m_hWnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
  return TRUE;
}

void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::PostNcDestroy() { delete this; }
