// The accounts the simulated server knows, read from a small text file:
//
//   # comment
//   <user name> <password digest> [<end date YYYYMMDD>]
//
// The digest is the one the log-on record carries: the MD5 of the password as 32 upper-case
// hexadecimal digits. The file never holds a password in the clear.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace sim {

struct Account {
  std::string digest;          // 32 upper-case hexadecimal digits
  int32_t end_date = 20991231; // the account's end date, YYYYMMDD
};

using Accounts = std::map<std::string, Account>;  // by user name

// Reads an accounts file. nullopt when it cannot be read or a line is not of the form above
// (`error` then names the line); a user name longer than 15 bytes or a digest that is not 32
// upper-case hexadecimal digits is such a line.
std::optional<Accounts> load_accounts(const std::string& path, std::string& error);

}  // namespace sim
