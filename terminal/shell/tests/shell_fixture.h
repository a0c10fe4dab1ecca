// The test home of the terminal shell: a temporary program folder with the shipped
// configuration, the simulated server as a child process (its control lines answered), the
// prompts recorded and answered in place of a user, and the globals of a login put back after
// each test.
#pragma once

#include <cstring>
#include <ctime>
#include <filesystem>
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
#include "testing/demo_account.h"
#include "testing/peers.h"
#include "testing/simserver_child.h"
#include "testing/support.h"

namespace shell_test {

inline std::u16string wide(const std::string& utf8) { return vexo::utf8_to_u16(utf8).value(); }
inline std::string narrow(const std::u16string& text) { return vexo::u16_to_utf8(text).value(); }

using vexo::testing::kDemoDigest;
using vexo::testing::kDemoPassword;
using vexo::testing::kDemoUser;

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

// tools/simserver with the demo user (and the further account lines `more_accounts`), the demo
// code list and the test's arguments.
class SimServer : public vexo::testing::SimServerChild {
 public:
  explicit SimServer(std::vector<std::string> args, const std::string& more_accounts = "")
      : SimServerChild(with_demo_codes(std::move(args)), more_accounts) {}

 private:
  static std::vector<std::string> with_demo_codes(std::vector<std::string> args) {
    args.insert(args.begin(), {"--codes", vexo::testing::source_dir() + "/tools/simserver/demo/codes.txt"});
    return args;
  }
};

// A peer on 127.0.0.1 that accepts connections and never answers (a hanging web server).
class SilentServer {
 public:
  SilentServer()
      : port_(vexo::testing::free_port()),
        process_({vexo::testing::python(), "-c",
                  "import socket,sys\ns=socket.socket()\ns.bind(('127.0.0.1',int(sys.argv[1])))\n"
                  "s.listen(5)\nc=[]\nwhile True: c.append(s.accept())\n",
                  std::to_string(port_)}) {}
  // True once it accepts.
  bool ready() { return vexo::testing::wait_for_port(port_, 10000); }
  // An address of a page on it.
  std::string page() const { return "http://127.0.0.1:" + std::to_string(port_) + "/servers.txt"; }

 private:
  uint16_t port_;
  vexo::testing::ChildProcess process_;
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
  std::shared_ptr<CDlgLogin> login(const std::string& user = kDemoUser, const std::string& password = kDemoPassword) {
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
  // The daily log so far (the UTF-16LE files of the log folder), as UTF-8: whole lines only, so
  // that a wait for a line's start never reads the line while the link thread is writing it.
  std::string daily_log() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(home_ + "log")) {
      const std::string bytes = vexo::testing::read_file(entry.path().string());
      std::u16string wide_text(bytes.size() / 2, u'\0');
      std::memcpy(wide_text.data(), bytes.data(), wide_text.size() * 2);
      wide_text.resize(wide_text.rfind(u'\n') + 1);  // npos + 1: nothing whole yet
      text += vexo::u16_to_utf8(wide_text).value_or("");
    }
    return text;
  }

  vexo::testing::TempDir dir_;
  std::string home_;
  Prompts prompts_;
};

}  // namespace shell_test
