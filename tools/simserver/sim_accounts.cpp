#include "tools/simserver/sim_accounts.h"

#include <fstream>
#include <sstream>

namespace sim {

namespace {

bool is_digest(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

std::optional<Accounts> load_accounts(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  Accounts accounts;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string user;
    if (!(fields >> user) || user[0] == '#') continue;
    Account account;
    std::string end_date;
    std::string rest;
    bool ok = static_cast<bool>(fields >> account.digest) && user.size() <= 15 &&
              is_digest(account.digest);
    if (ok && (fields >> end_date)) {
      ok = end_date.size() == 8 && end_date.find_first_not_of("0123456789") == std::string::npos;
      if (ok) account.end_date = std::stoi(end_date);
    }
    if (!ok || (fields >> rest)) {
      error = path + ":" + std::to_string(number) + ": expected <user> <digest> [<end date>]";
      return std::nullopt;
    }
    accounts[user] = account;
  }
  return accounts;
}

}  // namespace sim
