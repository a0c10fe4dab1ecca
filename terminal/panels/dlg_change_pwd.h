// CDlgChangePwd: the password change (dialog template 325, skin window "change_pwd_dlg"). OK
// checks the old password against the log-on record's digest, the two new texts for equality and
// the new one for at least 4 characters (each refusal a prompt, the dialog stays), then sends
// tagChangePwdRequest (command 0x10004) and waits for the answer. Success stores the digest that
// was sent as the log-on record's, so later automatic log-ons use the new password; a refusal
// shows "修改失败：" and the server's text. While a change is out, OK sends nothing more.
//
// Threads: UI thread; the answer arrives as WM_VEXO_SOCKET_ANSWER, whose pool block the dialog
// releases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/panels/skin_dialog.h"

inline constexpr uint32_t kCmdChangePwd = 0x10004;

#pragma pack(push, 1)
// The password change request, 113 bytes, zeroed before it is filled.
struct tagChangePwdRequest {
  uint8_t openApiFlag;       // 0: 1 when the terminal has an open-API account
  char openApiAccount[13];   // 1: that account (empty when none)
  uint8_t kind;              // 14: 3
  char userName[16];         // 15: the log-on record's user name
  char accountKey[16];       // 31: the log-on answer's account key (no terminator when it fills)
  char oldDigest[32];        // 47: 32 upper-case hex digits, no terminator
  char newDigest[32];        // 79: same form
  uint8_t reserved[2];       // 111: zero
};
#pragma pack(pop)
static_assert(sizeof(tagChangePwdRequest) == 113);
static_assert(offsetof(tagChangePwdRequest, kind) == 14);
static_assert(offsetof(tagChangePwdRequest, userName) == 15);
static_assert(offsetof(tagChangePwdRequest, accountKey) == 31);
static_assert(offsetof(tagChangePwdRequest, oldDigest) == 47);
static_assert(offsetof(tagChangePwdRequest, newDigest) == 79);
static_assert(offsetof(tagChangePwdRequest, reserved) == 111);

// The status of the answer is the int32 at this offset; a shorter body is a failure.
inline constexpr int32_t kChangePwdStatusOffset = 16;

class CDlgChangePwd : public CSkinDialog {
 public:
  static constexpr UINT kTemplateId = 325;

  explicit CDlgChangePwd(duWindowManager* style = nullptr, CWnd* parent = nullptr);

  int OnBtnOK(duPlugin* plugin, intptr_t param1, intptr_t param2);
  // True while a change has been sent and not yet answered.
  bool ChangePending() const { return m_pending; }

  static const tagSkinEventEntry<CDlgChangePwd> _skinEventEntries[];

 protected:
  int RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) override;
  int OnCreate(CREATESTRUCTW* cs) override;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

 private:
  void OnAnswer(void* block);

  bool m_pending = false;
  std::string m_sentDigest;  // the new digest of the change out
};
