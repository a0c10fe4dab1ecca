// The password digest the dialogs compare and send: MD5HexString of the text converted to the
// ANSI code page (GBK), 32 upper-case hexadecimal digits. A text GBK cannot hold gives the digest
// of its '?'-replaced form, as the log-on does.
#pragma once

#include <string>

std::string PasswordDigest(const std::u16string& text);

// The digest kept in the log-on record of the server link (its first 32 characters).
std::string LogonDigest();
