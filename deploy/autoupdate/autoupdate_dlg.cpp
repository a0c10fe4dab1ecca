/*
 * Shows the update dialog and drives the runner behind it. A one-shot timer starts the runner
 * after the dialog is up; if it cannot start, or the user cancels, the runner is stopped, the
 * product restarted and the dialog ended. The runner's shared state holds the home folder, the
 * stop event and the window to notify.
 */
#include "deploy/autoupdate/autoupdate_dlg.h"

#include "platform/gdi/icon.h"
#include "platform/user/user.h"
#include "platform/user/window_icons.h"
#include "platform/window/window.h"

namespace vexo::autoupdate {
namespace {

std::shared_ptr<UpdateShared> make_shared_state(const std::u16string& home) {
  auto shared = std::make_shared<UpdateShared>();
  shared->home = home;
  // A manual-reset event, initially unset: once set, it stays set for every later wait.
  shared->stop = share_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  return shared;
}

}  // namespace

CvexoAutoUpdateDlg::CvexoAutoUpdateDlg(const std::u16string& home, CWnd* parent)
    : CDialog(kTemplateId, parent), runner_(make_shared_state(home)) {}

// Also covers a dialog that ended without going through OnCancel.
CvexoAutoUpdateDlg::~CvexoAutoUpdateDlg() { runner_.Stop(); }

BOOL CvexoAutoUpdateDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Stored before the timer is set, so the window is known by the time the runner starts.
  runner_.shared().notify = m_hWnd;
  // The program's icon 128 as the window's big and small icon (the caption shows it).
  icon_ = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  SetTimer(kStartTimer, 1000);
  return TRUE;
}

void CvexoAutoUpdateDlg::OnTimer(UINT_PTR id) {
  if (id != kStartTimer) return;
  // The timer would otherwise fire every second and call Start again.
  KillTimer(kStartTimer);
  if (!runner_.Start()) OnCancel();
}

void CvexoAutoUpdateDlg::OnCancel() {
  KillTimer(kStartTimer);
  // The runner is stopped before the product is started again, and the dialog ends last.
  worker_ended_ = runner_.Stop();
  product_started_ = RestartProduct(runner_.shared().home);
  EndDialog(IDCANCEL);
}

LRESULT CvexoAutoUpdateDlg::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_QUERYDRAGICON) return reinterpret_cast<LRESULT>(icon_);
  return CDialog::WindowProc(msg, w, l);
}

void CvexoAutoUpdateDlg::OnPaint() {
  if (!IsIconic(m_hWnd)) {
    CDialog::OnPaint();
    return;
  }
  // Minimised: the icon centred in the client area.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client{};
  GetClientRect(&client);
  const int size = GetSystemMetrics(SM_CXICON);
  // The + 1 rounds an odd gap up: a client width of 37 with a 32-pixel icon gives x = 3.
  DrawIconEx(dc, (client.right - size + 1) / 2, (client.bottom - size + 1) / 2, icon_, size, size, 0, nullptr, DI_NORMAL);
  EndPaint(m_hWnd, &ps);
}

void CvexoAutoUpdateDlg::OnDestroy() {
  // The window lets go of the icon before it is destroyed.
  SendMessage(WM_SETICON, ICON_BIG, 0);
  SendMessage(WM_SETICON, ICON_SMALL, 0);
  if (icon_ != nullptr) {
    DestroyIcon(icon_);
    icon_ = nullptr;
  }
  CDialog::OnDestroy();
}

}  // namespace vexo::autoupdate
