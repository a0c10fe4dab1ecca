/*
 * Enciphers short texts into Base64 and back with one shared Blowfish object, and keeps such
 * values in the system configuration file. WriteEncryptedConfig goes from UTF-16 to GBK, through
 * EncryptText and into the file; ReadEncryptedConfig takes the same path backwards through
 * DecryptText. Plain text held in local byte arrays is wiped after use.
 */
#include "terminal/shell/config_cipher.h"

#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "platform/config/profile.h"
#include "platform/text/text.h"
#include "terminal/shell/cipher_key.h"
#include "terminal/shell/codec_base64.h"
#include "terminal/shell/config_files.h"

namespace {

Blowfish& keyed_cipher() {
  auto* cipher = new Blowfish;  // lives until the process ends
  cipher->SetKey(vexo::shell::kCipherKey, vexo::shell::kCipherKeyLength);
  return *cipher;
}

}  // namespace

// Set during static initialisation, whose order between source files is not fixed, so initialisers
// of globals elsewhere must not use it.
Blowfish& _configCipher = keyed_cipher();

bool EncryptText(char* output, const char* text) {
  output[0] = '\0';
  const size_t length = std::strlen(text);
  if (length > kCipherTextMaxBytes) {
    write_log(u"EncryptText: a text of %d bytes is longer than 63 bytes, refused", static_cast<int>(length));
    return false;
  }
  uint8_t block[64] = {};
  std::memcpy(block, text, length);
  // Rounds up to whole 8-byte blocks: 5 gives 8, 8 stays 8, 63 gives 64 and 0 stays 0. The zeroed
  // block supplies the padding.
  const size_t padded = (length + 7) / 8 * 8;
  _configCipher.Encrypt(block, padded);
  Base64Encode(output, block, static_cast<int>(padded));
  std::memset(block, 0, sizeof block);
  return true;
}

void DecryptText(char* output, const char* text) {
  output[0] = '\0';
  const size_t length = std::strlen(text);
  // Both limits are checked before decoding, so the result fits the 64 bytes offered to
  // Base64Decode.
  if (length > kCipherBase64MaxChars || Base64DecodedLength(text, static_cast<int>(length)) > 64) {
    write_log(u"DecryptText: an enciphered text of %d characters is too long, read as empty",
              static_cast<int>(length));
    return;
  }
  uint8_t block[65] = {};
  const int decoded = Base64Decode(block, text, static_cast<int>(length), 64);
  _configCipher.Decrypt(block, static_cast<size_t>(decoded));
  // The zero padding marks the end of the text. A text of exactly 8 bytes has none, but the
  // untouched rest of the block is zero and ends it just the same; a full 64 bytes is stopped by
  // the limit.
  const size_t plain = strnlen(reinterpret_cast<const char*>(block), 64);
  std::memcpy(output, block, plain);
  output[plain] = '\0';
  std::memset(block, 0, sizeof block);
}

std::u16string ReadEncryptedConfig(const char16_t* section, const char16_t* key) {
  // Room for one character more than the longest valid value, so a longer one is seen as such.
  WCHAR stored[kCipherBase64MaxChars + 2] = {};
  GetPrivateProfileStringW(section, key, u"", stored, static_cast<DWORD>(std::size(stored)), __iniSysConfig__);
  const std::optional<std::string> ansi = vexo::u16_to_gbk(stored, vexo::OnInvalid::replace);
  char plain[65];
  DecryptText(plain, ansi->c_str());
  std::u16string value = vexo::gbk_to_u16(plain, vexo::OnInvalid::replace).value_or(u"");
  std::memset(plain, 0, sizeof plain);
  return value;
}

bool WriteEncryptedConfig(const char16_t* section, const char16_t* key, const std::u16string& value) {
  // Strict here, unlike the reading side: a replaced character would silently store a different
  // value from the one given.
  const std::optional<std::string> ansi = vexo::u16_to_gbk(value);
  if (!ansi) {
    write_log(u"WriteEncryptedConfig: [%s] %s holds characters outside the ANSI code page, not written", section, key);
    return false;
  }
  char enciphered[kCipherBase64MaxChars + 1];
  if (!EncryptText(enciphered, ansi->c_str())) {
    write_log(u"WriteEncryptedConfig: [%s] %s not written", section, key);
    return false;
  }
  const std::u16string wide = vexo::gbk_to_u16(enciphered).value_or(u"");
  // The mode is set before the write; otherwise the value would sit for a moment in a file that
  // still has its former mode.
  RestrictToOwner(__iniSysConfig__);
  return WritePrivateProfileStringW(section, key, wide.c_str(), __iniSysConfig__) != 0;
}
