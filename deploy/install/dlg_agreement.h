// DlgAgreement: the installer's user agreement (dialog template 135, "用户协议"): the agreement
// text in a read-only, scrolling text box, put there when the dialog opens. The dialog has no
// buttons; the close box ends it. Modal on the installer's frame (UI thread).
#pragma once

#include "platform/framework/framework.h"

namespace vexo::deploy {

// The agreement text the dialog shows.
extern const char16_t kUserAgreementText[];

class DlgAgreement : public CDialog {
 public:
  static constexpr UINT kTemplateId = 135;
  static constexpr int kTextBox = 1000;

  explicit DlgAgreement(CWnd* parent = nullptr) : CDialog(kTemplateId, parent) {}

 protected:
  BOOL OnInitDialog() override;
};

}  // namespace vexo::deploy
