// send_command, the waiting exchange of the log-on: only the answer of the request, long
// enough for the caller's record, is taken; its continuation is read with command 0.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>

#include "link/socketcomm/vexo_socket.h"
#include "link_peers.h"
#include "shared/command_codes.h"

namespace {

using linktest::read_bytes;
using linktest::ScriptedPeer;
using linktest::send_bytes;

// Checks vexoSocket::send_command, which sends a request and waits for its answer, against a
// ScriptedPeer acting as the server. The frames are packed here with zlib itself, so the client
// has to unpack data it did not produce. The server script reads the request, sends prepared
// frames and then waits for the client to close. The command argument works both ways: it names
// the expected answer, or 0 for a continuation, and afterwards tells what came. An answer that
// does not fit gives null and closes the link.
std::string frame(uint32_t command, const std::string& body, bool packed) {
  std::string wire = body;
  if (packed) {
    // compressBound gives the worst-case size for the buffer; compress2 then sets n to the size
    // really used, and the string is cut to that.
    uLongf n = compressBound(body.size());
    wire.assign(n, '\0');
    compress2(reinterpret_cast<Bytef*>(wire.data()), &n, reinterpret_cast<const Bytef*>(body.data()), body.size(), 9);
    wire.resize(n);
  }
  // data_len is the unpacked length in both forms, and a packed_len of 0 tells the reader that the
  // body is plain.
  tagNetPacketHead head{command, static_cast<uint32_t>(body.size()), packed ? static_cast<uint32_t>(wire.size()) : 0u, 0};
  return std::string(reinterpret_cast<const char*>(&head), sizeof head) + wire;
}

// Reads one request frame of the client (header and body) and returns its header.
tagNetPacketHead read_request(int fd) {
  tagNetPacketHead head{};
  std::string bytes = read_bytes(fd, sizeof head);
  // If the link closes early, the header stays all zero.
  if (bytes.size() == sizeof head) {
    std::memcpy(&head, bytes.data(), sizeof head);
    // The body takes packed_len bytes on the wire when compressed, otherwise data_len.
    read_bytes(fd, head.packed_len != 0 ? head.packed_len : head.data_len);
  }
  return head;
}

// The call asks for at least 19 bytes, and the table tries both sides of that limit: 19 is taken
// and 18 is refused. The length that counts is the unpacked one, as 40 equal bytes pass although
// they are packed.
TEST(SendCommand, TakesOnlyTheMatchingAnswerOfAtLeastTheExpectedLength) {
  struct Case {
    const char* what;
    std::string answer;
    bool accepted;
  } cases[] = {
      {"matching, compressed, longer than expected", frame(cmd_codelist, std::string(40, 'c'), true), true},
      {"matching, plain, exactly expected", frame(cmd_codelist, std::string(19, 'c'), false), true},
      {"another command", frame(cmd_publishmarket, std::string(40, 'p'), true), false},
      {"forced off-line", frame(cmd_forced_offline, "", false), false},
      {"matching but shorter than expected", frame(cmd_codelist, std::string(18, 'c'), true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPeer server([&](int fd) {
      read_request(fd);
      send_bytes(fd, c.answer);
      // Keeps the server's end open, so a closed socket below is the client's own doing.
      read_bytes(fd, 1);
    });
    vexoSocket socket;
    socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
    tagNetConnInfo info = linktest::conn_info(PROXY_NONE, server.port());
    ASSERT_EQ(socket.connect_server(&info), 1);
    unsigned long command = cmd_codelist;
    unsigned long length = 0;
    char request[5] = {1};
    char* answer = socket.send_command(command, request, sizeof request, 19, length, nullptr);
    EXPECT_EQ(answer != nullptr, c.accepted);
    // A refused answer also ends the link, while an accepted one leaves it open for the next
    // exchange.
    EXPECT_EQ(socket.m_socket >= 0, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(command, static_cast<unsigned long>(cmd_codelist));
      EXPECT_EQ(std::string(answer, length), std::string(length, 'c'));
    }
    socket.close();
  }
}

TEST(SendCommand, PadsAShortRecordWithZerosAndReadsContinuationsWithCommandZero) {
  ScriptedPeer server([&](int fd) {
    read_request(fd);
    // The buffer once held a long answer; the next, short one must not show its tail.
    send_bytes(fd, frame(cmd_filedown, std::string(300, 'x'), true) + frame(cmd_filedown, "more", true) +
                       frame(cmd_publishmarket, std::string(200, 'p'), false));
    read_bytes(fd, 1);
  });
  vexoSocket socket;
  socket.set_io_timeout(linktest::kPeerIoTimeoutMs);
  tagNetConnInfo info = linktest::conn_info(PROXY_NONE, server.port());
  ASSERT_EQ(socket.connect_server(&info), 1);
  char request[128] = "update.zip";
  unsigned long command = cmd_filedown;
  unsigned long length = 0;
  ASSERT_NE(socket.send_command(command, request, sizeof request, 146, length, nullptr), nullptr);
  EXPECT_EQ(length, 300ul);

  // With command 0 and no request, the call only reads; the server script takes a single request
  // and would not answer another.
  command = 0;  // the next chunk of the same request
  char* answer = socket.send_command(command, nullptr, 0, 4, length, nullptr);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(command, static_cast<unsigned long>(cmd_filedown));
  EXPECT_EQ(std::string(answer, 4), "more");
  // 4 + 142 = 146, the record size of the first call. The rest of the record must be zero and not
  // the x bytes of the 300-byte answer.
  EXPECT_EQ(std::string(answer + 4, 142), std::string(142, '\0'));

  command = 0;  // a push is no continuation of the request
  // The push has 200 bytes, more than the 4 asked for, so it is refused for its command and not
  // its length.
  EXPECT_EQ(socket.send_command(command, nullptr, 0, 4, length, nullptr), nullptr);
  // The command is reported even on refusal, so the caller can tell what came instead.
  EXPECT_EQ(command, static_cast<unsigned long>(cmd_publishmarket));
  EXPECT_EQ(socket.m_socket, -1);
}

}  // namespace
