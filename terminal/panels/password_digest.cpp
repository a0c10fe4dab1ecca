/*
 * Gives the typed and the stored password digest in the same string form, so the two can be
 * compared.
 */
#include "terminal/panels/password_digest.h"

#include <cstring>

#include "link/socketcomm/vexo_socket.h"
#include "platform/text/text.h"
#include "terminal/shell/codec_md5.h"

std::string PasswordDigest(const std::u16string& text) {
  const std::string ansi = vexo::u16_to_gbk(text, vexo::OnInvalid::replace).value_or("");
  // 32 digits and the terminating zero.
  char digest[33] = {};
  MD5HexString(digest, ansi.data(), ansi.size());
  return std::string(digest, 32);
}

std::string LogonDigest() {
  const tagUserLogonRequest logon = _mySocket.get_logon();
  return std::string(logon.password_digest, strnlen(logon.password_digest, 32));
}
