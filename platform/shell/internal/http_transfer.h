// One HTTP(S) GET driven by libcurl on the caller's thread (internal to libvexoplatform).
//
// A transfer runs only inside its calls: each call drives libcurl until what it waits for has
// happened (the answer's headers, so many body bytes, the end), the transfer ended, it was
// cancelled, or the server stayed silent longer than the time-out. The body is kept in memory:
//
//   body_:  | read already | not read yet      |
//           0          read_pos_         body_.size()
//
// Threads: the waiting calls run one at a time (call_mu_); cancel() may come from any thread
// and wakes a waiting call at once. Whoever holds the shared_ptr keeps the transfer alive.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "platform/types.h"

namespace vexo::shell_internal {

struct TransferSettings {
  std::string url;                // checked http/https address, percent-encoded
  bool use_environment_proxy = true;
  std::string agent;              // User-Agent, may be empty
  DWORD connect_timeout_ms = 60000;
  DWORD receive_timeout_ms = 0;   // 0: the connect time-out bounds the waits for the answer
  size_t body_cap = 0;            // largest body kept
};

class HttpTransfer {
 public:
  // A transfer set up to send the request; null when libcurl cannot make one.
  static std::shared_ptr<HttpTransfer> create(const TransferSettings& settings);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Sends the request and waits for the answer's headers: 0, or ERROR_INTERNET_* when there is
  // no answer.
  DWORD wait_headers();
  long status() const { return status_; }
  // Changes the silence limit of later waits (0xFFFFFFFF: none).
  void set_receive_timeout(DWORD ms);

  // Waits for the end of the body: 0 and *available = bytes not read yet, or the error.
  DWORD wait_whole_body(size_t& available);
  // Waits for `wanted` unread bytes or the end, then copies up to `wanted` bytes into `out`.
  // 0 with *copied set, or the error when the transfer failed before anything was left to read.
  DWORD read(void* out, size_t wanted, size_t& copied);
  // Ends the transfer; a waiting call returns ERROR_INTERNET_OPERATION_CANCELLED. Any thread.
  void cancel();

 private:
  explicit HttpTransfer(const TransferSettings& settings);
  bool set_up(const TransferSettings& settings);
  // Drives the transfer until `done()` holds or it ended; 0, or why it stopped short.
  template <class Done>
  DWORD pump(Done done);
  void take_finished();
  DWORD failure() const;
  size_t unread() const { return body_.size() - read_pos_; }

  static size_t on_body(char* data, size_t size, size_t count, void* self);
  static size_t on_header(char* data, size_t size, size_t count, void* self);

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  std::mutex call_mu_;                  // one waiting call at a time
  std::atomic<bool> cancelled_{false};
  DWORD silence_limit_ms_;
  std::chrono::steady_clock::time_point last_activity_;
  bool connected_ = false;              // the connection stands (silence counts from then)
  bool headers_done_ = false;           // the final answer's headers came
  bool saw_location_ = false;           // the header block being read has a Location
  long status_ = 0;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;          // when finished_
  bool over_cap_ = false;
  size_t body_cap_;
  std::string body_;
  size_t read_pos_ = 0;
};

}  // namespace vexo::shell_internal
