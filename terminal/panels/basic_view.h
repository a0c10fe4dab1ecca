// CVexoBasicView: the child window that hosts one account list (CVexoBasicList, module window
// "basiclist" of class "@VEXOBASICLIST") and hands the list's row double clicks on to the window
// that wants them (m_hNotifyWnd, the main frame).
//
// The creator sets m_nKind and m_hNotifyWnd, then creates the view. The module window is a child
// of the view and is destroyed with it (the module registry deletes m_pList then).
// WM_VEXO_CHILD_DBLCLK carries a pool block (see basic_list.h): the view posts it on unchanged,
// and releases it itself when that post fails. Threads: the UI thread only.
#pragma once

#include <cstdint>

#include "platform/framework/wnd.h"
#include "terminal/panels/basic_list.h"

class CVexoBasicView : public CWnd {
 public:
  int32_t m_nKind = 0;
  HWND m_hModuleWnd = nullptr;
  HWND m_hNotifyWnd = nullptr;
  CVexoBasicList* m_pList = nullptr;

 protected:
  int OnCreate(CREATESTRUCTW* cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
  // Posts WM_VEXO_CHILD_DBLCLK with the same parameters to m_hNotifyWnd. 0.
  LRESULT OnListDblClk(WPARAM w, LPARAM l);
};
