// Blowfish: 16 rounds, 64-bit blocks, ECB, no initialisation vector. The terminal's key schedule
// differs from the published one in its second step (see SetKey); stored proxy passwords and the
// peer that deciphers the enciphered request fields rely on it, so it is kept as it is.
//
// A keyed object is read-only: Encrypt and Decrypt may run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

class Blowfish {
 public:
  // Which key schedule SetKey runs.
  enum class Schedule {
    terminal,   // each P and S pair enciphers its own current value
    published,  // the published chain from an all-zero block (for checking against test vectors)
  };

  // Tables zeroed; SetKey fills them.
  Blowfish();
  ~Blowfish();
  Blowfish(const Blowfish&) = delete;
  Blowfish& operator=(const Blowfish&) = delete;

  // Keys the cipher from `length` bytes of `key`. Both schedules start from the published tables
  // and XOR each of the 18 P words with the big-endian word of the next four key bytes, taken
  // cyclically. Then the terminal schedule enciphers, for j = 0, 2, ... 16, the pair
  // (P[j], P[j + 1]) in place with the cipher as keyed so far, then each S-box's pairs
  // (S[i][k], S[i][k + 1]) the same way. Require: length > 0.
  void SetKey(const uint8_t* key, size_t length, Schedule schedule = Schedule::terminal);

  // Process length / 8 whole blocks in place, one after the other; a trailing partial block
  // stays as it was. A block's halves are its two 32-bit words read little-endian.
  void Encrypt(uint8_t* buffer, size_t length) const;
  void Decrypt(uint8_t* buffer, size_t length) const;

  // One block given as its two halves.
  void EncryptBlock(uint32_t& left, uint32_t& right) const;
  void DecryptBlock(uint32_t& left, uint32_t& right) const;

 private:
  uint32_t F(uint32_t x) const;

  uint32_t m_P[18];
  uint32_t m_S[4][256];
};
