// Fuzz target of one decoder of this library, picked at build time by ZIPUNIT_FUZZ_DECODER
// (a name of vexo::zipunit::fuzz::Decoder). A broken check traps.
#include <cstddef>
#include <cstdint>

#include "link/zipunit/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vexo::zipunit::fuzz::Decoder;
  if (!vexo::zipunit::fuzz::run(Decoder::ZIPUNIT_FUZZ_DECODER, data, size).sound) __builtin_trap();
  return 0;
}
