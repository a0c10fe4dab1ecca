// CSetTextDialog: the template and the exchange of m_text with edit 6002; OK and Cancel are the
// dialog's own.
#include "ui/windowbase/chart/set_text_dialog.h"

#include "ui/windowbase/modules/library_start.h"

IMPLEMENT_DYNAMIC(CSetTextDialog, CDialog)

CSetTextDialog::CSetTextDialog(CWnd* parent) : CDialog(kSetTextTemplate, parent) {
  m_hInstance = vexoWindowBaseInstance();
}

void CSetTextDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, kSetTextEdit, m_text);
}
