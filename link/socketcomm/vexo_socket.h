// vexoSocket: the client end of the one TCP connection to the trading server, and the library's
// one instance of it, the exported global _mySocket.
//
// The object opens the connection directly or through an HTTP (CONNECT), SOCKS4 or SOCKS5 proxy,
// keeps the connection settings so that it can reconnect by itself, holds the log-on record that
// is sent again after every reconnect, carries the flags by which the terminal steers automatic
// reconnection, and frames the messages of the server protocol:
//
//   +------------------------ 16-byte header (tagNetPacketHead) --------------------+--------+
//   | command | data_len (plain length) | packed_len (0 = plain) | reply_hwnd        | body   |
//   +---------+-------------------------+------------------------+-------------------+--------+
//   body: packed_len bytes of one zlib stream inflating to exactly data_len bytes, or, when
//   packed_len is 0, data_len plain bytes. A body of length 0 is a valid message.
//
// Outgoing bodies are compressed at level 9 into the packing buffer; incoming bodies are read
// (and inflated) into the receive buffer. Both are pool buffers (vexo_memory) that grow on demand
// and are released when the connection closes. A frame whose lengths exceed kMaxFrameBody or
// disagree with each other, that does not inflate to data_len, or that stops half-way closes the
// connection: it is never delivered and never resumed.
//
// Threads: the socket, its settings copy in use and the two work buffers belong to one thread at
// a time: the terminal's log-on worker before the link thread starts, afterwards the link thread
// alone. The flags are atomic bytes that any thread may set or read. set_info, set_logon and
// get_logon may be called from any thread at any time: they take the object's settings lock,
// and connect_server reads the settings and the log-on record under the same lock.
// Results: 1 for success and 0 for failure, or a pointer that is null on failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/memoryfactory/vexo_memory.h"
#include "platform/types.h"
#include "shared/export.h"
#include "shared/net_records.h"

// The largest body, plain or packed, that a frame may announce (64 MiB: far above the largest
// answer the server sends, a market's whole snapshot list). A larger length is a broken frame.
inline constexpr uint32_t kMaxFrameBody = 64u * 1024 * 1024;

// Default time-out of every send and receive on the connection, and of the connect itself.
inline constexpr DWORD kSocketIoTimeoutMs = 10000;

// Characters of m_statusText and bytes of m_lastError.
inline constexpr int kSocketStatusTextChars = 255;
inline constexpr int kSocketLastErrorBytes = 256;

class VEXO_EXPORT vexoSocket {
 public:
  // Closed (m_socket -1), both buffers empty, autoconnect 1, the other flags 0, credit 3;
  // settings, log-on record, status text and last error zeroed; time-out kSocketIoTimeoutMs.
  vexoSocket();
  // close().
  ~vexoSocket();
  // The object owns a socket and two pool buffers: it is never copied.
  vexoSocket(const vexoSocket&) = delete;
  vexoSocket& operator=(const vexoSocket&) = delete;

  // --- Connection -------------------------------------------------------------------------

  // Closes any open connection, stores a copy of *settings (unless settings is the object's own
  // m_info) and connects: straight to the server when the low four bits of proxy_type are 0,
  // else to the proxy, then performs the handshake of the first set bit in the order HTTP,
  // SOCKS5, SOCKS4 (a type holding only bit 3 connects to the proxy without a handshake).
  // 1 when connected (with a proxy: when the tunnel to the server stands), else 0 with the socket
  // closed and the reason in m_lastError, one of:
  //   "INVALID_SOCKET"          no socket could be made;
  //   "connect:interrupted"     interrupt() came before or during the connect;
  //   "connect:%s:%d"           the target (server, or proxy) host and port did not answer;
  //   "proxy:%s:%d"             server host and port: the proxy refused the tunnel (SOCKS4,
  //                             SOCKS5, or an HTTP proxy that sent no reply);
  //   "proxy:server host not valid in a CONNECT line"  the server host holds a blank or a line
  //                             break and is not sent to an HTTP proxy;
  //   the first 254 bytes of an HTTP proxy's refusal.
  // Require: settings not null. Thread: the owner of the connection.
  int connect_server(tagNetConnInfo* settings);

  // connect_server with the stored settings (as set_info left them).
  int reconnect();

  // The link check of the link thread:
  // - breaksocket set: close() and return 0 (`reconnected` untouched);
  // - else reconnected = 0; an open socket that polls without error counts as up: return 1
  //   (a peer's close is found by the next read);
  // - else reconnected = 1 and, when autoconnect or continue-connect is set or the reconnect
  //   credit is above 0, return reconnect(); otherwise return 0 without trying.
  // The credit is counted down by the caller (the link thread), not here.
  int check_connect(int& reconnected);

  // Stores a copy of *settings without connecting; the next reconnect uses it. Any thread, also
  // while the link thread reconnects (the settings lock orders the two). Null is ignored.
  void set_info(tagNetConnInfo* settings);

  // Copies the log-on record in or out under the settings lock. Any thread: the terminal writes
  // a changed password digest while the link thread may be reading the record for a re-log-on.
  void set_logon(const tagUserLogonRequest& logon);
  tagUserLogonRequest get_logon();

  // Releases both work buffers and closes the socket (m_socket -1). Safe at any time.
  // Thread: the owner of the connection.
  void close();

  // Shuts the connection down from any thread: a connect, send or receive the owner is blocked
  // in returns at once with a failure, and every later connect_server fails until resume().
  // The owner still closes the socket. vexoSocketExit uses it to stop the link thread.
  void interrupt();
  // Lets connect_server work again after interrupt(). Any thread.
  void resume();

  // Store a flag; any thread.
  void set_autoconnect(bool on);
  void continue_connect(bool on);
  void set_breaksocket(bool on);

  // Kept in the interface; they do nothing.
  void settime(long value);
  void set_asynchronous_mode(int mode, int64_t value);

  // The time-out of every later connect, send and receive, in ms (0 counts as 1); applied by
  // the next connect_server. The default is kSocketIoTimeoutMs; tests shorten it.
  void set_io_timeout(DWORD timeout_ms);

  // --- Framing (thread: the owner of the connection) ---------------------------------------

  // Sends exactly `length` bytes; 1 or 0. A time-out or a closed peer fails.
  int send_data(const void* data, long length);
  // Receives exactly `length` bytes; 1 or 0. 0 bytes succeed at once. A time-out (no byte for
  // the io time-out) or the peer's close fails.
  int recv_data(void* buffer, long length);

  // Frames and sends one request: header (command, data_len = length, reply_hwnd = reply_window)
  // and the body compressed at level 9, or plain when compression fails. Does not wait for an
  // answer. On failure (no socket, send failure) closes the connection and returns 0.
  // Require: body not null when length > 0. The caller keeps its body.
  int post_command(unsigned long command, void* body, unsigned long length, HWND reply_window);

  // When a message is waiting (a 100 µs poll), reads it whole and returns its plain body, which
  // stays valid until the next framing call on this object, with its command, plain length and
  // echoed window. Returns null when nothing waits, or when the link broke: then closes the
  // connection and sets `broken` = 1 (the caller sets it to 0 before the call).
  char* check_remote_data(unsigned long& command, unsigned long& length, HWND& reply_window,
                          int& broken);

  // One request and its answer, waiting (the log-on and the other log-on-time exchanges):
  // - command != 0: sends the request as post_command does, then reads the next message, which
  //   must carry the same command;
  // - command == 0: sends nothing and reads the next message, which must carry the command of
  //   the last request this function sent (a further answer of it);
  // - the answer's plain length must be at least `expected`; the returned buffer holds at least
  //   `expected` bytes, zero behind the answer.
  // On return `command` holds the command of the message read and `answer_length` its plain
  // length. Any failure (no socket, send or read failure, time-out, broken frame, another
  // command, a short answer) closes the connection and returns null. The returned body is valid
  // until the next framing call on this object.
  char* send_command(unsigned long& command, void* body, unsigned long length,
                     unsigned long expected, unsigned long& answer_length, HWND window);

  // --- Data members (public: the terminal reads and writes some of them directly) -----------

  int32_t m_socket;                 // socket descriptor, -1 when no connection is open
  tagNetConnInfo m_info;            // settings of the last connect and of every reconnect (lock)
  vexo_memory m_packBuffer;         // compressed form of a body, either direction
  vexo_memory m_recvBuffer;         // plain body of the last incoming message
  std::atomic<uint8_t> m_offline;   // set by the link thread when the server forced the user off-line
  std::atomic<uint8_t> m_autoconnect;      // reconnect by itself (starts 1)
  std::atomic<uint8_t> m_breaksocket;      // keep the link down (starts 0)
  std::atomic<uint8_t> m_continueConnect;  // the user agreed to reconnect (starts 0)
  std::atomic<int32_t> m_reconnectCredit;  // reconnect attempts left without consent (starts 3;
                                           // the terminal sets 0 when the user declines)
  tagUserLogonRequest m_logon;      // the log-on record, re-sent after every reconnect (lock)
  WCHAR m_statusText[kSocketStatusTextChars];  // text of the link thread's last status notice
  char m_lastError[kSocketLastErrorBytes];     // diagnostic of the last failed connect_server

 private:
  // Records why the last connect failed (text of our own or the proxy's reply) and logs it.
  void set_last_error(const char* text);
  // Reads the next frame into m_recvBuffer with at least `min_capacity` bytes of room.
  // Closes the connection and returns false on any failure.
  bool read_message(unsigned long min_capacity, tagNetPacketHead& head);

  // Takes `fd` as the open socket unless interrupt() came first (then closes it); under
  // m_socketLock, so interrupt() never shuts down a descriptor that was closed and reused.
  bool adopt_socket(int fd);
  // 1 when the connection just made may be used, else (interrupted meanwhile) closes it, 0.
  int tunnel_stands();

  std::mutex m_infoLock;             // guards m_info and m_logon between threads
  std::mutex m_socketLock;           // guards changes of m_socket against interrupt()
  bool m_interrupted;                // set by interrupt(), cleared by resume() (m_socketLock)
  DWORD m_ioTimeoutMs;               // time-out of connect, send and receive (ms)
  uint32_t m_exchangeCommand;        // command of the last request send_command sent
};

// The library's one socket object: filled and connected by the terminal's log-on, then handed
// to the link thread. Constructed when the library loads and never destroyed: a link thread
// left running by vexoSocketExit may still use it while the process exits.
VEXO_EXPORT extern vexoSocket& _mySocket;
