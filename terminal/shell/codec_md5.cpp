/*
 * Computes an MD5 digest over a byte range and spells it out in hexadecimal. MD5HexString takes
 * one context through md5_init, md5_update and md5_final, in that order; md5_update collects input
 * into 64-byte blocks and hands each full one to transform, which folds it into the four state
 * words. The context lives on the caller's stack and the tables are constant, so concurrent calls
 * share nothing.
 */
#include "terminal/shell/codec_md5.h"

#include <cstdint>
#include <cstring>

namespace {

// The running state of one digest: the four state words, the bit count in two halves and the
// block being filled.
struct Md5Context {
  uint32_t state[4];
  uint32_t count[2];  // bits, low half first
  uint8_t buffer[64];
};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    // Builds each word low byte first whatever the host's byte order: the bytes 01 02 03 04 give
    // 0x04030201.
    x[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
           static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      // Each round of 16 steps reads all 16 words in its own order; in this one i = 16 gives word
      // 1 and i = 17 gives word 6.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const uint32_t next = b + rotate_left(a + f + kSine[i] + x[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding to the old state instead of replacing it chains this block to those before it; the
  // unsigned sums wrap modulo 2^32, as MD5 requires.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void md5_init(Md5Context& context) {
  context.state[0] = 0x67452301;
  context.state[1] = 0xefcdab89;
  context.state[2] = 0x98badcfe;
  context.state[3] = 0x10325476;
  context.count[0] = context.count[1] = 0;
}

void md5_update(Md5Context& context, const uint8_t* input, size_t length) {
  // Bytes already waiting in the buffer: after 70 bytes the count is 560 bits, and 560 / 8 modulo
  // 64 is 6.
  size_t index = (context.count[0] >> 3) & 0x3F;
  // Summing in 64 bits carries an overflow of the low half into the high half.
  const uint64_t bits = (static_cast<uint64_t>(context.count[1]) << 32 | context.count[0]) +
                        static_cast<uint64_t>(length) * 8;
  context.count[0] = static_cast<uint32_t>(bits);
  context.count[1] = static_cast<uint32_t>(bits >> 32);
  for (size_t i = 0; i < length; ++i) {
    context.buffer[index++] = input[i];
    if (index == 64) {
      transform(context.state, context.buffer);
      index = 0;
    }
  }
}

void md5_final(Md5Context& context, uint8_t digest[16]) {
  static constexpr uint8_t kPadding[64] = {0x80};
  uint8_t bits[8];
  // The length is saved before padding, because the md5_update calls below raise count as well.
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<uint8_t>(context.count[0] >> (8 * i));
    bits[4 + i] = static_cast<uint8_t>(context.count[1] >> (8 * i));
  }
  const size_t index = (context.count[0] >> 3) & 0x3F;
  // Pads to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes waiting it adds 53; with 60
  // waiting it adds 60 and runs into a second block. The result is 1 to 64, so kPadding is long
  // enough and the 0x80 byte is always included.
  md5_update(context, kPadding, index < 56 ? 56 - index : 120 - index);
  md5_update(context, bits, 8);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(context.state[i / 4] >> (8 * (i % 4)));
  // The context held the password's bytes: wipe it and leave it fresh.
  std::memset(&context, 0, sizeof context);
  md5_init(context);
}

// Expects 0 to 15: 9 gives '9' (57) and 10 gives 'A' (65).
char hex_digit(uint8_t value) { return static_cast<char>(value < 10 ? value + 48 : value + 55); }

}  // namespace

char* MD5HexString(char* output, const void* bytes, size_t count) {
  Md5Context context;
  md5_init(context);
  md5_update(context, static_cast<const uint8_t*>(bytes), count);
  uint8_t digest[16];
  md5_final(context, digest);
  for (int i = 0; i < 16; ++i) {
    output[2 * i] = hex_digit(digest[i] >> 4);
    output[2 * i + 1] = hex_digit(digest[i] & 15);
  }
  output[32] = '\0';
  std::memset(digest, 0, sizeof digest);
  return output;
}
