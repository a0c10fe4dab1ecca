// tools/simserver under a burst of connections: 2,000 clients connect at once on 127.0.0.1, then
// a client logs on as the demo user. Counters: overflows (the kernel's listen-queue overflows
// during the burst, TcpExt ListenOverflows of /proc/net/netstat; the counter is the whole
// machine's, so run it on a machine that is otherwise quiet), connected (connects of the burst
// that completed), logon_ms (connect and log-on of the client after the burst). The time measured
// is the burst until every connect has completed.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/socketcomm/tests/demo_logon.h"
#include "link/socketcomm/vexo_socket.h"
#include "testing/loopback.h"
#include "testing/simserver_child.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBurst = 2000;

// TcpExt ListenOverflows of /proc/net/netstat (a names line and a values line per group), or -1.
int64_t listen_overflows() {
  std::ifstream netstat("/proc/net/netstat");
  std::string names, values;
  while (std::getline(netstat, names) && std::getline(netstat, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value) {
      if (name == "ListenOverflows") return std::stoll(value);
    }
  }
  return -1;
}

// A descriptor per client: take all the system grants.
void raise_file_limit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

// Starts kBurst non-blocking connects at once and waits until every one has completed (or a
// minute passed); returns how many did.
int connect_burst(uint16_t port, std::vector<int>& fds) {
  std::vector<pollfd> pending;
  for (int i = 0; i < kBurst; ++i) {
    const int fd = vexo::testing::start_connect_loopback(port);
    if (fd < 0) break;
    fds.push_back(fd);
    pending.push_back({fd, POLLOUT, 0});
  }
  int connected = 0;
  const auto end = Clock::now() + std::chrono::minutes(1);
  while (!pending.empty() && Clock::now() < end) {
    if (poll(pending.data(), pending.size(), 1000) <= 0) continue;
    std::vector<pollfd> still;
    for (const pollfd& p : pending) {
      if (p.revents == 0) {
        still.push_back({p.fd, POLLOUT, 0});
        continue;
      }
      int error = 0;
      socklen_t size = sizeof error;
      if (getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) ++connected;
    }
    pending.swap(still);
  }
  return connected;
}

void BM_SimserverBurstThenLogOn(benchmark::State& state) {
  raise_file_limit();
  vexo::testing::SimServerChild server;
  if (server.port() == 0) {
    state.SkipWithError("simserver did not start");
    return;
  }
  int64_t overflows = 0, connected = 0;
  double logon_ms = 0;
  for (auto _ : state) {
    std::vector<int> fds;
    const int64_t before = listen_overflows();
    const auto start = Clock::now();
    connected += connect_burst(server.port(), fds);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    overflows += listen_overflows() - before;

    const auto logon_start = Clock::now();
    vexoSocket socket;
    if (!linktest::log_on_demo(socket, server.port())) state.SkipWithError("the log-on after the burst failed");
    logon_ms += std::chrono::duration<double, std::milli>(Clock::now() - logon_start).count();
    socket.close();
    for (int fd : fds) close(fd);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["overflows"] = static_cast<double>(overflows) / n;
  state.counters["connected"] = static_cast<double>(connected) / n;
  state.counters["logon_ms"] = logon_ms / n;
}
BENCHMARK(BM_SimserverBurstThenLogOn)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
