/*
 * Carries a login from the click to loaded market data, on up to two threads beside the caller's.
 * One thread can fetch the server list ahead of time; PrepareLogon then checks the input and fills
 * the log-on request and connection settings, and has to succeed before StartLoginWorker is
 * called. The worker waits for the list, connects, logs on, compares versions, creates the data
 * objects and loads the caches, ending at the first step that fails. Progress, status text and
 * result are kept in members, and m_loginStop, tested between steps, ends the work early.
 */
#include "terminal/shell/dlg_login.h"

#include <cstring>
#include <new>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/file_utilities.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/return_data.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/config/profile.h"
#include "platform/files/path.h"
#include "platform/shell/internet.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"
#include "terminal/shell/codec_md5.h"
#include "terminal/shell/config_cipher.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/prompt.h"
#include "terminal/shell/server_list.h"
#include "terminal/shell/terminal_globals.h"
#include "terminal/shell/version_files.h"

namespace {

constexpr DWORD kListConnectTimeoutMs = 3000;
constexpr char16_t kServerAddressPrompt[] = u"登录失败，请检查服务器地址设置。";

// A missing key gives an empty string; a value longer than 255 characters is cut.
std::u16string read_config(const char16_t* section, const char16_t* key) {
  WCHAR value[256] = {};
  GetPrivateProfileStringW(section, key, u"", value, static_cast<DWORD>(std::size(value)), __iniSysConfig__);
  return value;
}

std::string ansi(std::u16string_view text) { return vexo::u16_to_gbk(text, vexo::OnInvalid::replace).value_or(""); }

// Starts `body` on a thread that holds the object.
HANDLE start_thread(std::shared_ptr<CDlgLogin> self, void (CDlgLogin::*body)()) {
  struct Start {
    std::shared_ptr<CDlgLogin> self;
    void (CDlgLogin::*body)();
  };
  // The heap block carries a shared_ptr into the thread, so the object outlives a dialog that
  // drops its own reference while the thread runs.
  auto* start = new Start{std::move(self), body};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        // The thread now owns the block. Its reference goes when the body returns, and if it was
        // the last one, the destructor runs on this thread.
        std::unique_ptr<Start> owned(static_cast<Start*>(parameter));
        ((*owned->self).*(owned->body))();
        return 0;
      },
      start, 0, nullptr);
  // No thread exists to take ownership, so the block is freed here.
  if (thread == nullptr) delete start;
  return thread;
}

// The page at `address`, or nullopt when it cannot be fetched with status 200.
std::optional<std::string> fetch_page(const std::u16string& address, const std::atomic<bool>& stop) {
  HINTERNET session = InternetOpenW(u"vexoTrader", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session == nullptr) return std::nullopt;
  DWORD timeout = kListConnectTimeoutMs;
  InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
  std::optional<std::string> page;
  HINTERNET request = InternetOpenUrlW(session, address.c_str(), nullptr, 0,
                                       INTERNET_FLAG_TRANSFER_ASCII | INTERNET_FLAG_RELOAD, 1);
  DWORD status = 0, length = sizeof status, available = 0, read = 0;
  // The stop flag is tested after the open, which can block for long; a stop then skips the status
  // query and the read.
  if (request != nullptr && !stop.load() &&
      HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) &&
      status == 200 && InternetQueryDataAvailable(request, &available, 0, 0)) {
    std::string body(available + 10, '\0');
    if (InternetReadFile(request, body.data(), available, &read)) {
      body.resize(read);
      page = std::move(body);
    }
  }
  // Status 0 means that no status was obtained, so only a real answer from the server is logged.
  if (status != 0 && status != 200) write_log(u"server list: the page answered with status %d", static_cast<int>(status));
  InternetCloseHandle(session);
  return page;
}

}  // namespace

// shared_from_this, used to start both threads, needs an object already owned by a shared_ptr, so
// it is wrapped at once.
std::shared_ptr<CDlgLogin> CDlgLogin::Create(HWND window) { return std::shared_ptr<CDlgLogin>(new CDlgLogin(window)); }

// The event is manual-reset and starts unset: once the list is done it stays set, and a wait that
// begins later returns at once.
CDlgLogin::CDlgLogin(HWND window) : m_window(window), m_listDoneEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  std::memset(&m_connInfo, 0, sizeof m_connInfo);
}

CDlgLogin::~CDlgLogin() {
  // Both threads hold the object, so they have ended by now; only their handles are left.
  if (m_listThread != nullptr) CloseHandle(m_listThread);
  if (m_loginThread != nullptr) CloseHandle(m_loginThread);
  CloseHandle(m_listDoneEvent);
}

void CDlgLogin::AddPercent(int32_t step) { m_percent.fetch_add(step); }

void CDlgLogin::SetStatusText(const std::u16string& text) {
  // Conversion and cutting to the 50-byte field happen before the lock is taken, so a reader of
  // the status waits only for the assignment.
  std::string bytes = ansi(text);
  char field[50];
  vexo::set_text_field(field, bytes);
  std::lock_guard<std::mutex> hold(m_statusLock);
  m_statusText = field;
}

std::string CDlgLogin::StatusText() const {
  std::lock_guard<std::mutex> hold(m_statusLock);
  return m_statusText;
}

int CDlgLogin::Prompt(const std::u16string& text, bool question) {
  // A closing dialog waits for the worker: nobody is there to answer.
  if (m_loginStop.load()) return 2;
  return ShowPrompt(m_window, text, question);
}

// --- Server list ---------------------------------------------------------------------------------

bool CDlgLogin::StartServerListThread() {
  // One list thread at a time: the handle stays set until ConnectServer has waited for the thread
  // and cleared it.
  if (m_listThread != nullptr) return false;
  m_listThread = start_thread(shared_from_this(), &CDlgLogin::ServerListThread);
  return m_listThread != nullptr;
}

void CDlgLogin::ServerListThread() {
  const std::u16string address = read_config(u"remote", u"http_servernet");
  // An address without the placeholder gives the same list for every user, so it can be fetched
  // before a name is known and is never fetched again for another one.
  if (address.find(u"#USERID#") == std::u16string::npos) {
    m_listState = kListWithoutUser;
    FetchServerList(address);
    return;
  }
  const std::u16string user = read_config(u"remote", u"username");
  if (user.empty()) {
    m_listState = kNoList;
    // Completion is signalled even though nothing was fetched; ConnectServer waits on the event
    // without a time limit and would hang otherwise.
    m_listDone = true;
    SetEvent(m_listDoneEvent);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(m_userLock);
    m_listUser = user;
  }
  m_listState = kListOfUser;
  FetchServerList(ServerListAddress(address, user));
}

void CDlgLogin::FetchServerList(const std::u16string& address) {
  // An empty address counts as a failed fetch. Either way the code runs on to the signal at the
  // end, and _serverList keeps its former lines unless a page was parsed.
  const std::optional<std::string> page = address.empty() ? std::nullopt : fetch_page(address, m_listStop);
  // Tested again because a stop may have come during the fetch; the list is then left alone.
  if (page && !m_listStop.load()) {
    std::optional<std::vector<std::u16string>> lines = ParseServerListPage(*page, &m_listStop);
    if (lines) _serverList.Replace(std::move(*lines));
  }
  m_listDone = true;
  SetEvent(m_listDoneEvent);
}

bool CDlgLogin::StopServerList(DWORD timeout_ms) {
  // The flag is raised before waiting, so the thread can leave at its next test. False means it
  // was still running when the time ran out, and the handle is kept for another wait.
  m_listStop = true;
  if (m_listThread == nullptr) return true;
  return WaitForSingleObject(m_listThread, timeout_ms) == WAIT_OBJECT_0;
}

// --- Login click ---------------------------------------------------------------------------------

bool CDlgLogin::PrepareLogon(const std::u16string& user, const std::u16string& password) {
  // Checks the input, then fills _mySocket's log-on request, m_connInfo and m_typedUser. The
  // worker reads all three, so this must not run while a worker is active.
  if (user.empty()) {
    Prompt(u"登录账户不能为空，请重新输入！");
    return false;
  }
  if (password.empty()) {
    Prompt(u"登录密码不能为空，请重新输入！");
    return false;
  }
  const std::string name = ansi(user);
  // The limit counts GBK bytes, not characters: six Chinese characters already make twelve bytes.
  if (name.size() > kMaxUserBytes) {
    Prompt(u"登录账户不能超过12个字节，请重新输入！");
    return false;
  }
  // The name becomes the folder of the user's settings.
  if (!vexo::is_safe_component(user)) {
    Prompt(u"登录账户含有不能使用的字符，请重新输入！");
    return false;
  }
  // Clears what an earlier attempt left, so that switching the proxy off does not keep its old
  // host or password.
  std::memset(&m_connInfo, 0, sizeof m_connInfo);
  tagUserLogonRequest logon;
  std::memset(&logon, 0, sizeof logon);
  vexo::set_text_field(logon.user_name, name);
  std::string secret = ansi(password);
  char digest[33];
  MD5HexString(digest, secret.data(), secret.size());
  // Only the digest is needed from here on. This wipes the local GBK copy; the caller's string is
  // not touched.
  std::memset(secret.data(), 0, secret.size());
  vexo::set_text_field(logon.password_digest, digest);
  std::memset(digest, 0, sizeof digest);
  vexo::set_text_field(logon.client_id, "vexotrader");
  logon.logon_type = vexo::kLogonTypeTerminal;
  _mySocket.set_logon(logon);
  std::memset(&logon, 0, sizeof logon);

  const uint32_t choice = GetPrivateProfileIntW(u"proxy", u"proxytype", 0, __iniSysConfig__);
  // Values other than 1, 2 and 3 mean no proxy, and the proxy fields then stay zero.
  m_connInfo.proxy_type = choice == 1 ? PROXY_HTTP : choice == 2 ? PROXY_SOCKS4 : choice == 3 ? PROXY_SOCKS5 : PROXY_NONE;
  if (m_connInfo.proxy_type != PROXY_NONE) {
    vexo::set_text_field(m_connInfo.proxy_host, ansi(read_config(u"proxy", u"proxyurl")));
    vexo::set_text_field(m_connInfo.proxy_user, ansi(read_config(u"proxy", u"proxyuser")));
    vexo::set_text_field(m_connInfo.proxy_password, ansi(ReadEncryptedConfig(u"proxy", u"proxypasswd")));
    m_connInfo.proxy_port = static_cast<int32_t>(GetPrivateProfileIntW(u"proxy", u"proxyport", 0, __iniSysConfig__));
  }
  std::lock_guard<std::mutex> hold(m_userLock);
  m_typedUser = user;
  return true;
}

bool CDlgLogin::StartLoginWorker() {
  m_loginStop = false;
  if (m_loginThread != nullptr) {
    // A zero timeout only asks whether the previous worker has ended. While it runs, no second one
    // is started, since both would write the same members.
    if (WaitForSingleObject(m_loginThread, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(m_loginThread);
  }
  m_loginThread = start_thread(shared_from_this(), &CDlgLogin::LoginWorker);
  return m_loginThread != nullptr;
}

bool CDlgLogin::WaitLoginWorker(DWORD timeout_ms) {
  // A worker that was never started counts as ended.
  return m_loginThread == nullptr || WaitForSingleObject(m_loginThread, timeout_ms) == WAIT_OBJECT_0;
}

// --- Login worker --------------------------------------------------------------------------------

bool CDlgLogin::Connect(const std::string& host, int32_t port) {
  // Only host and port change between attempts; the proxy fields set by PrepareLogon are used
  // again each time.
  vexo::set_text_field(m_connInfo.server_host, host);
  m_connInfo.server_port = port;
  return _mySocket.connect_server(&m_connInfo) == 1;
}

int CDlgLogin::ConnectServer() {
  if (m_listThread != nullptr) {
    // After both waits the list thread has finished with the shared list state, so this thread may
    // change it and fetch again.
    WaitForSingleObject(m_listDoneEvent, INFINITE);
    WaitForSingleObject(m_listThread, INFINITE);
    CloseHandle(m_listThread);
    // Clearing the handle keeps the destructor from closing it twice and lets
    // StartServerListThread run again.
    m_listThread = nullptr;
  }
  std::u16string typed;
  bool refetch = false;
  {
    std::lock_guard<std::mutex> hold(m_userLock);
    typed = m_typedUser;
    // A list fetched for one user does not serve another: if it was loaded for the stored name and
    // a different one was typed, it is fetched again. The same holds when no name was stored.
    refetch = m_listState == kNoList || (m_listState == kListOfUser && m_listUser != typed);
    if (refetch) m_listUser = typed;
  }
  if (refetch) {
    m_listDone = false;
    // Runs on the worker itself, so the list is complete, or has failed, before a server is
    // picked.
    FetchServerList(ServerListAddress(read_config(u"remote", u"http_servernet"), typed));
  }
  ServerAddress address;
  const int32_t picked = PickServer(address);
  _serverIndex = picked;
  bool connected = false;
  // A negative pick means that no listed server can be used, so the stored address is tried, with
  // the local host when none is stored.
  if (picked < 0) {
    address.host = ansi(read_config(u"remote", u"url"));
    if (address.host.empty()) address.host = "127.0.0.1";
    address.port = static_cast<int32_t>(GetPrivateProfileIntW(u"remote", u"port", 0, __iniSysConfig__));
    connected = Connect(address.host, address.port);
  } else {
    connected = Connect(address.host, address.port);
    // Tries the others in list order: with 2 picked out of four, the attempts go 2, 0, 1, 3.
    // connected is tested before GetServerAt, which would otherwise overwrite address with the
    // next server after a success; the code below needs the one that answered.
    for (int32_t index = 0; !connected && GetServerAt(address, index) == 0; ++index) {
      if (index == picked) continue;
      connected = Connect(address.host, address.port);
      if (connected) _serverIndex = index;
    }
  }
  if (!connected) {
    Prompt(kServerAddressPrompt);
    return 0;
  }
  const std::string stored_host = ansi(read_config(u"remote", u"url"));
  const int32_t stored_port = static_cast<int32_t>(GetPrivateProfileIntW(u"remote", u"port", 0, __iniSysConfig__));
  // Cached data belongs to the server it came from, so it is dropped when the server changes. The
  // new address is stored afterwards, and the next login to the same server keeps its cache.
  if (stored_host != address.host || stored_port != address.port) {
    vexoClearFiles(vexo::format(u"%scache\\market", __main_home__).c_str());
    vexoClearFiles(vexo::format(u"%scache\\minute", __main_home__).c_str());
    vexoDeleteFiles(vexo::format(u"%scache", __main_home__).c_str(), u"*.*");
    const std::u16string host = vexo::gbk_to_u16(address.host, vexo::OnInvalid::replace).value_or(u"");
    WritePrivateProfileStringW(u"remote", u"url", host.c_str(), __iniSysConfig__);
    WritePrivateProfileStringW(u"remote", u"port", vexo::format(u"%d", address.port).c_str(), __iniSysConfig__);
  }
  return 1;
}

bool CDlgLogin::LogOn(tagUserLogonAnswer& answer) {
  AddPercent(5);
  tagUserLogonRequest logon = _mySocket.get_logon();
  unsigned long command = cmd_userlogon, length = 0;
  const char* body = _mySocket.send_command(command, &logon, sizeof logon, sizeof answer, length, nullptr);
  // The local copy holds the password digest, so it is wiped on success and on failure alike.
  std::memset(&logon, 0, sizeof logon);
  if (body != nullptr) std::memcpy(&answer, body, sizeof answer);
  // An answer must pass this test before its fields are relied on; error_code is looked at only
  // afterwards.
  if (body == nullptr || !LogonAnswerUsable(answer)) {
    if (body != nullptr) write_log(u"log-on answer refused: system version %d, block length %d",
                                   answer.server_version, answer.block_length);
    m_percent = 100;
    Prompt(kServerAddressPrompt);
    return false;
  }
  if (answer.error_code != 0) {
    m_percent = 100;
    Prompt(vexo::format(u"登录失败：%s", ServerErrorMessage(answer.error_code).c_str()));
    return false;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  // A near end date only warns; the log-on still succeeds.
  if (EndDateNear(static_cast<uint32_t>(answer.end_date), now)) {
    Prompt(u"您的帐号即将到期。\r\n帐号到期之后将导致无法登录。\r\n为了不影响您的正常使用，请及时联系客服！");
  }
  return true;
}

bool CDlgLogin::CheckVersion(const tagUserLogonAnswer& answer) {
  if (answer.server_version == _localSystemVersion.load()) return true;
  // Any reply but 1 carries on with the installed version. That includes the 2 returned during a
  // stop, which LoginWorker catches right after this call.
  if (Prompt(u"交易终端需要升级。\r\n为了不影响您的正常使用，请点击\"确定\"更新软件。", true) != 1) return true;
  SetStatusText(u"正在升级...");
  if (DownloadUpgrade(answer.server_version, answer.upgrade_param) == 1 && StartUpdater(answer.server_version)) {
    m_percent = 100;
    // Set before the message is posted, so it already holds when the window's thread sees WM_QUIT.
    m_upgradeStarted = true;
    if (m_window != nullptr) PostMessageW(m_window, WM_QUIT, 0, 0);
    return false;
  }
  SetStatusText(u"升级失败！");
  Prompt(u"登录失败：下载升级包失败!");
  return false;
}

bool CDlgLogin::CreateDataObjects() {
  AddPercent(5);
  // Objects from an earlier login are reused, and those created before a failure stay for the next
  // attempt.
  if (_dataQuote == nullptr) _dataQuote = new (std::nothrow) vexoQuoteData;
  if (_dataFinance == nullptr) _dataFinance = new (std::nothrow) vexoFinanceData;
  if (_commonData == nullptr) _commonData = new (std::nothrow) vexoCommonData;
  if (_dataQuote == nullptr || _dataFinance == nullptr || _commonData == nullptr) {
    Prompt(u"登录失败：初始化本地数据接口失败!");
    return false;
  }
  if (_dataReturn == nullptr) _dataReturn = new (std::nothrow) vexoReturnData;
  if (_dataReturn == nullptr) {
    Prompt(u"登录失败：初始化委托回报接口失败!");
    return false;
  }
  for (int market = 0; market < 30; ++market) {
    // _logonAnswer must be set by now. Dropping the last two decimal digits of a version gives its
    // trade date: 2024051703 gives 20240517.
    const uint32_t version = static_cast<uint32_t>(_logonAnswer->market_version[market]);
    _dataQuote->SetLastMarketVersion(market, version);
    _dataQuote->SetLastTradeDate(market, version / 100);
  }
  return true;
}

bool CDlgLogin::LoadCaches() {
  std::u16string error;
  auto fail = [&] {
    Prompt(vexo::format(u"登录失败：%s", error.c_str()));
    return false;
  };
  auto stopped = [&] { return m_loginStop.load(); };
  AddPercent(5);
  int32_t result = LoadMasterCodes(error);
  // Only -2 earns a second try, and just one; another non-zero result fails at once.
  if (result == -2 && !stopped()) result = LoadMasterCodes(error);
  if (result != 0) return fail();
  AddPercent(5);
  if (stopped()) return false;
  LoadTradingDays(error);
  AddPercent(5);
  if (stopped()) return false;
  result = LoadStockSeeds(error);
  if (result == -2 && !stopped()) result = LoadStockSeeds(error);
  if (result != 0) return fail();
  AddPercent(5);
  // A stop and a failure both end here, but only the failure is reported; after a stop it returns
  // false without a prompt.
  if (stopped() || !LoadCodeList(error)) return stopped() ? false : fail();
  AddPercent(5);
  if (stopped() || !LoadLastMarket(error)) return stopped() ? false : fail();
  AddPercent(20);
  if (stopped()) return false;
  InitMinuteSnapshots();
  return !stopped();
}

void CDlgLogin::LoginWorker() {
  // Stays 0 until the last line. A failed connection or log-on also sets the percentage to 100, so
  // that alone does not mean success.
  m_loginSucceeded = 0;
  m_percent = 10;
  if (m_loginStop.load() || ConnectServer() != 1) {
    m_percent = 100;
    return;
  }
  tagUserLogonAnswer answer;
  std::memset(&answer, 0, sizeof answer);
  // The order of the tests is the order of the steps: a stop is looked for before each one, and
  // answer is filled by LogOn before CheckVersion reads it.
  if (m_loginStop.load() || !LogOn(answer) || m_loginStop.load() || !CheckVersion(answer)) return;
  if (m_loginStop.load()) return;
  _localSystemVersion = answer.server_version;
  if (answer.data_version != _localCacheVersion.load()) {
    // The old data goes before the new version is recorded. The other way round, a break in
    // between would leave outdated files marked as current.
    ClearDataAndCache();
    _localCacheVersion = answer.data_version;
    WriteVersionNumber(kVersionCache, answer.data_version);
  }
  // The answer is stored before the next steps because CreateDataObjects reads the market versions
  // from _logonAnswer.
  StoreLogonAnswer(answer);
  SetServerDateTime(answer.server_time);
  SetMarketTradeTimes(answer.market_time);
  if (!CreateDataObjects() || !LoadCaches()) return;
  vexoDeleteDirectory(vexo::format(u"%sdata", __main_home__).c_str());
  m_percent = 100;
  m_loginSucceeded = 1;
}
