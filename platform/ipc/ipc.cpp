// Cross-process FindWindowW and WM_COPYDATA over Unix sockets (protocol in platform/ipc.h).
#include "platform/ipc/ipc.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "platform/ipc/internal/ipc_wire.h"
#include "platform/window/internal/window_internal.h"

namespace vexo {
namespace {

namespace wire = ipc_wire;

constexpr uint32_t kRemoteTag = 0x80000000u;
constexpr int kFindTimeoutMs = 1000;
constexpr int kRequestReadMs = 2000;
constexpr DWORD kMaxDeliveryMs = 60000;

using Deadline = std::chrono::steady_clock::time_point;

Deadline deadline_in(int ms) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

// Waits for fd to become ready for `events` before the deadline.
bool wait_fd(int fd, short events, Deadline deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    int rc = poll(&p, 1, static_cast<int>(left.count()));
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
}

bool write_all(int fd, const void* data, size_t n, Deadline deadline) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    if (!wait_fd(fd, POLLOUT, deadline)) return false;
    ssize_t k = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool read_all(int fd, void* data, size_t n, Deadline deadline) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    if (!wait_fd(fd, POLLIN, deadline)) return false;
    ssize_t k = recv(fd, p, n, MSG_DONTWAIT);
    if (k == 0) return false;
    if (k < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// --- Windows of other processes ---------------------------------------------------------------

struct RemoteTable {
  std::mutex mu;
  std::vector<std::pair<DWORD, uint32_t>> entries;  // index + 1 = low bits of the HWND
  std::map<std::pair<DWORD, uint32_t>, uint32_t> index;
};

RemoteTable& remotes() {
  static RemoteTable* t = new RemoteTable;  // never destroyed: threads use it during exit
  return *t;
}

HWND make_remote(DWORD pid, uint32_t value) {
  RemoteTable& t = remotes();
  std::lock_guard<std::mutex> lock(t.mu);
  auto key = std::make_pair(pid, value);
  auto it = t.index.find(key);
  uint32_t n;
  if (it != t.index.end()) {
    n = it->second;
  } else {
    if (t.entries.size() >= 0x7FFFFFFEu) return nullptr;
    t.entries.push_back(key);
    n = static_cast<uint32_t>(t.entries.size());
    t.index[key] = n;
  }
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(kRemoteTag | n));
}

bool lookup_remote(HWND hwnd, DWORD* pid, uint32_t* value) {
  uintptr_t raw = reinterpret_cast<uintptr_t>(hwnd);
  if (raw > 0xFFFFFFFFu || !(raw & kRemoteTag)) return false;
  uint32_t n = static_cast<uint32_t>(raw) & ~kRemoteTag;
  RemoteTable& t = remotes();
  std::lock_guard<std::mutex> lock(t.mu);
  if (n == 0 || n > t.entries.size()) return false;
  *pid = t.entries[n - 1].first;
  *value = t.entries[n - 1].second;
  return true;
}

// --- Folder and sockets ----------------------------------------------------------------------

// True when dir is a real folder of this user that only the user can enter (making it 0700
// when it is missing or, being the user's own, too open).
bool folder_ok(const std::string& dir, bool create) {
  if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  if ((st.st_mode & 077) != 0 && (!create || chmod(dir.c_str(), 0700) != 0)) return false;
  return true;
}

bool socket_address(const std::string& path, sockaddr_un* addr) {
  if (path.size() >= sizeof addr->sun_path) return false;
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

std::string socket_path(const std::string& dir, DWORD pid) { return dir + "/" + std::to_string(pid) + ".sock"; }

bool peer_is_user(int fd, pid_t* pid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  if (pid) *pid = cred.pid;
  return cred.uid == getuid();
}

// A connection to the listener of process pid, checked to be that process of this user; -1 if none.
int connect_peer(const std::string& dir, DWORD pid) {
  sockaddr_un addr;
  std::string path = socket_path(dir, pid);
  if (!socket_address(path, &addr)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // Refused: left by a process that has ended, or one that has bound its socket and not yet
    // listens on it (a process starting up keeps its file).
    if (errno == ECONNREFUSED && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlink(path.c_str());
    close(fd);
    return -1;
  }
  pid_t peer = 0;
  if (!peer_is_user(fd, &peer) || static_cast<DWORD>(peer) != pid) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends a request and reads an answer of `answer_size` bytes before the deadline.
bool exchange(DWORD pid, const std::string& request, void* answer, size_t answer_size, Deadline deadline) {
  int fd = connect_peer(ipc_folder(), pid);
  if (fd < 0) return false;
  bool ok = write_all(fd, request.data(), request.size(), deadline) &&
            read_all(fd, answer, answer_size, deadline);
  close(fd);
  return ok;
}

// --- Listener --------------------------------------------------------------------------------

char g_socket_path[sizeof(sockaddr_un::sun_path)];

void remove_socket() { unlink(g_socket_path); }

void answer_find(int fd, const uint8_t* begin, const uint8_t* end) {
  wire::FindRequest req;
  if (!wire::decode_find(begin, end, &req)) {
    debug_output("ipc: dropped a malformed find request\n");
    return;
  }
  HWND h = find_local_window(req.has_class ? &req.class_name : nullptr, req.has_title ? &req.title : nullptr);
  uint32_t value = handle_value(h);
  write_all(fd, &value, sizeof value, deadline_in(kRequestReadMs));
}

void answer_copydata(int fd, const uint8_t* begin, const uint8_t* end, pid_t peer) {
  wire::CopyDataRequest req;
  if (!wire::decode_copydata(begin, end, &req)) {
    debug_output("ipc: dropped a malformed WM_COPYDATA request\n");
    return;
  }
  HWND hwnd = static_cast<HWND>(handle_from_value(req.target));
  struct {
    uint32_t delivered;
    int64_t result;
  } __attribute__((packed)) answer{0, 0};
  if (!is_remote_window(hwnd) && find_window(hwnd)) {
    WPARAM wp = req.wparam_is_window
                    ? reinterpret_cast<WPARAM>(make_remote(static_cast<DWORD>(peer), static_cast<uint32_t>(req.wparam)))
                    : static_cast<WPARAM>(req.wparam);
    // The receiver gets its own copy of the bytes, valid during the call.
    std::vector<uint8_t> bytes(req.bytes, req.bytes + req.size);
    COPYDATASTRUCT cds{static_cast<ULONG_PTR>(req.data), req.size, req.size ? bytes.data() : nullptr};
    DWORD_PTR result = 0;
    answer.delivered = SendMessageTimeoutW(hwnd, WM_COPYDATA, wp, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                           std::min<DWORD>(req.timeout_ms, kMaxDeliveryMs), &result)
                           ? 1
                           : 0;
    answer.result = static_cast<int64_t>(result);
  }
  write_all(fd, &answer, sizeof answer, deadline_in(kRequestReadMs));
}

void serve(int fd, pid_t peer) {
  Deadline deadline = deadline_in(kRequestReadMs);
  uint8_t header[wire::kHeaderSize];
  uint32_t type = 0, length = 0;
  if (read_all(fd, header, sizeof header, deadline) &&
      wire::decode_header(header, header + sizeof header, &type, &length)) {
    std::vector<uint8_t> body(length);
    if (read_all(fd, body.data(), body.size(), deadline)) {
      const uint8_t* begin = body.data();
      if (type == wire::kFind) answer_find(fd, begin, begin + body.size());
      if (type == wire::kCopyData) answer_copydata(fd, begin, begin + body.size(), peer);
    }
  }
  close(fd);
}

void accept_loop(int listen_fd) {
  for (;;) {
    int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    pid_t peer = 0;
    if (!peer_is_user(fd, &peer)) {
      debug_output("ipc: refused a peer of another user\n");
      close(fd);
      continue;
    }
    std::thread(serve, fd, peer).detach();
  }
}

void start_listener() {
  std::string dir = ipc_folder();
  if (!folder_ok(dir, true)) {
    debug_output("ipc: no usable socket folder " + dir + ", other processes will not see our windows\n");
    return;
  }
  std::string path = socket_path(dir, GetCurrentProcessId());
  sockaddr_un addr;
  if (!socket_address(path, &addr)) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  unlink(path.c_str());  // a stale socket of an ended process with our id
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    debug_output("ipc: cannot listen on " + path + "\n");
    close(fd);
    return;
  }
  memcpy(g_socket_path, addr.sun_path, sizeof g_socket_path);
  atexit(remove_socket);
  std::thread(accept_loop, fd).detach();
}

}  // namespace

std::string ipc_folder() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/vexo-ipc";
  return "/tmp/vexo-ipc-" + std::to_string(getuid());
}

void ipc_ensure_listening() {
  static std::once_flag once;
  std::call_once(once, start_listener);
}

bool is_remote_window(HWND hwnd) {
  DWORD pid;
  uint32_t value;
  return lookup_remote(hwnd, &pid, &value);
}

bool remote_window_process(HWND hwnd, DWORD* pid) {
  uint32_t value;
  if (!lookup_remote(hwnd, pid, &value)) return false;
  return kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM;
}

HWND ipc_find_window(LPCWSTR class_name, LPCWSTR window_name) {
  if (reinterpret_cast<uintptr_t>(class_name) < 0x10000) class_name = nullptr;  // atoms are per process
  std::string dir = ipc_folder();
  if (!folder_ok(dir, false)) return nullptr;
  const std::string request = wire::encode_find(class_name, window_name);
  std::vector<DWORD> pids;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      char* end = nullptr;
      unsigned long pid = strtoul(e->d_name, &end, 10);
      if (end != e->d_name && strcmp(end, ".sock") == 0 && pid != GetCurrentProcessId() && pid <= 0xFFFFFFFFul) {
        pids.push_back(static_cast<DWORD>(pid));
      }
    }
    closedir(d);
  }
  for (DWORD pid : pids) {
    uint32_t value = 0;
    if (exchange(pid, request, &value, sizeof value, deadline_in(kFindTimeoutMs)) && value != 0 &&
        !(value & kRemoteTag)) {
      return make_remote(pid, value);
    }
  }
  return nullptr;
}

bool ipc_send_copydata(HWND hwnd, WPARAM wp, const COPYDATASTRUCT* cds, DWORD timeout_ms, LRESULT* result) {
  DWORD pid;
  uint32_t target;
  if (cds == nullptr || !lookup_remote(hwnd, &pid, &target)) return false;
  if (cds->cbData > wire::kMaxBody - wire::kCopyDataFixed || (cds->cbData > 0 && cds->lpData == nullptr)) {
    return false;
  }
  wire::CopyDataRequest req;
  req.target = target;
  req.timeout_ms = timeout_ms;
  req.wparam = wp;
  req.wparam_is_window = !is_remote_window(reinterpret_cast<HWND>(wp)) && find_window(reinterpret_cast<HWND>(wp));
  req.data = cds->dwData;
  req.size = cds->cbData;
  req.bytes = static_cast<const uint8_t*>(cds->lpData);
  const std::string request = wire::encode_copydata(req);
  // The receiver may answer to the window named in wParam: make sure it can reach us.
  if (req.wparam_is_window) ipc_ensure_listening();

  // The socket work runs on a helper thread while this thread keeps running messages sent to
  // it, so the receiver may send back to our windows before it answers.
  struct Job {
    Waitable done{true, false};
    bool ok = false;
    struct {
      uint32_t delivered;
      int64_t result;
    } __attribute__((packed)) answer{0, 0};
  };
  auto job = std::make_shared<Job>();
  // The receiver gives its window thread the whole time-out from the moment it has read the
  // request, and has kRequestReadMs for reading it and for writing the answer: the sender waits
  // for all of that, so that a message the window took is never reported as not delivered (a
  // receiver slow to accept would otherwise take it after the sender gave up).
  const int wait_ms =
      static_cast<int>(std::min<DWORD>(std::max<DWORD>(timeout_ms, 1), kMaxDeliveryMs)) + 2 * kRequestReadMs;
  std::thread io([job, pid, &request, wait_ms] {
    job->ok = exchange(pid, request, &job->answer, sizeof job->answer, deadline_in(wait_ms));
    job->done.set();
  });
  wait_running_sent(job->done, INFINITE);
  io.join();
  if (!job->ok || !job->answer.delivered) return false;
  *result = static_cast<LRESULT>(job->answer.result);
  return true;
}

}  // namespace vexo
