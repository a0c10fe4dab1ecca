// CDialog: templates found through the resource modules, modal and modeless dialogs tied to
// their objects, and the data exchange of texts and controls.
#include "platform/framework/dialog.h"

#include <mutex>
#include <optional>
#include <vector>

#include "platform/framework/app.h"
#include "platform/framework/internal/wnd_internal.h"
#include "platform/gdi/icon.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_template.h"
#include "platform/window/messagebox.h"
#include "platform/user/internal/dialog_internal.h"

// Builds dialogs from resource templates and ties each window to its CDialog object. DoModal and
// Create both go through make, which finds the template, arranges the tie and creates the window;
// DoModal then runs the modal loop. Values travel through UpdateData, which runs DoDataExchange
// once in the direction asked for and reports whether a DDX_ function failed. The list of added
// modules is shared by all threads under a mutex.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

struct ResourceModules {
  std::mutex mu;
  std::vector<HINSTANCE> modules;
};

ResourceModules& resource_modules() {
  static auto* m = new ResourceModules;  // read by any thread until the process ends
  return *m;
}

// The template `id` of `first`, else of the added modules in the order they were added.
std::optional<vexo::DialogTemplate> find_template(HINSTANCE first, UINT id, HINSTANCE* found_in) {
  // The list is copied under the lock and searched after it is released, so loading a template
  // never holds up a thread that adds a module.
  std::vector<HINSTANCE> order{first};
  {
    std::lock_guard<std::mutex> lock(resource_modules().mu);
    order.insert(order.end(), resource_modules().modules.begin(), resource_modules().modules.end());
  }
  for (HINSTANCE module : order) {
    if (std::optional<vexo::DialogTemplate> t = vexo::load_dialog_template(module, MAKEINTRESOURCEW(id))) {
      *found_in = module;
      return t;
    }
  }
  return std::nullopt;
}

// The dialog procedure of framework dialogs: WM_INITDIALOG to OnInitDialog; every other message
// has been offered to the object already (AfxWndProc comes first).
INT_PTR CALLBACK framework_dialog_proc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return FALSE;
  auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
  // The result tells the dialog manager whether to set the default focus; without a CDialog
  // object, TRUE lets it do so.
  return dialog ? dialog->OnInitDialog() : TRUE;
}

}  // namespace

void AfxAddResourceModule(HINSTANCE module) {
  std::lock_guard<std::mutex> lock(resource_modules().mu);
  resource_modules().modules.push_back(module);
}

void DDX_Text(CDataExchange* dx, int id, std::u16string& value) {
  HWND item = GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
  if (!item) {
    dx->Fail();
    return;
  }
  if (!dx->m_bSaveAndValidate) {
    SetWindowTextW(item, value.c_str());
    return;
  }
  // The extra character holds the terminator: a text of 5 gets a buffer of 6, GetWindowTextW
  // returns 5, and the resize below drops the spare one.
  std::u16string text(static_cast<size_t>(std::max(0, GetWindowTextLengthW(item))) + 1, u'\0');
  const int n = GetWindowTextW(item, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(0, n)));
  value = std::move(text);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // UpdateData runs at start and again on OK, so later passes must leave a control that is already
  // tied alone.
  if (control.m_hWnd) return;
  if (!control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd)) dx->Fail();
}

CDialog::CDialog(UINT template_id, CWnd* parent) : m_nIDHelp(template_id), parent_(parent) {}

HWND CDialog::make(HWND owner, bool show) {
  HINSTANCE module = nullptr;
  std::optional<vexo::DialogTemplate> t = find_template(m_hInstance, m_nIDHelp, &module);
  // One object drives one window at a time, so a second call while m_hWnd is set fails.
  if (!t || m_hWnd) return nullptr;
  if (!show) t->style &= ~WS_VISIBLE;  // a modal dialog is shown by its loop
  // Must be in place before the window is created, so that even its first messages reach this
  // object.
  vexo::framework::TieNextWindow tie_next(this);
  HWND dialog = vexo::user::create_dialog(module, *t, owner, framework_dialog_proc, 0, show);
  // The handle counts only while this object is still tied to it.
  return dialog && dialog == m_hWnd ? dialog : nullptr;
}

INT_PTR CDialog::DoModal() {
  CWnd* parent = parent_;
  // The main window stands in for this call only; parent_ stays null. Create has no such fallback,
  // and a null parent there means no owner.
  if (!parent && AfxGetApp()) parent = AfxGetApp()->m_pMainWnd;
  HWND owner = vexo::user::modal_owner(parent ? parent->m_hWnd : nullptr);
  HWND dialog = make(owner, false);
  if (!dialog) return -1;
  return vexo::user::run_modal_dialog(dialog, owner, [](MSG* msg) { return vexo::framework::pre_translate(msg) != FALSE; });
}

BOOL CDialog::Create(UINT template_id, CWnd* parent) {
  m_nIDHelp = template_id;
  parent_ = parent;
  return make(parent ? parent->m_hWnd : nullptr, true) != nullptr;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::UpdateData(BOOL save) {
  CDataExchange dx(this, save);
  DoDataExchange(&dx);
  return dx.failed() ? FALSE : TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange leaves the dialog open with its controls as they are.
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // Only keyboard messages go to the dialog manager; others, such as mouse messages, return FALSE
  // and are dispatched normally.
  if (!m_hWnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  return IsDialogMessageW(m_hWnd, msg);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnCommand(WPARAM w, LPARAM) {
  // BN_CLICKED is 0, so a w of 0x00000001 is a click on IDOK, while other notifications from the
  // same control fall through as unhandled.
  if (HIWORD(w) != BN_CLICKED) return FALSE;
  switch (LOWORD(w)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
  }
}
