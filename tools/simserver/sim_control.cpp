#include "tools/simserver/sim_control.h"

#include <cstdlib>
#include <sstream>

namespace sim {

namespace {

// The server's kick-out message; its body int32 -1 tells the terminal to log on again later.
constexpr uint32_t kKickOutCommand = 0x20033;

// A decimal or 0x-hexadecimal number that fills the whole word.
bool parse_number(const std::string& word, unsigned long& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtoul(word.c_str(), &end, 0);
  return end != nullptr && *end == '\0' && word[0] != '-';
}

}  // namespace

std::string pattern_body(size_t length) {
  std::string body(length, '\0');
  for (size_t i = 0; i < length; ++i) body[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  return body;
}

std::string control(SimServer& server, const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  int count = 0;
  if (verb == "offline") {
    count = server.force_offline();
  } else if (verb == "drop") {
    count = server.drop_all();
  } else if (verb == "silent" || verb == "answer") {
    count = server.set_silent(verb == "silent");
  } else if (verb == "refuse") {
    std::string code_word;
    unsigned long code = 0;
    words >> code_word;
    if (!parse_number(code_word, code) || code > INT32_MAX) return "error usage: refuse <error code>";
    count = server.refuse_logon(static_cast<int32_t>(code));
  } else if (verb == "connections") {
    count = server.connections();
  } else if (verb == "push") {
    std::string command_word, form_word, length_word;
    unsigned long command = 0, length = 0;
    words >> command_word >> form_word >> length_word;
    if (!parse_number(command_word, command) || command > UINT32_MAX ||
        !parse_number(length_word, length) || length > kMaxBody ||
        (form_word != "plain" && form_word != "zlib")) {
      return "error usage: push <command> <plain|zlib> <length>";
    }
    count = server.push(static_cast<uint32_t>(command), pattern_body(length),
                        form_word == "plain" ? BodyForm::plain : BodyForm::compressed);
  } else if (verb == "bump") {
    std::string market_word;
    unsigned long market = 0;
    words >> market_word;
    if (!parse_number(market_word, market) || market >= 30) return "error usage: bump <market 0..29>";
    count = server.call([&server, market] {
      ++server.mutable_options().market_running[market];
      return 1;
    });
  } else if (verb == "settle") {
    count = server.call([&server] {
      ++server.mutable_options().settlement;
      return 1;
    });
  } else if (verb == "kick") {
    const int32_t minus_one = -1;
    count = server.push(kKickOutCommand, std::string(reinterpret_cast<const char*>(&minus_one), 4), BodyForm::plain);
  } else if (verb == "quit") {
    server.stop();
  } else {
    return "error unknown command (offline, drop, silent, answer, refuse, push, connections, bump, settle, kick, quit)";
  }
  return "ok " + verb + " " + std::to_string(count);
}

}  // namespace sim
