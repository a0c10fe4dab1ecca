#include "testing/simserver_child.h"

#include "testing/demo_account.h"
#include "testing/wait_until.h"

namespace vexo::testing {

SimServerChild::SimServerChild(const std::vector<std::string>& args, const std::string& more_accounts) {
  const std::string accounts = dir_.file("accounts.txt");
  write_file(accounts, demo_account_line() + more_accounts);
  std::vector<std::string> argv = {bin_dir() + "/simserver", "--accounts", accounts};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("0");
  process_.emplace(argv);
  // The first line: "simserver listening on 127.0.0.1:<port>".
  const std::optional<std::string> line = process_->read_line(static_cast<int>(kPatienceMs));
  const std::string prefix = "simserver listening on 127.0.0.1:";
  if (line && line->rfind(prefix, 0) == 0) port_ = static_cast<uint16_t>(std::stoi(line->substr(prefix.size())));
}

bool SimServerChild::send(const std::string& line) { return process_->write_line(line); }

std::string SimServerChild::control(const std::string& line) {
  if (!process_->write_line(line)) return "";
  return process_->read_line(static_cast<int>(kPatienceMs)).value_or("");
}

}  // namespace vexo::testing
