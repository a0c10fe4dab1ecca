// The test home of the terminal shell: a temporary program folder with the shipped
// configuration, the simulated server as a child process (its control lines answered), the
// prompts recorded and answered in place of a user, and the globals of a login put back after
// each test.
#pragma once

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/return_data.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/config/profile.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
#include "terminal/shell/config_files.h"
#include "terminal/shell/dlg_login.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/server_list.h"
#include "terminal/shell/terminal_globals.h"
#include "testing/peers.h"
#include "testing/support.h"

namespace shell_test {

inline std::u16string wide(const std::string& utf8) { return vexo::utf8_to_u16(utf8).value(); }
inline std::string narrow(const std::u16string& text) { return vexo::u16_to_utf8(text).value(); }

// The demo user of the tests: password "test123".
inline constexpr char kUser[] = "test";
inline constexpr char kPassword[] = "test123";
inline constexpr char kDigest[] = "CC03E747A6AFBBCBF8BE7668ACFEBEE5";

// YYYYMMDD `days` after today (local time).
inline int32_t date_after(int days) {
  const std::time_t when = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm local{};
  localtime_r(&when, &local);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// Records every prompt and answers it with `answer` (OK unless changed).
class Prompts {
 public:
  Prompts() {
    vexo::set_message_box_hook([this](HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
      std::lock_guard<std::mutex> hold(lock_);
      texts_.push_back(narrow(text));
      captions_.push_back(narrow(caption));
      return (type & 0xF) == MB_OKCANCEL ? question_answer_ : IDOK;
    });
  }
  ~Prompts() { vexo::set_message_box_hook(nullptr); }
  void answer_questions_with(int id) {
    std::lock_guard<std::mutex> hold(lock_);
    question_answer_ = id;
  }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_;
  }
  std::vector<std::string> captions() {
    std::lock_guard<std::mutex> hold(lock_);
    return captions_;
  }
  void clear() {
    std::lock_guard<std::mutex> hold(lock_);
    texts_.clear();
    captions_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> texts_, captions_;
  int question_answer_ = IDOK;
};

// tools/simserver started with the test's accounts and arguments.
class SimServer {
 public:
  SimServer(const std::string& folder, const std::vector<std::string>& extra, const std::string& accounts = "") {
    const std::string path = folder + "/accounts.txt";
    vexo::testing::write_file(path, accounts.empty() ? std::string(kUser) + " " + kDigest + " 20991231\n" : accounts);
    std::vector<std::string> argv = {vexo::testing::bin_dir() + "/simserver", "--accounts", path, "--codes",
                                     vexo::testing::source_dir() + "/tools/simserver/demo/codes.txt"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back("0");
    process_.emplace(argv);
    const std::optional<std::string> first = process_->read_line(10000);
    if (first && first->rfind(':') != std::string::npos) port_ = std::stoi(first->substr(first->rfind(':') + 1));
  }
  int port() const { return port_; }
  // Sends a control line and returns its answer line.
  std::string control(const std::string& line) {
    process_->write_line(line);
    return process_->read_line(10000).value_or("no answer");
  }

 private:
  std::optional<vexo::testing::ChildProcess> process_;
  int port_ = 0;
};

// A program folder in a temporary folder, prepared as start-up prepares the real one.
class ShellHome : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_.path() + "/";
    for (const char* folder : {"config", "update"}) vexo::testing::run({"/bin/mkdir", "-p", home_ + folder});
    const std::string res = vexo::testing::source_dir() + "/terminal/shell/res/";
    for (const char* file : {"config/vexotrader.conf", "config/trading.day", "config/openapi.license", "update/version.cache"}) {
      vexo::testing::write_file(home_ + file, vexo::testing::read_file(res + file));
    }
    init();
  }
  void TearDown() override {
    _mySocket.close();
    delete _dataReturn;
    delete _dataQuote;
    delete _dataFinance;
    delete _commonData;
    _dataReturn = nullptr;
    _dataQuote = nullptr;
    _dataFinance = nullptr;
    _commonData = nullptr;
    delete _logonAnswer;
    _logonAnswer = nullptr;
    _serverList.Replace({});
    _serverIndex = -1;
  }

  // Start-up of the home (again, after the test changed its configuration).
  void init() { ASSERT_TRUE(InitTerminalHome(wide(home_), u"vexotrader")); }

  void set_config(const char* section, const char* key, const std::string& value) {
    WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), wide(value).c_str(), __iniSysConfig__);
  }
  std::string config(const char* section, const char* key) {
    WCHAR value[256] = {};
    GetPrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), u"", value, 256, __iniSysConfig__);
    return narrow(value);
  }
  void point_at(int port) {
    set_config("remote", "url", "127.0.0.1");
    set_config("remote", "port", std::to_string(port));
  }

  // One login as the dialog runs it: the list fetch, the login click, the worker on its thread.
  std::shared_ptr<CDlgLogin> login(const std::string& user = kUser, const std::string& password = kPassword) {
    std::shared_ptr<CDlgLogin> dialog = CDlgLogin::Create(nullptr);
    EXPECT_TRUE(dialog->StartServerListThread());
    if (dialog->PrepareLogon(wide(user), wide(password))) {
      EXPECT_TRUE(dialog->StartLoginWorker());
      EXPECT_TRUE(dialog->WaitLoginWorker(120000));
    }
    EXPECT_TRUE(dialog->StopServerList(60000));
    return dialog;
  }

  std::string file(const std::string& name) { return vexo::testing::read_file(home_ + name); }
  bool exists(const std::string& name) { return vexo::testing::run({"/usr/bin/test", "-e", home_ + name}).exit_code == 0; }

  vexo::testing::TempDir dir_;
  std::string home_;
  Prompts prompts_;
};

}  // namespace shell_test
