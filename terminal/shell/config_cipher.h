// The configuration cipher: the one Blowfish object of the terminal, keyed from the build setting
// cipherKey when the program is loaded, and the text forms built on it: a text enciphered and
// written as Base64 (the proxy password in vexotrader.conf, the enciphered fields of the order
// requests) and the reading and writing of such a value in the system configuration file.
//
// The key is a setting of the build (CMake cache variable cipherKey); it is never logged, and
// neither is any text that passes through here. Everything here may run on any thread: the
// cipher is read-only after load.
#pragma once

#include <cstddef>
#include <string>

#include "terminal/shell/blowfish.h"

// The terminal's cipher, keyed with cipherKey before main runs; never destroyed.
extern Blowfish& _configCipher;

// Most bytes of a text EncryptText takes, and the characters of its longest Base64 form.
inline constexpr size_t kCipherTextMaxBytes = 63;
inline constexpr size_t kCipherBase64MaxChars = 88;

// Enciphers `text` (8-bit, at most 63 bytes) zero-padded to a multiple of 8 bytes (a text whose
// length already is one gets no padding and no terminator) and writes the Base64 form and a NUL
// into `output`; an empty text gives an empty output. A longer text is refused: the output is
// empty, a line is logged and false returned. Require: output has room for 89 characters.
bool EncryptText(char* output, const char* text);

// Decodes a Base64 text of at most 88 characters into at most 64 bytes, deciphers its whole
// blocks and writes the text up to the first zero (at most 64 bytes) and a NUL into `output`.
// A longer text, or one that decodes to more than 64 bytes, gives an empty output and a log line.
// Require: output has room for 65 bytes.
void DecryptText(char* output, const char* text);

// The value under section and key of the system configuration file (__iniSysConfig__),
// deciphered (GBK bytes widened). Empty when the key is missing or the value cannot be read.
std::u16string ReadEncryptedConfig(const char16_t* section, const char16_t* key);

// Enciphers `value` (converted to GBK) and writes its Base64 form under section and key of the
// system configuration file, which is made readable by its owner only; an empty value is stored
// as an empty string. False, with nothing written and a line logged, for a value whose GBK form
// is longer than 63 bytes or cannot be written.
bool WriteEncryptedConfig(const char16_t* section, const char16_t* key, const std::u16string& value);
