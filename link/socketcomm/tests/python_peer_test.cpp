// The framing against an independent peer: a Python server (standard library zlib and socket)
// checks the client's compressed frames and answers with frames of every form, or with a frame
// that lies, which must close the link cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memoryfactory/vexo_memory.h"
#include "link/socketcomm/vexo_socket.h"
#include "link_peers.h"
#include "platform/testing/waits.h"

namespace {

// argv: mode [lengths...]. Prints "port N", then one result line.
constexpr const char* kPeer = R"PY(
import socket, struct, sys, zlib

def pattern(n):
    return bytes((i * 31 + 7) & 0xFF for i in range(n))

def read_exact(conn, n):
    data = b''
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError('closed after %d of %d bytes' % (len(data), n))
        data += chunk
    return data

def frame(command, body, hwnd, packed):
    wire = zlib.compress(body, 6) if packed else body
    return struct.pack('<IIII', command, len(body), len(wire) if packed else 0, hwnd) + wire

listener = socket.socket()
listener.bind(('127.0.0.1', 0))
listener.listen(1)
print('port', listener.getsockname()[1], flush=True)
conn, _ = listener.accept()
mode = sys.argv[1]
if mode == 'check':
    for n in map(int, sys.argv[2:]):
        command, data_len, packed_len, hwnd = struct.unpack('<IIII', read_exact(conn, 16))
        if packed_len == 0:
            print('fail: body of %d bytes sent plain' % n, flush=True); sys.exit(1)
        body = zlib.decompress(read_exact(conn, packed_len))
        if (command, data_len, hwnd, body) != (0x20021, n, 0x77, pattern(n)):
            print('fail: frame of %d bytes differs' % n, flush=True); sys.exit(1)
    conn.sendall(frame(0x20004, pattern(500), 0x77, False) + frame(0x20007, pattern(100000), 0x78, True)
                 + frame(0x20008, b'', 0, False) + frame(0x20009, b'', 0, True))
    print('ok', flush=True)
else:
    stream = zlib.compress(pattern(1000), 9)
    bad = {
        'huge_plain': struct.pack('<IIII', 0x20003, 0xFFFFFFF0, 0, 0) + b'abcd',
        'huge_packed': struct.pack('<IIII', 0x20003, 0xFFFFFFF0, len(stream), 0) + stream,
        'packed_beyond_body': struct.pack('<IIII', 0x20003, 1000, len(stream) + 100, 0) + stream,
        'inflates_longer': struct.pack('<IIII', 0x20003, 999, len(stream), 0) + stream,
        'inflates_shorter': struct.pack('<IIII', 0x20003, 1001, len(stream), 0) + stream,
        'not_zlib': struct.pack('<IIII', 0x20003, 1000, 40, 0) + bytes(range(40)),
    }[mode]
    conn.sendall(bad)
    conn.settimeout(20)
    try:
        while conn.recv(4096):
            pass
        print('closed', flush=True)
    except ConnectionResetError:  # closed with our bytes unread
        print('closed', flush=True)
    except socket.timeout:
        print('fail: the client kept the link', flush=True)
)PY";

// Starts the script as a child process and learns its port from the first line it prints. The
// script prints that line only after listen(), so a client may connect as soon as the constructor
// returns. It accepts a single connection, so each link needs its own Peer.
struct Peer {
  explicit Peer(const std::vector<std::string>& args) {
    // With -c the script's own arguments start at sys.argv[1], so the first element of args is the
    // mode.
    std::vector<std::string> argv{vexo::testing::python(), "-c", kPeer};
    argv.insert(argv.end(), args.begin(), args.end());
    process.emplace(argv);
    std::string line = process->read_line(vexo::testing::kPatienceMs).value_or("");
    // "port 40123" gives 40123. On a time-out or any other line the port stays 0, which the tests
    // check before they connect.
    if (line.rfind("port ", 0) == 0) port = static_cast<uint16_t>(std::stoi(line.substr(5)));
  }
  // Optional because the child can be started only once the constructor has put its argument list
  // together.
  std::optional<vexo::testing::ChildProcess> process;
  uint16_t port = 0;
};

// One result of check_remote_data. When broken is set, body and window keep their defaults and
// carry no meaning.
struct Message {
  bool broken = false;
  unsigned long command = 0;
  std::string body;
  uint32_t window = 0;
};

// The next message or the break, waiting up to 5 s.
std::optional<Message> next_message(vexoSocket& socket) {
  std::optional<Message> got;
  vexo::testing::wait_until([&] {
    // A fresh Message for each poll, so nothing from an earlier try can reach the result.
    Message m;
    unsigned long length = 0;
    HWND window = nullptr;
    int broken = 0;
    char* body = socket.check_remote_data(m.command, length, window, broken);
    if (broken) {
      m.broken = true;
      got = m;
    } else if (body != nullptr) {
      // The pointer decides whether a message came, not the length, so a frame with an empty body
      // still counts. The body is copied, so the Message does not depend on the socket's buffer.
      m.body.assign(body, length);
      // The header carries the window as 32 bits, so the pointer-sized handle is narrowed back for
      // the comparison.
      m.window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
      got = m;
    }
    return got.has_value();
  });
  return got;
}

// The peer fails on a packed_len of 0, so the client must compress even the empty and the one-byte
// body. Both sides build the bodies from the same byte pattern, so only the lengths are passed to
// the script.
TEST(PythonPeer, ChecksOurCompressedFramesAndSendsFramesOfEveryForm) {
  const std::vector<size_t> lengths{0, 1, 27, 5000, 300000};
  std::vector<std::string> args{"check"};
  for (size_t n : lengths) args.push_back(std::to_string(n));
  Peer peer(args);
  ASSERT_NE(peer.port, 0) << "python peer did not start";

  vexoSocket socket;
  socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
  tagNetConnInfo info = linktest::conn_info(PROXY_NONE, peer.port);
  ASSERT_EQ(socket.connect_server(&info), 1);
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x77));
  // The frames must go out in the order of the arguments, because the script checks them one by
  // one against that list.
  for (size_t n : lengths) {
    std::string body = linktest::pattern_body(n);
    ASSERT_EQ(socket.post_command(0x20021, body.data(), n, window), 1);
  }
  // The script prints "ok" after sending its own frames; on a mismatch it prints a "fail:" line,
  // which then appears in the test's output.
  EXPECT_EQ(peer.process->read_line(vexo::testing::kPatienceMs).value_or(""), "ok");

  struct Expected {
    unsigned long command;
    size_t length;
    // 0x20009 has an empty body sent compressed: packed_len is not zero while data_len is, and it
    // must still arrive as an empty message.
    uint32_t window;
  } expected[] = {{0x20004, 500, 0x77}, {0x20007, 100000, 0x78}, {0x20008, 0, 0}, {0x20009, 0, 0}};
  // The peer sends all four frames in one call, so the client has to split the stream by the
  // headers and keep the order.
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.command);
    std::optional<Message> m = next_message(socket);
    ASSERT_TRUE(m && !m->broken);
    EXPECT_EQ(m->command, e.command);
    EXPECT_EQ(m->window, e.window);
    EXPECT_EQ(m->body, linktest::pattern_body(e.length));
  }
}

// A frame that lies ends the link, found in the frame itself or, for a body shorter than it
// claims, when the bytes do not come within the I/O time-out.
TEST(PythonPeer, AFrameThatLiesClosesTheLinkAndReturnsItsBuffers) {
  // Must stay well under the 5 s of next_message: packed_beyond_body claims 100 bytes that never
  // come, and only this time-out turns the wait into a break.
  constexpr DWORD kTimeoutMs = 500;
  // The names are keys in the script's table. The huge ones claim 0xFFFFFFF0 bytes, where adding
  // the 16-byte header in 32 bits would wrap to 0. The inflating ones claim 999 and 1001 for a
  // stream that holds 1000.
  for (const char* mode : {"huge_plain", "huge_packed", "packed_beyond_body", "inflates_longer",
                           "inflates_shorter", "not_zlib"}) {
    SCOPED_TRACE(mode);
    Peer peer({mode});
    ASSERT_NE(peer.port, 0) << "python peer did not start";
    const int64_t blocks = vexo_memory_blocks_in_use();
    vexoSocket socket;
    socket.set_io_timeout(kTimeoutMs);
    tagNetConnInfo info = linktest::conn_info(PROXY_NONE, peer.port);
    ASSERT_EQ(socket.connect_server(&info), 1);
    std::optional<Message> m = next_message(socket);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->broken);
    // The test never calls close(), so the client itself must have dropped the link on the bad
    // frame.
    EXPECT_EQ(socket.m_socket, -1);
    // The socket is still alive here, so the buffers must be returned with the break and not by
    // the destructor.
    EXPECT_EQ(vexo_memory_blocks_in_use(), blocks);
    // The peer's view of the same break: it saw the end of the stream or a reset within its 20 s.
    EXPECT_EQ(peer.process->read_line(vexo::testing::kPatienceMs).value_or(""), "closed");
  }
}

}  // namespace
