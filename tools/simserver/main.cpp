// simserver: the simulated trading server. It listens on 127.0.0.1, answers the log-on from an
// accounts file and the heartbeat, and takes control commands on standard input (sim_control.h).
//
//   simserver [--demo] [--accounts FILE] [--server-version N] [--updater-version N]
//             [--cache-version N] [--history-from YYYYMMDD] [--last-trade-date YYYYMMDD]
//             [--codes FILE] [--feed-rate N] [--packages DIR] [--chunk-size N]
//             [--packet-records N] [--book FILE] [--trade-log FILE] [--request-log FILE] PORT
//
// PORT 0 takes any free port. The first line on standard output is
// "simserver listening on 127.0.0.1:<port>"; every control command answers one line there.
// --demo reads the demo accounts and the demo code list shipped beside the program
// (simserver_demo/accounts.txt, simserver_demo/codes.txt) unless --accounts or --codes names a
// file, and offers program version 270 unless --server-version names one (the shipped terminal's
// versions are 270, updater 8, cache 8). The code list also feeds the cache commands
// (sim_cache_handlers.h); --packet-records sets the records per seed or dividend packet.
// --packages names the folder of upgrade packages and --chunk-size the bytes per download answer
// (sim_upgrade_handlers.h). "version ...", "lie ..." and "export ..." on standard input steer the
// account answers (sim_answer_lies.h),
// cache and upgrade answers (sim_cache_handlers.h). --history-from and --last-trade-date bound the generated bar
// history (sim_bar_handlers.h). --codes names the code list the live feed learns list positions
// from and --feed-rate the records per second it pushes per subscribed code (sim_live_handlers.h;
// "feed <N>" and "feed off" on standard input change the rate). --book names the account book
// (sim_account_book.h; --demo reads simserver_demo/book.txt unless it names one) that answers the
// account requests and scripts the day's order returns; "notice ..." and "returns ..." on
// standard input push account notices and release order returns (sim_account_handlers.h). The
// series requests of the pumps are answered from the generated day (sim_serial_handlers.h).
// Orders, cancels and cancel-all are answered by the trade desk (sim_trade_handlers.h), which
// logs every trade request to the file --trade-log names and takes "refuse_order", "reject_order",
// "fill", "fail_cancel" and "trade_log" on standard input. --request-log names a file that gets
// one line per request read, "<connection> 0x<command> <body bytes>", as it comes in.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tools/simserver/sim_account_handlers.h"
#include "tools/simserver/sim_trade_handlers.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_cache_handlers.h"
#include "tools/simserver/sim_answer_lies.h"
#include "tools/simserver/sim_control.h"
#include "tools/simserver/sim_detail_handlers.h"
#include "tools/simserver/sim_password_handlers.h"
#include "tools/simserver/sim_link_handlers.h"
#include "tools/simserver/sim_live_handlers.h"
#include "tools/simserver/sim_minute_feed.h"
#include "tools/simserver/sim_period_handlers.h"
#include "tools/simserver/sim_serial_handlers.h"
#include "tools/simserver/sim_server.h"
#include "tools/simserver/sim_upgrade_handlers.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: simserver [--demo] [--accounts FILE] [--server-version N] [--updater-version N]"
               " [--cache-version N] [--history-from YYYYMMDD] [--last-trade-date YYYYMMDD] [--codes FILE]"
               " [--feed-rate N] [--packages DIR] [--chunk-size N] [--packet-records N] [--book FILE] [--trade-log FILE] [--request-log FILE] PORT\n");
  return 2;
}

// The folder of the running program.
std::string program_folder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string text(path, static_cast<size_t>(n));
  return text.substr(0, text.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  // A descriptor per connection: take all the system grants, so that a burst of clients is
  // accepted instead of waiting in the listen queue.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  bool demo = false;
  std::string accounts_path;
  std::string port_text;
  sim::Options options;
  sim::BarOptions bar_options;
  std::string codes_path;
  std::string book_path;
  std::string trade_log_path;
  std::string request_log_path;
  long feed_rate = 0;
  bool version_given = false;
  sim::UpgradeOptions upgrade_options;
  sim::CacheOptions cache_options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--demo") {
      demo = true;
    } else if (arg == "--accounts" && i + 1 < argc) {
      accounts_path = argv[++i];
    } else if (arg == "--server-version" && i + 1 < argc) {
      options.server_version = std::atoi(argv[++i]);
      version_given = true;
    } else if (arg == "--updater-version" && i + 1 < argc) {
      options.updater_version = std::atoi(argv[++i]);
    } else if (arg == "--cache-version" && i + 1 < argc) {
      options.cache_version = std::atoi(argv[++i]);
    } else if (arg == "--packages" && i + 1 < argc) {
      upgrade_options.folder = argv[++i];
    } else if (arg == "--chunk-size" && i + 1 < argc) {
      const long chunk = std::atol(argv[++i]);
      if (chunk <= 0 || chunk > (1 << 20)) return usage();
      upgrade_options.chunk_bytes = static_cast<size_t>(chunk);
    } else if (arg == "--packet-records" && i + 1 < argc) {
      const long records = std::atol(argv[++i]);
      if (records <= 0 || records > 26000) return usage();
      cache_options.packet_records = static_cast<size_t>(records);
    } else if (arg == "--history-from" && i + 1 < argc) {
      bar_options.history_from = std::atoi(argv[++i]);
    } else if (arg == "--last-trade-date" && i + 1 < argc) {
      bar_options.last_trade_date = std::atoi(argv[++i]);
    } else if (arg == "--book" && i + 1 < argc) {
      book_path = argv[++i];
    } else if (arg == "--trade-log" && i + 1 < argc) {
      trade_log_path = argv[++i];
    } else if (arg == "--request-log" && i + 1 < argc) {
      request_log_path = argv[++i];
    } else if (arg == "--codes" && i + 1 < argc) {
      codes_path = argv[++i];
    } else if (arg == "--feed-rate" && i + 1 < argc) {
      char* rate_end = nullptr;
      feed_rate = std::strtol(argv[++i], &rate_end, 10);
      if (*rate_end != '\0' || feed_rate < 0 || feed_rate > sim::kMaxFeedRate) return usage();
    } else if (port_text.empty() && !arg.empty() && arg[0] != '-') {
      port_text = arg;
    } else {
      return usage();
    }
  }
  char* end = nullptr;
  long port = port_text.empty() ? -1 : std::strtol(port_text.c_str(), &end, 10);
  if (port < 0 || port > 65535 || *end != '\0') return usage();
  if (accounts_path.empty()) {
    if (!demo) return usage();
    accounts_path = program_folder() + "/simserver_demo/accounts.txt";
  }
  if (demo && codes_path.empty()) codes_path = program_folder() + "/simserver_demo/codes.txt";
  if (demo && !version_given) options.server_version = 270;
  if (demo && book_path.empty()) book_path = program_folder() + "/simserver_demo/book.txt";
  std::string error;
  auto accounts = sim::load_accounts(accounts_path, error);
  if (!accounts) {
    sim::log_line(error);
    return 1;
  }
  options.accounts = std::move(*accounts);
  sim::AccountBooks books;
  if (!book_path.empty()) {
    auto loaded = sim::load_account_books(book_path, error);
    if (!loaded) {
      sim::log_line(error);
      return 1;
    }
    books = std::move(*loaded);
  }
  sim::LiveOptions live_options;
  live_options.last_trade_date = bar_options.last_trade_date;
  live_options.feed_rate = static_cast<int32_t>(feed_rate);
  if (!codes_path.empty()) {
    auto codes = sim::load_code_entries(codes_path, error);
    if (!codes) {
      sim::log_line(error);
      return 1;
    }
    for (const sim::CodeEntry& entry : *codes) {
      live_options.codes[{entry.market, entry.code}] = entry.position;
      if (entry.type_listed) bar_options.security_types[{entry.market, entry.code}] = entry.type;
    }
    live_options.security_types = bar_options.security_types;
    cache_options.codes = std::move(*codes);
  }
  cache_options.last_trade_date = bar_options.last_trade_date;

  sim::SimServer server(std::move(options));
  if (!request_log_path.empty()) {
    FILE* request_log = std::fopen(request_log_path.c_str(), "a");
    if (request_log == nullptr) {
      sim::log_line("cannot open the request log " + request_log_path);
      return 1;
    }
    // Open until the process ends: the serving thread writes to it as long as it serves.
    server.set_request_watch([request_log](const sim::Session& session, const sim::Request& request) {
      std::fprintf(request_log, "%u 0x%x %zu\n", session.id, request.command, request.body.size());
      std::fflush(request_log);
    });
  }
  sim::add_link_handlers(server);
  sim::add_bar_handlers(server, bar_options);
  sim::add_serial_handlers(server, live_options.codes, bar_options.last_trade_date);
  std::shared_ptr<sim::DetailDesk> details =
      sim::add_detail_handlers(server, live_options.codes, bar_options.last_trade_date);
  std::shared_ptr<sim::LiveFeed> feed = sim::add_live_handlers(server, std::move(live_options));
  sim::add_minute_feed_handler(server, bar_options, feed);
  sim::add_period_minute_handler(server, bar_options, feed);
  std::shared_ptr<sim::TradeDesk> trades = sim::add_trade_handlers(server, books, trade_log_path);
  std::shared_ptr<sim::AccountDesk> desk = sim::add_account_handlers(server, std::move(books));
  std::shared_ptr<sim::CacheState> cache = sim::add_cache_handlers(server, std::move(cache_options));
  sim::add_upgrade_handlers(server, std::move(upgrade_options));
  std::shared_ptr<sim::PasswordState> passwords = sim::add_password_handlers(server);
  sim::add_answer_lies(server);
  if (!server.listen(static_cast<uint16_t>(port))) {
    sim::log_line("cannot listen on 127.0.0.1:" + port_text);
    return 1;
  }
  std::cout << "simserver listening on 127.0.0.1:" << server.port() << std::endl;

  // Control lines from standard input; at its end the server goes on serving.
  std::thread([&server, feed, cache, desk, trades, passwords, details] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line == "quit") {
        std::cout << "ok quit 0" << std::endl;
        server.stop();
        break;
      }
      std::string control_answer = sim::cache_control(server, *cache, line);
      if (control_answer.empty()) control_answer = sim::account_control(server, *desk, line);
      if (control_answer.empty()) control_answer = sim::password_control(*passwords, line);
      if (control_answer.empty()) control_answer = sim::trade_control(server, *trades, line);
      if (control_answer.empty()) control_answer = sim::detail_control(*details, line);
      if (!control_answer.empty()) {
        std::cout << control_answer << std::endl;
      } else if (line.rfind("feed", 0) == 0) {
        std::cout << sim::live_control(server, *feed, line) << std::endl;
      } else {
        std::cout << sim::control(server, line) << std::endl;
      }
    }
  }).detach();

  server.run();
  return 0;
}
