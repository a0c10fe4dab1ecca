// The demo account of the simulated trading server (tools/simserver/demo/accounts.txt), which the
// tests and benchmarks log on with: user "test", password "test123", whose digest (MD5, upper-case
// hex) is what a log-on record carries.
#pragma once

#include <string>

namespace vexo::testing {

inline constexpr const char* kDemoUser = "test";
inline constexpr const char* kDemoPassword = "test123";
inline constexpr const char* kDemoDigest = "CC03E747A6AFBBCBF8BE7668ACFEBEE5";
inline constexpr int kDemoEndDate = 20991231;  // the last day the account may log on

// The digest in lower-case hex, which log-ons and accounts files must refuse.
inline std::string demo_digest_in_lower_case() {
  std::string text = kDemoDigest;
  for (char& c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The demo user's line of a simserver accounts file.
inline std::string demo_account_line() {
  return std::string(kDemoUser) + " " + kDemoDigest + " " + std::to_string(kDemoEndDate) + "\n";
}

}  // namespace vexo::testing
