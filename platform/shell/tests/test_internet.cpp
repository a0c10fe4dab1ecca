// The internet client against Python's http.server on 127.0.0.1: a list sent in delayed pieces
// read whole in one read, status codes, silent servers ending at the time-out, the
// environment's proxy (tinyproxy), refused addresses and closing handles.
#include <gtest/gtest.h>


#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "platform/shell/internet.h"
#include "platform/shell/tests/shell_test_util.h"
#include "platform/text/text.h"
#include "testing/loopback.h"
#include "testing/peers.h"
#include "testing/support.h"

namespace {

using shell_test::ScopedEnv;

// The server list, in GBK, as the page sends it.
const std::string kList = vexo::u16_to_gbk(u"<1,上海电信,127.0.0.1,9001>\r\n<2,北京联通,10.0.0.2,9002>\r\n"
                                           u"<3,广州移动,10.0.0.3,9003>\r\n")
                              .value();

constexpr const char* kServer = R"(
import sys, time, http.server
LIST = bytes.fromhex(sys.argv[1])
PIECES = [LIST[:10], LIST[10:40], LIST[40:]]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    def log_message(self, *args):
        pass
    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        if self.path == "/list":
            self.send_response(200)
            self.end_headers()
            for piece in PIECES:
                self.wfile.write(piece)
                self.wfile.flush()
                time.sleep(0.2)
        elif self.path == "/stall":
            self.send_response(200)
            self.end_headers()
            self.wfile.write(b"part")
            self.wfile.flush()
            time.sleep(60)
        elif self.path == "/redirect":
            self.answer(302, b"", [("Location", "/list")])
        elif self.path == "/via":
            self.answer(200, self.headers.get("Via", "none").encode())
        elif self.path == "/big":
            self.answer(200, b"x" * (9 << 20))
        elif self.path.startswith("/echo/"):
            self.answer(200, self.path.encode())
        else:
            self.answer(404, b"missing")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
)";

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class Internet : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.emplace(std::vector<std::string>{vexo::testing::python(), "-c", kServer, hex(kList)});
    std::optional<std::string> port = server_->read_line(10000);
    ASSERT_TRUE(port) << "the Python server did not start";
    base_ = u"http://127.0.0.1:" + vexo::utf8_to_u16(*port).value();
  }
  void TearDown() override {
    if (session_) InternetCloseHandle(session_);
  }

  HINTERNET open_session(DWORD access = INTERNET_OPEN_TYPE_PRECONFIG, DWORD connect_timeout_ms = 3000) {
    HINTERNET s = InternetOpenW(u"vexoTrader", access, nullptr, nullptr, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_TRUE(InternetSetOptionW(s, INTERNET_OPTION_CONNECT_TIMEOUT, &connect_timeout_ms, sizeof(DWORD)));
    return s;
  }
  HINTERNET open_url(const std::u16string& path) {
    if (!session_) session_ = open_session();
    return InternetOpenUrlW(session_, (base_ + path).c_str(), nullptr, 0, INTERNET_FLAG_TRANSFER_ASCII, 1);
  }
  static DWORD status_of(HINTERNET request) {
    DWORD status = 0, length = sizeof status;
    EXPECT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr));
    return status;
  }
  // What the page held: the bytes available, read in one read.
  static std::string read_whole(HINTERNET request) {
    DWORD available = 0;
    EXPECT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0)) << GetLastError();
    std::string body(available + 10, '\0');
    DWORD read = 0;
    EXPECT_TRUE(InternetReadFile(request, body.data(), available, &read));
    EXPECT_EQ(read, available);
    body.resize(read);
    return body;
  }

  // No proxy of the test machine's own gets in the way of 127.0.0.1.
  ScopedEnv no_http_proxy_{"http_proxy", nullptr};
  ScopedEnv no_https_proxy_{"https_proxy", nullptr};
  ScopedEnv no_all_proxy_{"all_proxy", nullptr};
  ScopedEnv no_upper_all_proxy_{"ALL_PROXY", nullptr};
  ScopedEnv no_upper_https_proxy_{"HTTPS_PROXY", nullptr};
  std::optional<vexo::testing::ChildProcess> server_;
  std::u16string base_;
  HINTERNET session_ = nullptr;
};

TEST_F(Internet, ListSentInDelayedPiecesIsReadWholeInOneRead) {
  for (const char16_t* path : {u"/list", u"/redirect"}) {
    HINTERNET request = open_url(path);
    ASSERT_NE(request, nullptr) << GetLastError();
    EXPECT_EQ(status_of(request), 200u);
    EXPECT_EQ(read_whole(request), kList);
    DWORD available = 1, read = 1;
    char more[4];
    EXPECT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
    EXPECT_EQ(available, 0u);
    EXPECT_TRUE(InternetReadFile(request, more, sizeof more, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(InternetCloseHandle(request));
  }
}

TEST_F(Internet, StatusOtherThan200IsReported) {
  HINTERNET request = open_url(u"/no-such-page");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(status_of(request), 404u);
  WCHAR text[8];
  DWORD length = 2;
  EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, text, &length, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, 8u);  // "404" and its terminator
  ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, text, &length, nullptr));
  EXPECT_EQ(std::u16string(text), u"404");
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(read_whole(request), "missing");
}

TEST_F(Internet, SilentServersEndWithinTheTimeOut) {
  // Accepts connections (the kernel completes them) and never answers.
  {
    vexo::testing::LoopbackListener listener(4);
    ASSERT_TRUE(listener.ok());
    session_ = open_session(INTERNET_OPEN_TYPE_PRECONFIG, 300);
    std::u16string silent = u"http://127.0.0.1:" + vexo::utf8_to_u16(std::to_string(listener.port())).value() + u"/";
    EXPECT_EQ(InternetOpenUrlW(session_, silent.c_str(), nullptr, 0, 0, 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
  }

  // Headers, a first piece, then silence: the body never arrives whole. The server's headers
  // must arrive within the time-out, so it is long enough for a loaded machine.
  InternetCloseHandle(session_);
  session_ = open_session(INTERNET_OPEN_TYPE_PRECONFIG, 2000);
  HINTERNET request = open_url(u"/stall");
  ASSERT_NE(request, nullptr);
  DWORD available = 0;
  EXPECT_FALSE(InternetQueryDataAvailable(request, &available, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
}

TEST_F(Internet, EnvironmentProxyIsUsed) {
  vexo::testing::Tinyproxy proxy;
  ASSERT_TRUE(proxy.ready());
  ScopedEnv via_proxy("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
  ScopedEnv no_bypass("no_proxy", nullptr);
  ScopedEnv no_upper_bypass("NO_PROXY", nullptr);
  struct Case {
    DWORD access;
    bool proxied;
  };
  for (const Case& c : {Case{INTERNET_OPEN_TYPE_PRECONFIG, true}, Case{INTERNET_OPEN_TYPE_DIRECT, false}}) {
    HINTERNET session = open_session(c.access);
    HINTERNET request = InternetOpenUrlW(session, (base_ + u"/via").c_str(), nullptr, 0, 0, 1);
    ASSERT_NE(request, nullptr) << GetLastError();
    std::string via = read_whole(request);
    EXPECT_EQ(via.find("tinyproxy") != std::string::npos, c.proxied) << via;
    InternetCloseHandle(session);
  }
}

TEST_F(Internet, OnlyWebAddressesAreOpened) {
  session_ = open_session();
  struct Case {
    std::u16string url;
    DWORD error;
  };
  const Case cases[] = {
      {u"ftp://127.0.0.1/list", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {u"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {u"javascript:alert(1)", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {base_ + u"/a\nb", ERROR_INTERNET_INVALID_URL},
      {base_ + u"/a\r\nHost: evil", ERROR_INTERNET_INVALID_URL},
      {u"http://", ERROR_INTERNET_INVALID_URL},
      {u"http:///list", ERROR_INTERNET_INVALID_URL},
      {u"", ERROR_INTERNET_INVALID_URL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InternetOpenUrlW(session_, c.url.c_str(), nullptr, 0, 0, 1), nullptr);
    EXPECT_EQ(GetLastError(), c.error) << vexo::u16_to_utf8(c.url).value();
  }
  // Blanks and characters beyond ASCII travel percent-encoded.
  HINTERNET request = open_url(u"/echo/张三 x");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(read_whole(request), "/echo/%E5%BC%A0%E4%B8%89%20x");
}

TEST_F(Internet, BodyBeyondTheCapIsRefused) {
  HINTERNET request = open_url(u"/big");
  ASSERT_NE(request, nullptr);
  DWORD available = 0;
  EXPECT_FALSE(InternetQueryDataAvailable(request, &available, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(Internet, ClosingEndsRequestsAndWaits) {
  HINTERNET request = open_url(u"/list");
  ASSERT_NE(request, nullptr);
  ASSERT_TRUE(InternetCloseHandle(session_));  // the session takes its requests with it
  session_ = nullptr;
  DWORD read = 0;
  char buffer[8];
  EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(InternetCloseHandle(request));

  // A wait blocked on a request ends when another thread closes the request.
  HINTERNET stalled = open_url(u"/stall");
  ASSERT_NE(stalled, nullptr);
  DWORD long_wait = 60000;
  ASSERT_TRUE(InternetSetOptionW(stalled, INTERNET_OPTION_RECEIVE_TIMEOUT, &long_wait, sizeof long_wait));
  std::atomic<bool> calling{false};
  DWORD error = 0;
  std::thread waiter([&] {
    DWORD available = 0;
    calling = true;
    if (!InternetQueryDataAvailable(stalled, &available, 0, 0)) error = GetLastError();
  });
  while (!calling) std::this_thread::yield();
  EXPECT_TRUE(InternetCloseHandle(stalled));
  waiter.join();
  // Closed while waiting, or before the wait looked the handle up: either way it ended at once.
  EXPECT_TRUE(error == ERROR_INTERNET_OPERATION_CANCELLED || error == ERROR_INVALID_HANDLE) << error;
}

TEST_F(Internet, RefusesWhatItDoesNotProvide) {
  EXPECT_EQ(InternetOpenW(u"a", 3 /* a named proxy */, u"127.0.0.1:8080", nullptr, 0), nullptr);
  EXPECT_EQ(InternetOpenW(u"a", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0x10000000 /* async */), nullptr);
  EXPECT_EQ(InternetOpenW(u"agent\r\nX-Evil: 1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0), nullptr);
  session_ = open_session();
  DWORD ms = 0;
  EXPECT_FALSE(InternetSetOptionW(session_, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms));
  EXPECT_FALSE(InternetSetOptionW(session_, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, 2));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_BAD_OPTION_LENGTH);
  EXPECT_FALSE(InternetSetOptionW(session_, 99, &ms, sizeof ms));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_OPTION);
  DWORD status = 0, length = sizeof status;
  EXPECT_FALSE(HttpQueryInfoW(session_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_EQ(InternetOpenUrlW(session_, (base_ + u"/list").c_str(), u"X-Extra: 1", 10, 0, 1), nullptr);
}

}  // namespace
