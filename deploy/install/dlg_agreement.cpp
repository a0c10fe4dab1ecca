/*
 * Holds the agreement text as one constant and copies it into the dialog's text box while the
 * dialog is being initialised.
 */
#include "deploy/install/dlg_agreement.h"

#include "platform/user/dialog.h"

namespace vexo::deploy {

// Neighbouring literals are joined at compile time, so each visible line break needs its own
// "\r\n"; a piece without one runs on into the next. The extern declaration in the header gives
// this const array external linkage.
const char16_t kUserAgreementText[] =
    u"Mervane金融交易终端 用户协议\r\n"
    u"\r\n"
    u"欢迎您使用Mervane金融交易终端（以下简称“本软件”）。请您在安装和使用本软件之前仔细阅读本协议。"
    u"您安装、复制或使用本软件，即表示您已阅读、理解并同意接受本协议的全部条款。\r\n"
    u"\r\n"
    u"一、软件的使用\r\n"
    u"1. 本软件供您查看证券、期货市场行情并通过您的账户提交交易指令。您应使用本人账户，并妥善保管账户和密码。\r\n"
    u"2. 您不得对本软件进行反向工程、反向编译或反汇编，不得修改、出租或以其他方式传播本软件。\r\n"
    u"\r\n"
    u"二、行情与交易\r\n"
    u"1. 本软件显示的行情、资讯及分析数据仅供参考，不构成任何投资建议。市场有风险，投资需谨慎。\r\n"
    u"2. 交易指令以交易服务器的确认为准。因网络中断、系统故障或其他不可抗力造成指令延迟、失败的，"
    u"请以成交回报及账户查询结果为准。\r\n"
    u"3. 您应在提交交易指令前核对证券代码、价格、数量和买卖方向。\r\n"
    u"\r\n"
    u"三、个人信息\r\n"
    u"本软件在本机保存您的登录名和设置，以便下次使用。"
    u"除为完成登录和交易所必需的信息外，本软件不向第三方提供您的个人信息。\r\n"
    u"\r\n"
    u"四、软件更新\r\n"
    u"为保证交易安全，本软件可能在登录时下载并安装更新。更新文件经发布者签名校验后方可安装。\r\n"
    u"\r\n"
    u"五、免责声明\r\n"
    u"在法律允许的范围内，因使用或无法使用本软件而产生的任何间接损失，软件提供方不承担责任。\r\n"
    u"\r\n"
    u"六、其他\r\n"
    u"本协议的解释和争议解决适用中华人民共和国法律。如您不同意本协议的任何条款，请停止安装。\r\n";

BOOL DlgAgreement::OnInitDialog() {
  // The base class does its own set-up before the text box is filled.
  CDialog::OnInitDialog();
  SetDlgItemTextW(m_hWnd, kTextBox, kUserAgreementText);
  return TRUE;
}

}  // namespace vexo::deploy
