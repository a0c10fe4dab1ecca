#include "terminal/shell/blowfish.h"

#include <cstring>

#include "terminal/shell/blowfish_tables.h"

namespace {

uint32_t load_le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void store_le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Blowfish::Blowfish() {
  std::memset(m_P, 0, sizeof m_P);
  std::memset(m_S, 0, sizeof m_S);
}

Blowfish::~Blowfish() {
  std::memset(m_P, 0, sizeof m_P);
  std::memset(m_S, 0, sizeof m_S);
}

uint32_t Blowfish::F(uint32_t x) const {
  return ((m_S[0][x >> 24] + m_S[1][(x >> 16) & 255]) ^ m_S[2][(x >> 8) & 255]) + m_S[3][x & 255];
}

void Blowfish::EncryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left ^ m_P[0];
  uint32_t r = right;
  for (int i = 1; i <= 16; i += 2) {
    r ^= F(l) ^ m_P[i];
    l ^= F(r) ^ m_P[i + 1];
  }
  left = r ^ m_P[17];
  right = l;
}

void Blowfish::DecryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left ^ m_P[17];
  uint32_t r = right;
  for (int i = 16; i >= 1; i -= 2) {
    r ^= F(l) ^ m_P[i];
    l ^= F(r) ^ m_P[i - 1];
  }
  left = r ^ m_P[0];
  right = l;
}

void Blowfish::SetKey(const uint8_t* key, size_t length, Schedule schedule) {
  std::memcpy(m_P, vexo::shell::kBlowfishInitP, sizeof m_P);
  std::memcpy(m_S, vexo::shell::kBlowfishInitS, sizeof m_S);
  size_t at = 0;
  for (uint32_t& word : m_P) {
    uint32_t data = 0;
    for (int k = 0; k < 4; ++k) {
      data = (data << 8) | key[at];
      at = (at + 1) % length;
    }
    word ^= data;
  }
  uint32_t left = 0, right = 0;
  // Enciphers one pair of table words: from its own value (terminal) or from the running block.
  auto step = [&](uint32_t& a, uint32_t& b) {
    if (schedule == Schedule::terminal) {
      left = a;
      right = b;
    }
    EncryptBlock(left, right);
    a = left;
    b = right;
  };
  for (int j = 0; j < 18; j += 2) step(m_P[j], m_P[j + 1]);
  for (auto& box : m_S) {
    for (int k = 0; k < 256; k += 2) step(box[k], box[k + 1]);
  }
}

void Blowfish::Encrypt(uint8_t* buffer, size_t length) const {
  for (size_t at = 0; at + 8 <= length; at += 8) {
    uint32_t left = load_le(buffer + at), right = load_le(buffer + at + 4);
    EncryptBlock(left, right);
    store_le(buffer + at, left);
    store_le(buffer + at + 4, right);
  }
}

void Blowfish::Decrypt(uint8_t* buffer, size_t length) const {
  for (size_t at = 0; at + 8 <= length; at += 8) {
    uint32_t left = load_le(buffer + at), right = load_le(buffer + at + 4);
    DecryptBlock(left, right);
    store_le(buffer + at, left);
    store_le(buffer + at + 4, right);
  }
}
