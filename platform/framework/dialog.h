// CDialog: a dialog built from a template of the program's resources (platform/user/dialog.h),
// driven by a framework object, modal (DoModal) or modeless (Create). CDataExchange and the DDX_
// functions move values between the dialog's controls and the object's members
// (DoDataExchange, run by UpdateData).
//
// The dialog is tied to the object (platform/framework/wnd.h) before its first message. Its
// WM_INITDIALOG reaches OnInitDialog (which runs UpdateData(FALSE)); IDOK and IDCANCEL commands
// (Enter, Escape, the close box, the buttons) reach OnOK (UpdateData(TRUE), then EndDialog(IDOK))
// and OnCancel (EndDialog(IDCANCEL)). PreTranslateMessage gives the dialog's messages to the
// dialog manager (IsDialogMessageW).
//
// Templates are looked up by id in the object's resource module (m_hInstance: null, the program,
// unless set) and then in the modules added with AfxAddResourceModule.
//
// Threads: a dialog runs on the thread that calls DoModal or Create.
#pragma once

#include <string>

#include "platform/framework/wnd.h"
#include "platform/window/messagebox.h"  // IDOK, IDCANCEL

// What UpdateData gives DoDataExchange.
class VEXO_EXPORT CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}

  CWnd* m_pDlgWnd;          // the dialog
  BOOL m_bSaveAndValidate;  // TRUE: from the controls to the members; FALSE: the other way
  // Marks the exchange as failed (UpdateData then returns FALSE).
  void Fail() { failed_ = true; }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

// The text of the dialog's control `id` and `value`. A missing control fails the exchange.
VEXO_EXPORT void DDX_Text(CDataExchange* dx, int id, std::u16string& value);
// Ties `control` to the dialog's control `id` (SubclassDlgItem) the first time. A missing control
// fails the exchange.
VEXO_EXPORT void DDX_Control(CDataExchange* dx, int id, CWnd& control);

class VEXO_EXPORT CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog);

 public:
  // A dialog of template `template_id`, owned by `parent` (null: the application's main window).
  explicit CDialog(UINT template_id = 0, CWnd* parent = nullptr);

  HINSTANCE m_hInstance = nullptr;  // the module whose resources are searched first
  UINT m_nIDHelp = 0;               // the template id

  // Runs the dialog modally: its owner (the top-level window of `parent`) is disabled meanwhile;
  // the loop offers each message as the application's loop does (app.h). Returns the value given
  // to EndDialog; 0 when a WM_QUIT ended it (posted again for the outer loop); -1 when the
  // dialog cannot be made.
  virtual INT_PTR DoModal();
  // Makes the dialog modeless (shown when its template has WS_VISIBLE). FALSE when it cannot be.
  virtual BOOL Create(UINT template_id, CWnd* parent = nullptr);
  // Ends a modal dialog with `result`.
  void EndDialog(int result);
  // Runs DoDataExchange; FALSE when an exchange failed.
  BOOL UpdateData(BOOL save = TRUE);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  virtual void DoDataExchange(CDataExchange* dx);
  BOOL OnCommand(WPARAM w, LPARAM l) override;

 private:
  // CWnd's Create (a child window of any class) stays out of a dialog's interface: a dialog is
  // made from its template by the Create above.
  using CWnd::Create;
  HWND make(HWND owner, bool show);

  CWnd* parent_;
};

// Adds a module whose resources dialogs search after their own (a library's templates).
VEXO_EXPORT void AfxAddResourceModule(HINSTANCE module);
