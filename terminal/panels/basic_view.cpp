/*
 * Creates one account list inside the view, stretches it over the view's client area on each size
 * change and passes its double-click messages on. OnCreate stores the list's handle and object,
 * OnSize relies on the handle, and WM_DESTROY clears both.
 */
#include "terminal/panels/basic_view.h"

#include "base/memoryfactory/vexo_memory_pool.h"
#include "shared/messages.h"

int CVexoBasicView::OnCreate(CREATESTRUCTW* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  RegisterBasicList();
  m_hModuleWnd = CreateWindowExW(0, CVexoBasicList::kClassName, u"basiclist", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                 m_hWnd, nullptr, cs ? cs->hInstance : nullptr, nullptr);
  m_pList = static_cast<CVexoBasicList*>(vexoModuleWnd::FromHandle(m_hModuleWnd));
  if (m_pList != nullptr) {
    m_pList->CreateList(m_nKind);
    m_pList->m_hHostWnd = m_hWnd;
  }
  return 0;
}

void CVexoBasicView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // There is no list to size when its creation failed or when WM_DESTROY has already cleared the
  // handle.
  if (m_hModuleWnd == nullptr) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  ::MoveWindow(m_hModuleWnd, 0, 0, client.right, client.bottom, TRUE);
}

BOOL CVexoBasicView::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (msg == WM_VEXO_CHILD_DBLCLK) {
    *result = OnListDblClk(w, l);
    return TRUE;
  }
  if (msg == WM_DESTROY) {
    // Windows sends WM_DESTROY to a parent before its children, so the pointer is dropped before
    // the list goes.
    m_pList = nullptr;
    m_hModuleWnd = nullptr;
  }
  return CWnd::OnWndMsg(msg, w, l, result);
}

LRESULT CVexoBasicView::OnListDblClk(WPARAM w, LPARAM l) {
  if (!PostMessageW(m_hNotifyWnd, WM_VEXO_CHILD_DBLCLK, w, l)) {
    void* block = reinterpret_cast<void*>(w);
    vexo_memory_release(block);
  }
  return 0;
}
