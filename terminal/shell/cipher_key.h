// The key of the configuration cipher: the build setting cipherKey, written into a source file of
// the build tree when the build is configured (so it never appears on a compiler command line).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexo::shell {

extern const uint8_t kCipherKey[];
extern const size_t kCipherKeyLength;  // at least 1

}  // namespace vexo::shell
