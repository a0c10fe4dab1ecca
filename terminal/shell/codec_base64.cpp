#include "terminal/shell/codec_base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character; anything outside the alphabet (the pad included) is 0.
uint32_t sextet(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

// How many bytes the group starting at `at` yields (1 to 3).
int group_bytes(const char* text, int text_length, int at) {
  const bool third = at + 2 < text_length && text[at + 2] != '=';
  const bool fourth = at + 3 < text_length && text[at + 3] != '=';
  if (!third) return 1;
  return fourth ? 3 : 2;
}

}  // namespace

int Base64Encode(char* output, const uint8_t* bytes, int count) {
  int written = 0;
  for (int i = 0; i < count; i += 3) {
    const int left = count - i;
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= bytes[i + 2];
    output[written++] = kAlphabet[(group >> 18) & 63];
    output[written++] = kAlphabet[(group >> 12) & 63];
    output[written++] = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    output[written++] = left > 2 ? kAlphabet[group & 63] : '=';
  }
  output[written] = '\0';
  return written;
}

int Base64Decode(uint8_t* output, const char* text, int text_length, int limit) {
  int written = 0;
  for (int at = 0; at < text_length && written < limit; at += 4) {
    uint32_t group = 0;
    for (int k = 0; k < 4; ++k) {
      group <<= 6;
      if (at + k < text_length) group |= sextet(text[at + k]);
    }
    const int produce = group_bytes(text, text_length, at);
    for (int k = 0; k < produce && written < limit; ++k) {
      output[written++] = static_cast<uint8_t>(group >> (16 - 8 * k));
    }
  }
  output[written] = 0;
  return written;
}

int Base64DecodedLength(const char* text, int text_length) {
  int total = 0;
  for (int at = 0; at < text_length; at += 4) total += group_bytes(text, text_length, at);
  return total;
}
