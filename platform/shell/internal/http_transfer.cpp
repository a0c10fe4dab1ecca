#include "platform/shell/internal/http_transfer.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/shell/internet.h"

namespace vexo::shell_internal {

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 10;
constexpr int kLongestPollMs = 1000;  // a waiting call looks at its limits at least this often

// libcurl is set up once, before any transfer, and never torn down (transfers may run until exit).
void init_curl() {
  static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)done;
}

DWORD error_of(CURLcode code) {
  switch (code) {
    case CURLE_OK: return 0;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SECURE_FAILURE;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_INTERNET_CONNECTION_ABORTED;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

HttpTransfer::HttpTransfer(const TransferSettings& settings)
    : silence_limit_ms_(settings.receive_timeout_ms ? settings.receive_timeout_ms : settings.connect_timeout_ms),
      last_activity_(Clock::now()),
      body_cap_(settings.body_cap) {}

HttpTransfer::~HttpTransfer() {
  if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
  if (easy_) curl_easy_cleanup(easy_);
  if (multi_) curl_multi_cleanup(multi_);
}

std::shared_ptr<HttpTransfer> HttpTransfer::create(const TransferSettings& settings) {
  init_curl();
  std::shared_ptr<HttpTransfer> transfer(new HttpTransfer(settings));
  return transfer->set_up(settings) ? transfer : nullptr;
}

DWORD HttpTransfer::wait_headers() {
  std::lock_guard<std::mutex> lock(call_mu_);
  DWORD error = pump([this] { return headers_done_; });
  if (error == 0 && !headers_done_) error = failure();
  if (error == 0 && !headers_done_) error = ERROR_INTERNET_CONNECTION_ABORTED;
  return error;
}

bool HttpTransfer::set_up(const TransferSettings& settings) {
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!easy_ || !multi_) return false;
  curl_easy_setopt(easy_, CURLOPT_URL, settings.url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (settings.connect_timeout_ms != INFINITE) {
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout_ms));
  }
  if (!settings.use_environment_proxy) curl_easy_setopt(easy_, CURLOPT_PROXY, "");
  if (!settings.agent.empty()) curl_easy_setopt(easy_, CURLOPT_USERAGENT, settings.agent.c_str());
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::on_body);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::on_header);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  return curl_multi_add_handle(multi_, easy_) == CURLM_OK;
}

size_t HttpTransfer::on_body(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<HttpTransfer*>(self);
  size_t bytes = size * count;
  t->last_activity_ = Clock::now();
  t->headers_done_ = true;
  if (t->body_.size() + bytes > t->body_cap_) {
    t->over_cap_ = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  t->body_.append(data, bytes);
  return bytes;
}

size_t HttpTransfer::on_header(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<HttpTransfer*>(self);
  size_t bytes = size * count;
  t->last_activity_ = Clock::now();
  std::string_view line(data, bytes);
  if (line.size() >= 9 && strncasecmp(data, "location:", 9) == 0) t->saw_location_ = true;
  if (line == "\r\n" || line == "\n") {  // the end of one answer's headers
    long status = 0;
    curl_easy_getinfo(t->easy_, CURLINFO_RESPONSE_CODE, &status);
    bool followed = is_redirect(status) && t->saw_location_;
    if (status >= 200 && !followed) {
      t->status_ = status;
      t->headers_done_ = true;
    }
    t->saw_location_ = false;
  }
  return bytes;
}

void HttpTransfer::take_finished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE) {
      finished_ = true;
      result_ = message->data.result;
    }
  }
  if (finished_ && status_ == 0) curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
}

DWORD HttpTransfer::failure() const {
  if (over_cap_) return ERROR_NOT_ENOUGH_MEMORY;
  return error_of(result_);
}

template <class Done>
DWORD HttpTransfer::pump(Done done) {
  while (!done() && !finished_) {
    if (cancelled_) return ERROR_INTERNET_OPERATION_CANCELLED;
    int running = 0;
    curl_multi_perform(multi_, &running);
    take_finished();
    if (!connected_) {
      curl_off_t connect_time = 0;
      curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connect_time);
      if (connect_time > 0) {
        connected_ = true;
        last_activity_ = Clock::now();
      }
    }
    if (done() || finished_) break;
    int wait_ms = kLongestPollMs;
    if (silence_limit_ms_ != INFINITE) {
      auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_activity_).count();
      if (silent >= static_cast<long long>(silence_limit_ms_)) {
        finished_ = true;
        result_ = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      wait_ms = static_cast<int>(std::min<long long>(wait_ms, silence_limit_ms_ - silent));
    }
    curl_multi_poll(multi_, nullptr, 0, wait_ms, nullptr);
  }
  if (cancelled_) return ERROR_INTERNET_OPERATION_CANCELLED;
  return 0;
}

void HttpTransfer::set_receive_timeout(DWORD ms) {
  std::lock_guard<std::mutex> lock(call_mu_);
  silence_limit_ms_ = ms;
}

DWORD HttpTransfer::wait_whole_body(size_t& available) {
  std::lock_guard<std::mutex> lock(call_mu_);
  DWORD error = pump([] { return false; });
  if (error == 0 && result_ != CURLE_OK) error = failure();
  if (error == 0) available = unread();
  return error;
}

DWORD HttpTransfer::read(void* out, size_t wanted, size_t& copied) {
  std::lock_guard<std::mutex> lock(call_mu_);
  DWORD error = pump([&] { return unread() >= wanted; });
  if (error != 0) return error;
  if (unread() == 0 && finished_ && result_ != CURLE_OK) return failure();
  copied = std::min(wanted, unread());
  if (copied > 0) std::memcpy(out, body_.data() + read_pos_, copied);
  read_pos_ += copied;
  return 0;
}

void HttpTransfer::cancel() {
  cancelled_ = true;
  if (multi_) curl_multi_wakeup(multi_);
}

}  // namespace vexo::shell_internal
