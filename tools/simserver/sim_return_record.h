// One order return (0x10000064 push record) under construction: the 49-byte head (account id at
// 4, user at 17, kind 1..5 at 44, version at 45) and a body written at body offsets. Used by the
// account book's scripted day and by the trade desk's answers to orders and cancels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "shared/account_records.h"

namespace sim {

inline constexpr size_t kReturnHead = 49;        // record bytes before the body
inline constexpr size_t kReasonAt = 226;         // body offset of a failure reason
inline constexpr size_t kFailureRecordAt = 168;  // body offset of the failure record
inline constexpr size_t kLongReturn = 218;       // kinds 1, 2 and 4 without a reason
inline constexpr size_t kLongestReturn = 419;

// One order return under construction: the 49-byte head and a body written at body offsets.
class ReturnRecord {
 public:
  ReturnRecord(const tagAccountInfo& account, const std::string& user, uint8_t kind, int32_t version, size_t length)
      : bytes_(length, '\0') {
    std::memcpy(bytes_.data() + 4, account.account_id, sizeof account.account_id);
    std::memcpy(bytes_.data() + 17, user.data(), std::min<size_t>(user.size(), 12));
    bytes_[44] = static_cast<char>(kind);
    std::memcpy(bytes_.data() + 45, &version, 4);
  }
  template <class T>
  ReturnRecord& at(size_t offset, const T& value) {
    std::memcpy(bytes_.data() + kReturnHead + offset, &value, sizeof(T));
    return *this;
  }
  ReturnRecord& text(size_t offset, const std::string& text, size_t field) {
    std::memcpy(bytes_.data() + kReturnHead + offset, text.data(), std::min(text.size(), field - 1));
    return *this;
  }
  // A failure: the flag at body 167 (byte 216 of the record, the length of what follows) and the
  // reason at body 226. False when the record would outgrow its slot.
  bool fail(const std::string& reason) {
    const size_t length = kReturnHead + kReasonAt + reason.size() + 1;
    if (length > kLongestReturn) return false;
    bytes_.resize(length, '\0');
    bytes_[216] = static_cast<char>(length - 217);
    text(kReasonAt, reason, reason.size() + 1);
    return true;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace sim
