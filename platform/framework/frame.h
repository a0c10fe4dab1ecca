// CFrameWnd: a program's top-level frame window. Frames are made with new and delete themselves
// once their window is gone (PostNcDestroy). Closing the frame (WM_CLOSE) destroys it; when it is
// the application's main window the message loop then ends (app.h).
#pragma once

#include <string>

#include "platform/framework/wnd.h"

class VEXO_EXPORT CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd);

 public:
  CFrameWnd() = default;

  std::u16string m_strTitle;  // the caption LoadFrame gives; empty: the application's name

  // Makes the frame window from resource `resource_id`: a top-level window of `style` owned by
  // `parent` (or none) at the default place and size, titled m_strTitle, whose class shows the
  // icon `resource_id` of the program's resources when there is one. PreCreateWindow may choose
  // another class; the default is "AfxFrameOrView" (redraw on resize, double clicks, arrow
  // cursor, COLOR_WINDOW background). FALSE when the window cannot be made.
  virtual BOOL LoadFrame(UINT resource_id, DWORD style = WS_OVERLAPPEDWINDOW, CWnd* parent = nullptr);

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

 protected:
  void OnClose() override;
  void PostNcDestroy() override;
};
