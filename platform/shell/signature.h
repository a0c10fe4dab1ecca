// Checking the publisher's signature of a downloaded file before it is used: a detached Ed25519
// signature of the whole file, stored beside it as "<file>.sig" (exactly 64 bytes), checked
// against the publisher's public key.
//
// The public key is a setting of the build: a PEM file (SubjectPublicKeyInfo, as
// `openssl pkey -pubout` writes it) named kPublisherKeyFile in the program's folder (the folder
// of the running executable). A build without that setting ships no key file; every check then
// fails, so nothing unsigned is ever taken. Tests point the check at a key they make with
// set_publisher_key_file.
//
// Threads: any thread may call these functions.
#pragma once

#include <string>

#include "shared/export.h"

namespace vexo {

// The file name of the publisher's key in the program folder.
inline constexpr char16_t kPublisherKeyFile[] = u"publisher_ed25519.pem";
// Bytes of a signature file.
inline constexpr size_t kSignatureBytes = 64;

// True when "<path>.sig" holds exactly 64 bytes that are a valid Ed25519 signature of the whole
// file `path` under the publisher's key. False, with a debug line saying why, when the file or
// its signature cannot be read, the signature has another length, the key file is missing or
// holds no Ed25519 public key, or the signature does not verify.
VEXO_EXPORT bool verify_file_signature(const std::u16string& path);

// Uses the key file `path` (a program path) instead of the program folder's; empty goes back to
// the program folder's.
VEXO_EXPORT void set_publisher_key_file(const std::u16string& path);

}  // namespace vexo
