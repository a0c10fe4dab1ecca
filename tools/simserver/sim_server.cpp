/*
 * Serves TCP connections on the loopback address from one poll loop, cutting the received bytes
 * into frames and passing each request to the handler registered for its command. listen() has to
 * succeed before run(). A pass of the loop runs queued control work first, then accepts, writes
 * and reads, and at its end removes closed sessions and runs the timer. Closing a session just
 * sets its fd to -1, so references to it hold until that removal. Control calls from other threads
 * queue a Work item under work_lock_, wake the loop through a pipe and block until the item is
 * done.
 */
#include "tools/simserver/sim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/command_codes.h"

namespace sim {

void log_line(const std::string& text) {
  std::fprintf(stderr, "simserver: %s\n", text.c_str());
  std::fflush(stderr);
}

namespace {

// The longest listen queue the system allows (net.core.somaxconn); a larger backlog is cut to it.
int max_backlog() {
  int value = 0;
  if (FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
    if (std::fscanf(f, "%d", &value) != 1) value = 0;
    std::fclose(f);
  }
  // An unreadable or non-positive limit falls back to the compiled-in SOMAXCONN.
  return value > 0 ? value : SOMAXCONN;
}

}  // namespace

SimServer::SimServer(Options options) : options_(std::move(options)) {
  // Both ends are non-blocking so that run_work() can read until the pipe is empty and a waking
  // thread does not hang on a full one. Without a pipe both stay -1 and listen() returns false.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

// Closes descriptors without stopping the loop, so run() must have returned before the server is
// destroyed.
SimServer::~SimServer() {
  for (auto& session : sessions_) {
    if (session->fd >= 0) ::close(session->fd);
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

bool SimServer::listen(uint16_t port) {
  if (wake_[0] < 0) return false;
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return false;
  const int on = 1;
  // Lets a restarted server bind a fixed port while old connections linger in TIME_WAIT.
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // With port 0 the system picks the port; getsockname() overwrites address with the one in use,
  // which port() then reports.
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, max_backlog()) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

void SimServer::add_handler(uint32_t command, Handler handler, bool needs_logon) {
  handlers_[command] = Route{std::move(handler), needs_logon};
}

void SimServer::run() {
  while (!stopping_) {
    // While accepting is paused the listen socket is watched for no events. With POLLIN the
    // waiting connections would make every poll return at once, and the loop would spin.
    std::vector<pollfd> watch{{wake_[0], POLLIN, 0}, {listen_fd_, static_cast<short>(accept_paused_ ? 0 : POLLIN), 0}};
    // Holds the sessions in the order they were polled, so session i belongs to watch[i + 2],
    // after the pipe and the listen socket. Sessions accepted later in this pass are not in it and
    // get polled in the next one.
    std::vector<Session*> watched;
    for (auto& session : sessions_) {
      short events = POLLIN | (session->out.empty() ? 0 : POLLOUT);
      watch.push_back({session->fd, events, 0});
      watched.push_back(session.get());
    }
    if (poll(watch.data(), watch.size(), timer_wait()) < 0) {
      if (errno == EINTR) continue;
      log_line("poll failed");
      break;
    }
    if (watch[0].revents != 0) run_work();
    if (watch[1].revents & POLLIN) accept_pending();
    for (size_t i = 0; i < watched.size(); ++i) {
      Session& session = *watched[i];
      const short revents = watch[i + 2].revents;
      // The fd is tested again before each step because control work or a failed send may have
      // closed the session since the poll.
      if (session.fd >= 0 && (revents & POLLOUT)) write_to(session);
      if (session.fd >= 0 && (revents & (POLLIN | POLLHUP | POLLERR))) read_from(session);
    }
    std::erase_if(sessions_, [](const std::unique_ptr<Session>& s) { return s->fd < 0; });
    run_timer_if_due();
  }
  run_work();  // releases control calls that came in while stopping
}

void SimServer::arm_timer(int delay_ms) {
  timer_armed_ = delay_ms >= 0;
  if (timer_armed_) timer_due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
}

int SimServer::timer_wait() {
  if (!timer_ || !timer_armed_) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timer_due_ - std::chrono::steady_clock::now());
  // Rounds down to whole milliseconds and waits at most a minute; for a later due time poll just
  // returns early, run_timer_if_due() does nothing and the wait is computed anew.
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count(), 60000));
}

void SimServer::run_timer_if_due() {
  if (!timer_ || !timer_armed_ || stopping_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < timer_due_) return;
  const int next = timer_();
  if (next < 0) {
    timer_armed_ = false;
    return;
  }
  // Keep the pace of the due times; after a stall start again from now instead of catching up.
  timer_due_ += std::chrono::milliseconds(next);
  // A tick due at 1000 that returns 100 and ran at 1030 is next due at 1100; had it run at 1250,
  // 1100 would be past and the next due time is 1350.
  if (timer_due_ < now) timer_due_ = now + std::chrono::milliseconds(next);
}

void SimServer::for_each_session(const std::function<void(Session&)>& visit) {
  for (auto& session : sessions_) {
    if (session->fd >= 0) visit(*session);
  }
}

void SimServer::accept_pending() {
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // A connection aborted while still queued costs only itself; the ones behind it are still
      // accepted.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;  // the queue is empty
      // Out of descriptors: the rest waits in the queue until a connection closes.
      log_line("accept failed: " + std::string(std::strerror(errno)));
      accept_paused_ = true;
      return;
    }
    auto session = std::make_unique<Session>();
    session->fd = fd;
    session->id = next_id_++;
    log_line("connection " + std::to_string(session->id) + " accepted");
    sessions_.push_back(std::move(session));
  }
}

void SimServer::read_from(Session& session) {
  char chunk[65536];
  for (;;) {
    ssize_t got = recv(session.fd, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got <= 0) {
      close_session(session, "closed by the peer");
      return;
    }
    session.in.append(chunk, static_cast<size_t>(got));
    // A short read means the socket is drained for now. Bytes arriving later make poll report it
    // again, so nothing is lost by stopping here.
    if (static_cast<size_t>(got) < sizeof chunk) break;
  }
  for (;;) {
    Frame frame;
    std::string why;
    TakeResult result = take_frame(session.in, frame, why);
    if (result == TakeResult::need_more) return;
    if (result == TakeResult::broken) {
      close_session(session, ("broken frame: " + why).c_str());
      return;
    }
    dispatch(session, Request{frame.command, frame.reply_hwnd, std::move(frame.body)});
    // The handler's answer may have failed to send and closed the session; the frames left in its
    // buffer are then dropped.
    if (session.fd < 0) return;
  }
}

void SimServer::dispatch(Session& session, const Request& request) {
  char command[16];
  std::snprintf(command, sizeof command, "0x%x", request.command);
  if (request_watch_) request_watch_(session, request);
  if (silent_) {
    log_line(std::string("silent: dropped ") + command);
    return;
  }
  auto route = handlers_.find(request.command);
  if (route == handlers_.end()) {
    log_line(std::string("no handler for ") + command);
    return;
  }
  if (route->second.needs_logon && !session.logged_on) {
    log_line(std::string("dropped ") + command + " before log-on");
    return;
  }
  route->second.handler(*this, session, request);
}

void SimServer::reply(Session& session, uint32_t command, const std::string& body, uint32_t reply_hwnd) {
  if (silent_) return;
  if (answer_bend_ && !lies_.empty()) {  // a bend only ever acts on a pending lie
    // The handler's body is const, so the bend works on a copy.
    std::string bent = body;
    answer_bend_(command, bent);
    send_frame(session, encode_frame(command, bent, reply_hwnd, BodyForm::shorter));
    return;
  }
  send_frame(session, encode_frame(command, body, reply_hwnd, BodyForm::shorter));
}

void SimServer::send_frame(Session& session, const std::string& frame) {
  if (session.fd < 0) return;
  // Goes behind bytes still unsent, which keeps frames whole and in order. What the socket does
  // not take now stays in out, and run() asks for POLLOUT until it is gone.
  session.out += frame;
  write_to(session);
}

void SimServer::write_to(Session& session) {
  while (!session.out.empty()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error here instead of a SIGPIPE that
    // would end the process.
    ssize_t sent = send(session.fd, session.out.data(), session.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (sent <= 0) {
      close_session(session, "send failed");
      return;
    }
    session.out.erase(0, static_cast<size_t>(sent));
  }
}

void SimServer::close_session(Session& session, const char* why) {
  if (session.fd < 0) return;
  ::close(session.fd);
  session.fd = -1;
  // A descriptor has just become free, so the next pass may accept again.
  accept_paused_ = false;
  log_line("connection " + std::to_string(session.id) + " closed: " + why);
}

void SimServer::run_work() {
  char drain[64];
  // The pipe is emptied before the work is taken. The other way round, an item queued in between
  // would lose its wake-up byte and wait for some unrelated event.
  while (read(wake_[0], drain, sizeof drain) > 0) {
  }
  std::vector<std::shared_ptr<Work>> work;
  {
    std::lock_guard<std::mutex> lock(work_lock_);
    work.swap(work_);
  }
  for (auto& item : work) {
    // Runs without the lock, so other threads can queue more meanwhile. While stopping, the item
    // is skipped but still marked done, which frees its caller with 0.
    int result = stopping_ ? 0 : item->run();
    std::lock_guard<std::mutex> lock(work_lock_);
    item->result = result;
    item->done = true;
  }
  work_done_.notify_all();
}

// Must not be called on the serving thread, which would wait for itself. The item is queued and
// the wake-up written under the lock; wait() releases it, and run_work() sets done under the same
// lock, so the notification cannot be missed.
int SimServer::on_loop(std::function<int()> run) {
  if (stopping_) return 0;
  auto item = std::make_shared<Work>();
  item->run = std::move(run);
  std::unique_lock<std::mutex> lock(work_lock_);
  work_.push_back(item);
  const char wake = 1;
  // EAGAIN means the pipe is full of unread wake-ups, so the loop will come round anyway.
  if (write(wake_[1], &wake, 1) < 0 && errno != EAGAIN) return 0;
  work_done_.wait(lock, [&] { return item->done; });
  return item->result;
}

int SimServer::force_offline() {
  return on_loop([this] {
    int count = 0;
    for (auto& session : sessions_) {
      if (session->fd < 0) continue;
      // Uses send_frame() and not reply(), so this message goes out even while the server is
      // silent.
      send_frame(*session, encode_frame(cmd_forced_offline, "", 0, BodyForm::plain));
      ++count;
    }
    return count;
  });
}

int SimServer::drop_all() {
  return on_loop([this] {
    int count = 0;
    for (auto& session : sessions_) {
      if (session->fd < 0) continue;
      close_session(*session, "dropped by control");
      ++count;
    }
    return count;
  });
}

int SimServer::set_silent(bool silent) {
  return on_loop([this, silent] {
    silent_ = silent;
    return static_cast<int>(sessions_.size());
  });
}

int SimServer::refuse_logon(int32_t code) {
  return on_loop([this, code] {
    logon_refusal_ = code;
    return static_cast<int>(sessions_.size());
  });
}

int SimServer::push(uint32_t command, const std::string& body, BodyForm form) {
  return on_loop([this, command, body, form] {
    int count = 0;
    for (auto& session : sessions_) {
      if (session->fd < 0) continue;
      send_frame(*session, encode_frame(command, body, 0, form));
      ++count;
    }
    return count;
  });
}

int SimServer::connections() {
  return on_loop([this] {
    int count = 0;
    // Sessions closed earlier in the same pass are still in the list with fd -1 and must not
    // count.
    for (auto& session : sessions_) count += session->fd >= 0 ? 1 : 0;
    return count;
  });
}

void SimServer::stop() {
  stopping_ = true;
  const char wake = 1;
  if (wake_[1] >= 0 && write(wake_[1], &wake, 1) < 0) {
    // The pipe is full: the serving thread has a wake-up waiting already.
  }
}

std::string SimServer::take_lie(uint32_t command) {
  auto it = lies_.find(command);
  if (it == lies_.end()) return "";
  std::string kind = it->second;
  lies_.erase(it);
  return kind;
}

}  // namespace sim
