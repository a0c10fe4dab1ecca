// The framing members of vexoSocket: the send and receive loops, post_command,
// check_remote_data and send_command.
#include <poll.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "link/socketcomm/frame_reader.h"
#include "link/socketcomm/socket_io.h"
#include "link/socketcomm/vexo_socket.h"

namespace {

// The frame reader's view of the socket.
class SocketFrameSource : public vexo::FrameSource {
 public:
  explicit SocketFrameSource(vexoSocket& socket) : socket_(socket) {}
  bool read_exact(void* buffer, uint32_t n) override {
    return socket_.recv_data(buffer, static_cast<long>(n)) == 1;
  }

 private:
  vexoSocket& socket_;
};

uint32_t window_value(HWND window) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}

HWND window_of(uint32_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

}  // namespace

int vexoSocket::send_data(const void* data, long length) {
  if (m_socket < 0 || length < 0) return 0;
  return vexo::send_all(m_socket, data, static_cast<size_t>(length)) ? 1 : 0;
}

int vexoSocket::recv_data(void* buffer, long length) {
  if (length == 0) return 1;
  if (m_socket < 0 || length < 0) return 0;
  return vexo::recv_exact(m_socket, buffer, static_cast<size_t>(length)) ? 1 : 0;
}

int vexoSocket::post_command(unsigned long command, void* body, unsigned long length,
                             HWND reply_window) {
  if (body == nullptr && length > 0) return 0;
  if (length > UINT32_MAX) return 0;
  static const Bytef kNoBody = 0;
  const Bytef* plain = length > 0 ? static_cast<const Bytef*>(body) : &kNoBody;

  tagNetPacketHead head{};
  head.command = static_cast<uint32_t>(command);
  head.data_len = static_cast<uint32_t>(length);
  head.packed_len = 0;
  head.reply_hwnd = window_value(reply_window);

  const void* wire = plain;
  unsigned long wire_len = length;
  const uint64_t room = 2 * uint64_t{length} + 20;
  if (room <= INT32_MAX && m_packBuffer.GetBuf(static_cast<int32_t>(room)) != nullptr) {
    uLongf packed = static_cast<uLongf>(room);
    if (compress2(reinterpret_cast<Bytef*>(m_packBuffer.data()), &packed, plain, length, 9) == Z_OK) {
      head.packed_len = static_cast<uint32_t>(packed);
      wire = m_packBuffer.data();
      wire_len = packed;
    }
  }
  if (m_socket < 0 || send_data(&head, sizeof head) != 1 ||
      send_data(wire, static_cast<long>(wire_len)) != 1) {
    close();
    return 0;
  }
  return 1;
}

bool vexoSocket::read_message(unsigned long min_capacity, tagNetPacketHead& head) {
  SocketFrameSource source(*this);
  const uint32_t room = min_capacity > kMaxFrameBody ? kMaxFrameBody : static_cast<uint32_t>(min_capacity);
  vexo::FrameStatus status = vexo::read_frame(source, m_packBuffer, m_recvBuffer, room, kMaxFrameBody, head);
  if (status == vexo::FrameStatus::ok) return true;
  write_log(u"broken frame (%S): command 0x%x, data_len %u, packed_len %u; link closed",
            vexo::frame_status_text(status), head.command, head.data_len, head.packed_len);
  close();
  return false;
}

char* vexoSocket::check_remote_data(unsigned long& command, unsigned long& length,
                                    HWND& reply_window, int& broken) {
  if (m_socket < 0) {
    broken = 1;
    return nullptr;
  }
  pollfd entry{m_socket, POLLIN, 0};
  timespec wait{0, 100 * 1000};
  int ready = ppoll(&entry, 1, &wait, nullptr);
  if (ready == 0) return nullptr;
  if (ready < 0 && errno == EINTR) return nullptr;
  tagNetPacketHead head{};
  if (ready < 0 || !read_message(0, head)) {
    close();
    broken = 1;
    return nullptr;
  }
  command = head.command;
  length = head.data_len;
  reply_window = window_of(head.reply_hwnd);
  return m_recvBuffer.data();
}

char* vexoSocket::send_command(unsigned long& command, void* body, unsigned long length,
                               unsigned long expected, unsigned long& answer_length, HWND window) {
  if (command != 0) {
    if (post_command(command, body, length, window) != 1) return nullptr;
    m_exchangeCommand = static_cast<uint32_t>(command);
  }
  if (m_socket < 0) return nullptr;
  tagNetPacketHead head{};
  if (!read_message(expected, head)) return nullptr;
  command = head.command;
  answer_length = head.data_len;
  // Only the answer of this exchange will do: another command (a push, the forced off-line 0)
  // or an answer shorter than the caller's record would be read as something it is not.
  if (head.command != m_exchangeCommand || head.data_len < expected) {
    write_log(u"send_command: answer 0x%x of %u bytes where 0x%x of at least %u was due; link closed",
              head.command, head.data_len, m_exchangeCommand, static_cast<uint32_t>(expected));
    close();
    return nullptr;
  }
  return m_recvBuffer.data();
}
