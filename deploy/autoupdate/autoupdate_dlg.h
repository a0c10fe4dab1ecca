// CvexoAutoUpdateDlg: the updater's dialog (template 102, "升级助手"): a progress line and the
// cancel button "取 消". One second after it opens (timer 1) it starts the update worker; the
// worker's end and the button both come as IDCANCEL, which stops the worker (vexo::stop_thread:
// it ends at the next item), starts the product again and ends the dialog.
//
// Ownership: the dialog owns its UpdateRunner. Threads: the UI thread; the worker only posts
// WM_COMMAND IDCANCEL.
#pragma once

#include <memory>
#include <string>

#include "deploy/autoupdate/update_worker.h"
#include "platform/framework/framework.h"

namespace vexo::autoupdate {

class CvexoAutoUpdateDlg : public CDialog {
 public:
  static constexpr UINT kTemplateId = 102;
  static constexpr UINT_PTR kStartTimer = 1;
  static constexpr WORD kIconId = 128;  // the program's icon resource

  // The dialog of the home folder `home` (ending with '/').
  explicit CvexoAutoUpdateDlg(const std::u16string& home, CWnd* parent = nullptr);
  ~CvexoAutoUpdateDlg() override;

  UpdateRunner& runner() { return runner_; }
  // Whether the product was started when the dialog ended, and whether the worker had ended
  // before that.
  bool ProductStarted() const { return product_started_; }
  bool WorkerEndedBeforeRestart() const { return worker_ended_; }

 protected:
  // Sets the program's icon 128 as the window's big and small icon and timer 1 (1000 ms).
  BOOL OnInitDialog() override;
  // WM_QUERYDRAGICON: the icon; everything else as a dialog.
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  // Minimised, the icon centred; else the dialog's own painting.
  void OnPaint() override;
  // Timer 1: starts the worker once.
  void OnTimer(UINT_PTR id) override;
  // RestartProduct: stops the worker, starts the product, ends the dialog.
  void OnCancel() override;
  void OnDestroy() override;

 private:
  UpdateRunner runner_;
  HICON icon_ = nullptr;
  bool product_started_ = false;
  bool worker_ended_ = false;
};

}  // namespace vexo::autoupdate
