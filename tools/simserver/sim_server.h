// SimServer: the simulated trading server. One thread (run) serves every connection with poll;
// each message goes to the handler registered for its command, which answers through reply().
//
//   listen socket --accept--> Session (fd, bytes in, bytes out, log-on state)
//   bytes in --take_frame--> Request --handlers[command]--> reply() --> bytes out
//
// Extending it: a subsystem adds its commands with add_handler (see sim_link_handlers.cpp for
// the log-on and the heartbeat) and keeps what it needs per connection in Session.
//
// Threads: run() owns the sessions. Any other thread steers the server through the control
// members (force_offline, drop_all, set_silent, push, stop), which hand their work to the
// serving thread and wait for it; they are the hooks of the tests and of the command line.
#pragma once

#include <cstdint>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/simserver/sim_accounts.h"
#include "tools/simserver/sim_frame.h"

namespace sim {

// What the server keeps per connection.
struct Session {
  int fd = -1;
  uint32_t id = 0;          // 1, 2, ... in the order of acceptance
  bool logged_on = false;
  std::string user;         // user name of the accepted log-on
  std::string in;           // bytes received, not yet a whole frame
  std::string out;          // bytes to send
  std::shared_ptr<void> live;  // the live feed's subscriptions of this connection (sim_live_handlers.h)
};

struct Request {
  uint32_t command = 0;
  uint32_t reply_hwnd = 0;  // echoed in the answer
  std::string body;         // plain body
};

struct Options {
  Accounts accounts;
  int32_t server_version = 1;   // sent in the log-on answer (and the newest program version)
  int32_t updater_version = 8;  // version of the updater program the server offers
  int32_t cache_version = 8;    // version of the cached market data
  // Running number of each market's code-list version: version = trade date * 100 + it.
  std::array<int32_t, 30> market_running = make_market_running();
  // The settlement counter of the heartbeat answer: grows when the books of the day are closed.
  int32_t settlement = 0;

  static std::array<int32_t, 30> make_market_running() {
    std::array<int32_t, 30> running{};
    running.fill(1);
    return running;
  }
};

class SimServer {
 public:
  using Handler = std::function<void(SimServer& server, Session& session, const Request& request)>;

  explicit SimServer(Options options);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Listens on 127.0.0.1:port (0: any free port) with the longest listen queue the system allows;
  // each pass of run() accepts every connection waiting in it. False when it cannot listen.
  bool listen(uint16_t port);
  // The port listened on.
  uint16_t port() const { return port_; }

  // Registers the handler of a command (replacing an earlier one). Before run(). Requests of a
  // command that needs the log-on are dropped on a connection that has not logged on.
  void add_handler(uint32_t command, Handler handler, bool needs_logon = true);

  // Calls `seen` with every request read (before it is answered or dropped): the hook of the
  // request log. Before run(); `seen` runs on the serving thread.
  void set_request_watch(std::function<void(const Session& session, const Request& request)> seen) {
    request_watch_ = std::move(seen);
  }

  // Serves until stop(). Call once, after listen().
  void run();

  // Answers a request: a frame with the command and body, the request's window echoed. Bodies
  // go compressed when that is shorter. Nothing is sent while the server is silent.
  void reply(Session& session, uint32_t command, const std::string& body, uint32_t reply_hwnd);

  const Options& options() const { return options_; }
  // The options for the controls that change versions. Serving thread only.
  Options& mutable_options() { return options_; }

  // Makes the next answer of `command` lie in the way `kind` names (each handler knows its
  // kinds); take_lie returns the kind and forgets it ("" when none). Serving thread only.
  void set_lie(uint32_t command, const std::string& kind) { lies_[command] = kind; }
  std::string take_lie(uint32_t command);
  // Runs `bend` on the body of every answer before it is sent (sim_answer_lies.h uses it to make
  // answers whose handlers know no lies of their own lie). Before run(); serving thread.
  void set_answer_bend(std::function<void(uint32_t command, std::string& body)> bend) { answer_bend_ = std::move(bend); }

  // --- Control (any thread but the serving one, while run() serves; each returns the number
  // of connections it touched) ---------------------------------------------------------------
  // Sends the forced-off-line message (command 0, empty body) on every connection.
  int force_offline();
  // Closes every connection at once.
  int drop_all();
  // Silent: requests are read and dropped, nothing is answered; false answers again.
  int set_silent(bool silent);
  // Sends a frame of the command with `body` on every connection, in the given form.
  int push(uint32_t command, const std::string& body, BodyForm form);
  // Answers every later log-on with the error `code` (0: accepts them again), so a re-log-on
  // after a drop can be refused on demand.
  int refuse_logon(int32_t code);
  // The error code log-ons are refused with now (0: none). Serving thread.
  int32_t logon_refusal() const { return logon_refusal_; }
  // The number of open connections.
  int connections();
  // Runs `work` on the serving thread and returns its result (0 when the server is stopping):
  // the hook for control commands of other subsystems.
  int call(std::function<int()> work) { return on_loop(std::move(work)); }

  // --- Serving thread only (handlers, timer, work given to call) ---------------------------
  // The timer: `tick` runs on the serving thread when due and returns the delay in ms until its
  // next run (< 0: not again until arm_timer). Set before run().
  void set_timer(std::function<int()> tick) { timer_ = std::move(tick); }
  // Makes the timer due in `delay_ms` (< 0: stops it).
  void arm_timer(int delay_ms);
  // Calls `visit` for every open connection.
  void for_each_session(const std::function<void(Session&)>& visit);
  // Ends run(); any thread, also before run() starts.
  void stop();

 private:
  // Runs `work` on the serving thread and returns its result.
  int on_loop(std::function<int()> work);
  // Accepts every connection waiting in the listen queue.
  void accept_pending();
  void read_from(Session& session);
  void write_to(Session& session);
  void close_session(Session& session, const char* why);
  void dispatch(Session& session, const Request& request);
  void run_work();
  void send_frame(Session& session, const std::string& frame);
  // The poll timeout until the timer is due (-1: no timer); runs the timer when it is due.
  int timer_wait();
  void run_timer_if_due();

  Options options_;
  struct Route {
    Handler handler;
    bool needs_logon = true;
  };
  std::map<uint32_t, Route> handlers_;
  std::map<uint32_t, std::string> lies_;  // serving thread
  std::function<void(uint32_t, std::string&)> answer_bend_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};  // pipe that wakes the serving thread for control work
  uint16_t port_ = 0;
  uint32_t next_id_ = 1;
  bool silent_ = false;
  bool accept_paused_ = false;  // accept ran out of descriptors: wait for a connection to close
  int32_t logon_refusal_ = 0;  // serving thread
  std::atomic<bool> stopping_{false};
  std::vector<std::unique_ptr<Session>> sessions_;
  std::function<int()> timer_;
  std::function<void(const Session&, const Request&)> request_watch_;  // the request log; may be empty
  bool timer_armed_ = false;
  std::chrono::steady_clock::time_point timer_due_{};

  struct Work {
    std::function<int()> run;
    int result = 0;
    bool done = false;
  };
  std::mutex work_lock_;
  std::vector<std::shared_ptr<Work>> work_;  // control work waiting for the serving thread
  std::condition_variable work_done_;
};

// Writes a line to standard error, prefixed "simserver: ". Never given secrets.
void log_line(const std::string& text);

}  // namespace sim
