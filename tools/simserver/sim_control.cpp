#include "tools/simserver/sim_control.h"

#include <cstdlib>
#include <sstream>

namespace sim {

namespace {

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
  } else if (verb == "quit") {
    server.stop();
  } else {
    return "error unknown command (offline, drop, silent, answer, refuse, push, connections, quit)";
  }
  return "ok " + verb + " " + std::to_string(count);
}

}  // namespace sim
