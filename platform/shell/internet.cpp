// The internet-client functions: sessions and requests as handles of one table, each request a
// transfer of shell/internal/http_transfer.h.
//
// Handle value (32 bits, stored in a pointer):
//
//   31 ...... 27 26 ........... 12 11 ........ 0
//  | 0 0 0 0 1 |    generation     | slot index |
//
// Bits 31..27 = 00001 keep these values apart from the kernel's, the files', the GDI objects' and
// other processes' windows (platform/kernel/handles.h, platform/files/files.h, platform/gdi/dc.h).
#include "platform/shell/internet.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/internal/generation_table.h"
#include "platform/shell/internal/http_transfer.h"
#include "platform/shell/internal/web_address.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

using shell_internal::HttpTransfer;
using shell_internal::TransferSettings;

constexpr DWORD kDefaultConnectTimeoutMs = 60000;

class InternetObject {
 public:
  virtual ~InternetObject() = default;
};

class Session final : public InternetObject {
 public:
  std::mutex mu;
  bool use_environment_proxy = true;
  std::string agent;
  DWORD connect_timeout_ms = kDefaultConnectTimeoutMs;
  DWORD receive_timeout_ms = 0;
  bool closed = false;
  std::vector<HINTERNET> requests;                       // open requests, closed with the session
  std::vector<std::shared_ptr<HttpTransfer>> opening;   // requests waiting for their answer
};

class Request final : public InternetObject {
 public:
  Request(std::shared_ptr<HttpTransfer> t, HINTERNET s) : transfer(std::move(t)), session(s) {}
  std::shared_ptr<HttpTransfer> transfer;
  HINTERNET session;
};

GenerationTable<InternetObject>& handles() {
  static auto* table = new GenerationTable<InternetObject>({0x08000000u, 0xF8000000u, 12, 0x7FFFu});
  return *table;
}

template <class T>
std::shared_ptr<T> lookup(HINTERNET h) {
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(handles().lookup(h));
  if (!object) SetLastError(handles().lookup(h) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
  return object;
}

bool fail(DWORD error) {
  SetLastError(error);
  return false;
}

std::nullopt_t refuse(DWORD error) {
  SetLastError(error);
  return std::nullopt;
}

bool has_control_character(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

// The address as libcurl takes it: UTF-8 with blanks and bytes beyond ASCII percent-encoded.
// Nullopt with the last error set when it is not an http/https address with a host.
std::optional<std::string> request_address(LPCWSTR url) {
  std::u16string_view text(url ? url : u"");
  switch (shell_internal::check_web_address(text)) {
    case shell_internal::WebAddress::ok: break;
    case shell_internal::WebAddress::not_web: return refuse(text.empty() ? ERROR_INTERNET_INVALID_URL
                                                                         : ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    case shell_internal::WebAddress::malformed: return refuse(ERROR_INTERNET_INVALID_URL);
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : u16_to_utf8(text, OnInvalid::fail).value_or("")) {  // checked above
    if (c == ' ' || c >= 0x80) {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    } else {
      encoded += static_cast<char>(c);
    }
  }
  return encoded;
}

void close_request(HINTERNET h) {
  std::shared_ptr<InternetObject> object = handles().remove(h);
  if (auto request = std::dynamic_pointer_cast<Request>(object)) request->transfer->cancel();
}

}  // namespace

}  // namespace vexo

extern "C" {

HINTERNET InternetOpenW(LPCWSTR agent, DWORD access, LPCWSTR proxy, LPCWSTR proxy_bypass, DWORD flags) {
  using namespace vexo;
  bool known_access = access == INTERNET_OPEN_TYPE_PRECONFIG || access == INTERNET_OPEN_TYPE_DIRECT;
  std::optional<std::string> agent_text = u16_to_utf8(agent ? agent : u"", OnInvalid::fail);
  if (!known_access || proxy || proxy_bypass || flags != 0 || !agent_text ||
      has_control_character(agent ? agent : u"")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto session = std::make_shared<Session>();
  session->use_environment_proxy = access != INTERNET_OPEN_TYPE_DIRECT;
  session->agent = *agent_text;
  HINTERNET h = handles().insert(session);
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  using namespace vexo;
  if (option != INTERNET_OPTION_CONNECT_TIMEOUT && option != INTERNET_OPTION_RECEIVE_TIMEOUT) {
    return fail(ERROR_INTERNET_INVALID_OPTION);
  }
  if (!buffer || length != sizeof(DWORD)) return fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
  DWORD ms;
  std::memcpy(&ms, buffer, sizeof ms);
  if (ms == 0) return fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<InternetObject> object = handles().lookup(handle);
  if (auto session = std::dynamic_pointer_cast<Session>(object)) {
    std::lock_guard<std::mutex> lock(session->mu);
    (option == INTERNET_OPTION_CONNECT_TIMEOUT ? session->connect_timeout_ms : session->receive_timeout_ms) = ms;
    return TRUE;
  }
  if (auto request = std::dynamic_pointer_cast<Request>(object)) {
    // A request is connected already: both time-outs now bound its waits for data.
    request->transfer->set_receive_timeout(ms);
    return TRUE;
  }
  return fail(ERROR_INVALID_HANDLE);
}

HINTERNET InternetOpenUrlW(HINTERNET session_handle, LPCWSTR url, LPCWSTR headers, DWORD headers_length,
                           DWORD, DWORD_PTR) {
  using namespace vexo;
  std::shared_ptr<Session> session = lookup<Session>(session_handle);
  if (!session) return nullptr;
  if (headers && headers_length != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::optional<std::string> address = request_address(url);
  if (!address) return nullptr;
  TransferSettings settings;
  settings.url = *address;
  settings.body_cap = kInternetBodyCap;
  std::shared_ptr<HttpTransfer> transfer;
  {
    std::lock_guard<std::mutex> lock(session->mu);
    settings.use_environment_proxy = session->use_environment_proxy;
    settings.agent = session->agent;
    settings.connect_timeout_ms = session->connect_timeout_ms;
    settings.receive_timeout_ms = session->receive_timeout_ms;
    transfer = session->closed ? nullptr : HttpTransfer::create(settings);
    if (!transfer) {
      SetLastError(session->closed ? ERROR_INTERNET_OPERATION_CANCELLED : ERROR_INTERNET_INTERNAL_ERROR);
      return nullptr;
    }
    session->opening.push_back(transfer);
  }
  DWORD error = transfer->wait_headers();
  std::lock_guard<std::mutex> lock(session->mu);
  std::erase(session->opening, transfer);
  HINTERNET h = error == 0 && !session->closed ? handles().insert(std::make_shared<Request>(transfer, session_handle))
                                               : nullptr;
  if (!h) {
    SetLastError(error ? error : session->closed ? ERROR_INTERNET_OPERATION_CANCELLED : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  session->requests.push_back(h);
  return h;
}

BOOL HttpQueryInfoW(HINTERNET request_handle, DWORD info_level, LPVOID buffer, DWORD* length, DWORD*) {
  using namespace vexo;
  std::shared_ptr<Request> request = lookup<Request>(request_handle);
  if (!request) return FALSE;
  if ((info_level & 0xFFFF) != HTTP_QUERY_STATUS_CODE || !length) return fail(ERROR_INVALID_PARAMETER);
  auto status = static_cast<DWORD>(request->transfer->status());
  if (info_level & HTTP_QUERY_FLAG_NUMBER) {
    if (!buffer || *length < sizeof(DWORD)) {
      *length = sizeof(DWORD);
      return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, &status, sizeof status);
    *length = sizeof(DWORD);
    return TRUE;
  }
  std::string digits = std::to_string(status);
  std::u16string text(digits.begin(), digits.end());
  DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
  if (!buffer || *length < needed) {
    *length = needed;
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, text.c_str(), needed);
  *length = needed - sizeof(WCHAR);
  return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET request_handle, DWORD* available, DWORD, DWORD_PTR) {
  using namespace vexo;
  std::shared_ptr<Request> request = lookup<Request>(request_handle);
  if (!request) return FALSE;
  if (!available) return fail(ERROR_INVALID_PARAMETER);
  size_t unread = 0;
  if (DWORD error = request->transfer->wait_whole_body(unread)) return fail(error);
  *available = static_cast<DWORD>(unread);  // at most kInternetBodyCap
  return TRUE;
}

BOOL InternetReadFile(HINTERNET request_handle, LPVOID buffer, DWORD to_read, DWORD* read) {
  using namespace vexo;
  std::shared_ptr<Request> request = lookup<Request>(request_handle);
  if (!request) return FALSE;
  if (!read || (!buffer && to_read > 0)) return fail(ERROR_INVALID_PARAMETER);
  *read = 0;
  size_t copied = 0;
  if (DWORD error = request->transfer->read(buffer, to_read, copied)) return fail(error);
  *read = static_cast<DWORD>(copied);
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  using namespace vexo;
  std::shared_ptr<InternetObject> object = handles().remove(handle);
  if (!object) return fail(ERROR_INVALID_HANDLE);
  if (auto session = std::dynamic_pointer_cast<Session>(object)) {
    std::vector<HINTERNET> requests;
    {
      std::lock_guard<std::mutex> lock(session->mu);
      session->closed = true;
      requests.swap(session->requests);
      for (const auto& transfer : session->opening) transfer->cancel();
    }
    for (HINTERNET r : requests) close_request(r);
    return TRUE;
  }
  auto request = std::static_pointer_cast<Request>(object);
  request->transfer->cancel();
  if (auto session = std::dynamic_pointer_cast<Session>(handles().lookup(request->session))) {
    std::lock_guard<std::mutex> lock(session->mu);
    std::erase(session->requests, handle);
  }
  return TRUE;
}

}  // extern "C"
