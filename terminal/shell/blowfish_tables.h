// The published initial values of the Blowfish P-array and S-boxes (hexadecimal digits of pi),
// from which every key schedule starts.
#pragma once

#include <cstdint>

namespace vexo::shell {

extern const uint32_t kBlowfishInitP[18];
extern const uint32_t kBlowfishInitS[4][256];

}  // namespace vexo::shell
