// CSetTextDialog: the modal prompt "添加文字" that asks for the text of a chart pane's text
// drawing (template 6009 of the window library: a multi-line edit 6002 in which Enter starts a
// new line, and the default button "确定").
//
// Ownership: the caller makes one on its stack per text drawing and reads m_text after IDOK.
// Threads: the UI thread, modal.
#pragma once

#include <string>

#include "platform/framework/dialog.h"
#include "shared/export.h"

inline constexpr UINT kSetTextTemplate = 6009;
inline constexpr int kSetTextEdit = 6002;

class VEXO_EXPORT CSetTextDialog : public CDialog {
  DECLARE_DYNAMIC(CSetTextDialog);

 public:
  // `parent` may be null.
  explicit CSetTextDialog(CWnd* parent);

  std::u16string m_text;  // shown when the dialog opens; the edit's text after OK (lines joined by CR LF)

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};
