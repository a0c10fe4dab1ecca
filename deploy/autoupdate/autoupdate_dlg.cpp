#include "deploy/autoupdate/autoupdate_dlg.h"

#include "platform/gdi/icon.h"
#include "platform/window/window.h"

namespace vexo::autoupdate {
namespace {

std::shared_ptr<UpdateShared> make_shared_state(const std::u16string& home) {
  auto shared = std::make_shared<UpdateShared>();
  shared->home = home;
  shared->stop = share_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  return shared;
}

}  // namespace

CvexoAutoUpdateDlg::CvexoAutoUpdateDlg(const std::u16string& home, CWnd* parent)
    : CDialog(kTemplateId, parent), runner_(make_shared_state(home)) {}

CvexoAutoUpdateDlg::~CvexoAutoUpdateDlg() { runner_.Stop(); }

BOOL CvexoAutoUpdateDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  runner_.shared().notify = m_hWnd;
  // The application icon; the platform's windows draw no icon of their own, so it is kept for
  // the program's resources only.
  icon_ = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
  SetTimer(kStartTimer, 1000);
  return TRUE;
}

void CvexoAutoUpdateDlg::OnTimer(UINT_PTR id) {
  if (id != kStartTimer) return;
  KillTimer(kStartTimer);
  if (!runner_.Start()) OnCancel();
}

void CvexoAutoUpdateDlg::OnCancel() {
  KillTimer(kStartTimer);
  worker_ended_ = runner_.Stop();
  product_started_ = RestartProduct(runner_.shared().home);
  EndDialog(IDCANCEL);
}

void CvexoAutoUpdateDlg::OnDestroy() {
  if (icon_ != nullptr) {
    DestroyIcon(icon_);
    icon_ = nullptr;
  }
  CDialog::OnDestroy();
}

}  // namespace vexo::autoupdate
