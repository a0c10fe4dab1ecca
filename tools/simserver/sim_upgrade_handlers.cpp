#include "tools/simserver/sim_upgrade_handlers.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "shared/command_codes.h"

namespace sim {

namespace {

constexpr size_t kNameBytes = 128;
constexpr int32_t kStatusNoFile = 8;

void log_request(const Session& session, const std::string& text) {
  log_line("connection " + std::to_string(session.id) + " " + text);
}

std::string read_whole(const std::string& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  found = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The list text: the lines of packages.list joined with ';'.
std::string package_list(const UpgradeOptions& options) {
  bool found = false;
  const std::string file = options.folder.empty() ? std::string() : read_whole(options.folder + "/packages.list", found);
  std::string text;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) text += (text.empty() ? "" : ";") + line;
    at = end + 1;
  }
  return text;
}

void answer_package_list(SimServer& server, const UpgradeOptions& options, Session& session, const Request& request) {
  std::string text = package_list(options);
  const std::string lie = server.take_lie(request.command);
  if (lie == "dotdot") text += ";evil,evil,9.9,../evil.zip";
  int32_t n = static_cast<int32_t>(text.size());
  if (lie == "count") n += 100;
  std::string answer(reinterpret_cast<const char*>(&n), 4);
  answer += text;
  answer.resize(std::max<size_t>(answer.size(), 5), '\0');  // the client reads 5 bytes at least
  log_request(session, "package list: " + std::to_string(text.size()) + " bytes" + (lie.empty() ? "" : ", lying (" + lie + ")"));
  server.reply(session, request.command, answer, request.reply_hwnd);
}

std::string chunk_answer(int32_t status, const std::string& name, int32_t total, int32_t offset, bool more,
                         int32_t length, const std::string& data) {
  std::string answer(145, '\0');
  std::memcpy(answer.data(), &status, 4);
  std::memcpy(answer.data() + 4, name.data(), std::min(name.size(), kNameBytes));
  std::memcpy(answer.data() + 132, &total, 4);
  std::memcpy(answer.data() + 136, &offset, 4);
  answer[140] = more ? 1 : 0;
  std::memcpy(answer.data() + 141, &length, 4);
  answer += data;
  if (answer.size() < 146) answer.resize(146, '\0');
  return answer;
}

bool servable(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

void answer_file(SimServer& server, const UpgradeOptions& options, Session& session, const Request& request) {
  if (request.body.size() != kNameBytes) {
    log_request(session, "cmd_filedown refused: a request of " + std::to_string(request.body.size()) + " bytes");
    return;
  }
  const std::string name(request.body.data(), strnlen(request.body.data(), kNameBytes));
  bool found = false;
  std::string bytes = servable(name) && !options.folder.empty() ? read_whole(options.folder + "/" + name, found) : "";
  std::string lie = server.take_lie(request.command);
  const bool is_signature = name.size() > 4 && name.compare(name.size() - 4, 4, ".sig") == 0;
  if (lie == "sig" && !is_signature) {
    server.set_lie(request.command, lie);  // waits for the next signature
    lie.clear();
  }
  if (!found) {
    log_request(session, "cmd_filedown " + name + ": no such file");
    server.reply(session, request.command, chunk_answer(kStatusNoFile, name, 0, 0, false, 0, ""), request.reply_hwnd);
    return;
  }
  if (lie == "sig" && !bytes.empty()) bytes[0] = static_cast<char>(bytes[0] ^ 0x40);
  const size_t chunk = options.chunk_bytes == 0 ? 1 : options.chunk_bytes;
  int32_t total = static_cast<int32_t>(bytes.size());
  if (lie == "total") total = 11 << 20;
  size_t at = 0;
  int answers = 0;
  do {
    const bool first = answers == 0;
    size_t take = std::min(chunk, bytes.size() - at);
    if (first && lie == "cut") take = take < bytes.size() ? take : bytes.size() / 2;
    bool more = at + take < bytes.size() && !(first && lie == "cut");
    int32_t offset = static_cast<int32_t>(at);
    int32_t length = static_cast<int32_t>(take);
    int32_t status = 0;
    if (first && lie == "status") status = kStatusNoFile;
    if (first && lie == "offset") offset += 1;
    if (first && lie == "length") length += 1000;
    if (first && lie == "negative") length = -1;
    server.reply(session, request.command, chunk_answer(status, name, total, offset, more, length, bytes.substr(at, take)),
                 request.reply_hwnd);
    ++answers;
    at += take;
    if (!more) break;
  } while (at < bytes.size());
  log_request(session, "cmd_filedown " + name + ": " + std::to_string(bytes.size()) + " bytes in " +
                           std::to_string(answers) + " chunks" + (lie.empty() ? "" : ", lying (" + lie + ")"));
}

}  // namespace

void add_upgrade_handlers(SimServer& server, UpgradeOptions options) {
  auto shared = std::make_shared<UpgradeOptions>(std::move(options));
  server.add_handler(cmd_packagelist, [shared](SimServer& s, Session& session, const Request& request) {
    answer_package_list(s, *shared, session, request);
  });
  server.add_handler(cmd_filedown, [shared](SimServer& s, Session& session, const Request& request) {
    answer_file(s, *shared, session, request);
  });
}

}  // namespace sim
