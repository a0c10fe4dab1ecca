// CDlgLogin, the worker half of the login dialog: the server-list fetch that runs while the user
// types, the preparation of the log-on record at the login click, and the login worker that
// connects, logs on, checks the account and the program version (downloading a verified upgrade
// and starting the updater when the user agrees), sets up the market data cache and loads the
// cache files (cache_loaders.cpp). The dialog's window (skin, buttons, its local message loop)
// drives this object and shows Percent() and StatusText() while the worker runs.
//
// Ownership and threads: the object is shared (Create); the list thread and the login worker each
// hold it, so neither ever outlives what it uses. The UI thread reads the progress through
// atomics and the status text under its lock; the list state is shared with the worker the same
// way. The worker is the only thread that talks to the server during the login (_mySocket is
// handed to the link thread only after success). Prompts are shown from the worker's thread and
// wait for the user (prompt.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/kernel.h"
#include "shared/net_records.h"

class CDlgLogin : public std::enable_shared_from_this<CDlgLogin> {
 public:
  // Most ANSI bytes of a user name: the account keys of the requests hold 12.
  static constexpr size_t kMaxUserBytes = 12;
  // The list state.
  enum ListState : int32_t { kNoList = 0, kListOfUser = 1, kListWithoutUser = 2 };

  // A worker half for the dialog window `window` (null: no window; prompts then have no owner).
  static std::shared_ptr<CDlgLogin> Create(HWND window);
  ~CDlgLogin();
  CDlgLogin(const CDlgLogin&) = delete;
  CDlgLogin& operator=(const CDlgLogin&) = delete;

  // --- Server list -------------------------------------------------------------------------------
  // Starts the list thread of the dialog's creation (ServerListThread). False when it cannot.
  bool StartServerListThread();
  // The list fetch at creation: [remote] http_servernet, its "#USERID#" replaced by [remote]
  // username (no fetch without a user name: list state kNoList), then FetchServerList.
  void ServerListThread();
  // Fetches the page at `address` (3000 ms connect time-out, status 200 required) and replaces
  // _serverList with its lines when the fetch succeeded and was not stopped. Sets list done.
  void FetchServerList(const std::u16string& address);
  // Asks the list fetch to stop and waits up to `timeout_ms` for its thread (the dialog's
  // destruction). True when no list thread runs any more.
  bool StopServerList(DWORD timeout_ms);
  int32_t ListState() const { return m_listState.load(); }
  bool ListDone() const { return m_listDone.load(); }

  // --- Login click -------------------------------------------------------------------------------
  // Checks the typed user name and password (prompts "登录账户不能为空，请重新输入！",
  // "登录密码不能为空，请重新输入！", for a name of more than 12 ANSI bytes
  // "登录账户不能超过12个字节，请重新输入！", for a name that cannot name the user's settings
  // folder (a separator, "..", a control or wildcard character) "登录账户含有不能使用的字符，请重新输入！"), then clears the connection settings and fills
  // the log-on record of _mySocket (name, upper-case MD5 of the password's ANSI bytes,
  // "vexotrader", type 4) and the proxy settings of [proxy]. False (nothing filled) after a prompt.
  bool PrepareLogon(const std::u16string& user, const std::u16string& password);
  // Starts the login worker thread. False when it cannot (or one runs).
  bool StartLoginWorker();
  // Waits up to `timeout_ms` for the worker thread to end; true when it has.
  bool WaitLoginWorker(DWORD timeout_ms);
  // Asks the worker to end at its next step (the dialog is closing): it shows no further prompt
  // and the login ends without success. Its network waits end within the link's time-outs.
  void RequestLoginStop() { m_loginStop = true; }
  bool LoginStopRequested() const { return m_loginStop.load(); }

  // --- Login worker ------------------------------------------------------------------------------
  // The worker's body (on its thread; tests call it directly).
  void LoginWorker();
  // Connects to a server of the list or to [remote] url and port; 1 connected, 0 not (prompted).
  int ConnectServer();
  // Downloads the updater (when its version differs) and the changed packages, each verified
  // against its signature before it is put in place; 1 when everything needed arrived.
  int DownloadUpgrade(int32_t system_version, int32_t updater_version);
  // Downloads the server file `name` (ANSI, at most 127 bytes) of at most `limit` bytes into
  // `bytes`; true when the whole file arrived.
  bool DownloadServerFile(const std::string& name, size_t limit, std::string& bytes);

  // --- Cache loaders (cache_loaders.cpp); each writes its error text on failure -----------------
  int32_t LoadMasterCodes(std::u16string& error);   // 0, -1 file not opened, -2 damaged
  int32_t LoadTradingDays(std::u16string& error);   // 1 loaded, 0 no file
  int32_t LoadStockSeeds(std::u16string& error);    // 0, -1, -2 start again
  bool LoadCodeList(std::u16string& error);
  bool LoadLastMarket(std::u16string& error);
  int32_t InitMinuteSnapshots();

  // --- Progress, read by the window --------------------------------------------------------------
  int32_t Percent() const { return m_percent.load(); }
  std::string StatusText() const;  // ANSI; empty = none
  int32_t LoginSucceeded() const { return m_loginSucceeded.load(); }
  // True after an upgrade handed over to the updater (the program then ends).
  bool UpgradeStarted() const { return m_upgradeStarted.load(); }

 private:
  explicit CDlgLogin(HWND window);
  void AddPercent(int32_t step);
  void SetStatusText(const std::u16string& text);
  int Prompt(const std::u16string& text, bool question = false);
  // The worker's steps after connecting; false when the login ends there.
  bool LogOn(tagUserLogonAnswer& answer);
  bool CheckVersion(const tagUserLogonAnswer& answer);
  bool CreateDataObjects();
  bool LoadCaches();
  // Connects to host and port; records them in the connection settings.
  bool Connect(const std::string& host, int32_t port);
  // Downloads `name` and its signature, verifies and puts them in place as `target`.
  bool DownloadVerified(const std::string& name, size_t limit, const std::u16string& target, bool executable);
  // Writes update\tmp and starts the updater; false when it cannot.
  bool StartUpdater(int32_t system_version);

  HWND m_window;
  std::atomic<int32_t> m_percent{0};
  std::atomic<int32_t> m_loginSucceeded{0};
  std::atomic<bool> m_upgradeStarted{false};
  std::atomic<bool> m_loginStop{false};
  mutable std::mutex m_statusLock;
  std::string m_statusText;  // at most 49 ANSI bytes

  std::atomic<bool> m_listStop{false};
  std::atomic<bool> m_listDone{false};
  std::atomic<int32_t> m_listState{kNoList};
  HANDLE m_listDoneEvent;     // manual reset, set with m_listDone
  HANDLE m_listThread = nullptr;
  HANDLE m_loginThread = nullptr;
  std::mutex m_userLock;
  std::u16string m_listUser;   // user name of the last fetch
  std::u16string m_typedUser;  // the user name of the login click

  tagNetConnInfo m_connInfo;   // the worker's connection settings
};
