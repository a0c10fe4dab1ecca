#include "tools/simserver/sim_answer_lies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shared/command_codes.h"

namespace sim {
namespace {

struct BentCommand {
  uint32_t command;
  int count_at;  // offset of the announced byte length or count; -1: none
};

constexpr BentCommand kBentCommands[] = {
    {0x10000051, -1}, {0x10000052, 30}, {0x10000053, -1}, {0x10000054, -1},
    {0x3000039, 30},  {0x3000031, 22},  {0x10000063, 4},
};

const BentCommand* bent_command(uint32_t command) {
  for (const BentCommand& c : kBentCommands) {
    if (c.command == command) return &c;
  }
  return nullptr;
}

// Answers of bars or ticks: a head of `head` bytes whose int32 at `count_at` announces what
// follows (-1: no count lie).
struct BarsAnswer {
  uint32_t command;
  size_t head;
  int count_at;
};

constexpr BarsAnswer kBarsAnswers[] = {
    {cmd_historydata, 36, 28},     // daily bars: the bar count (the packed length at 32)
    {cmd_historydata_bydate, 36, 28},  // daily bars by trade date: the same answer
    {cmd_marketserial, 722, 718},  // tick series: the byte length of the change records
    {cmd_marketsubscribe, 8, -1},  // tick and minute subscriptions: snapshots or minute bars
    {cmd_minutesubscribe, 8, -1},  // (their count and length are believed only up to the body's end)
};

const BarsAnswer* bars_answer(uint32_t command) {
  for (const BarsAnswer& a : kBarsAnswers) {
    if (a.command == command) return &a;
  }
  return nullptr;
}

void add_to_int32(std::string& body, size_t at, int32_t added) {
  int32_t value = 0;
  std::memcpy(&value, body.data() + at, 4);
  value += added;
  std::memcpy(body.data() + at, &value, 4);
}

std::string hex_command(uint32_t command) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", command);
  return text;
}

// Every byte from `from` on flipped: records a client applies in spite of the lie then differ
// from the book's.
void scramble(std::string& body, size_t from) {
  for (size_t i = from; i < body.size(); ++i) body[i] = static_cast<char>(body[i] ^ 0x5a);
}

}  // namespace

bool bend_account_answer(uint32_t command, const std::string& kind, std::string& body) {
  const BentCommand* c = bent_command(command);
  if (c == nullptr || body.size() < 4) return false;
  const size_t records_at = c->count_at >= 0 ? static_cast<size_t>(c->count_at) + 4 : 4;
  if (kind == "cut") {
    body.resize(std::max<size_t>(4, body.size() / 2));
  } else if (kind == "count" && c->count_at >= 0 && body.size() >= records_at) {
    add_to_int32(body, static_cast<size_t>(c->count_at), 1000);
  } else if (kind == "code") {
    const int32_t error = 7;
    std::memcpy(body.data(), &error, 4);
  } else {
    return false;
  }
  scramble(body, records_at);
  return true;
}

bool bend_trade_answer(uint32_t command, const std::string& kind, std::string& body) {
  if ((command != cmd_trade_order && command != cmd_trade_cancel && command != cmd_trade_cancelall) ||
      body.size() < 4) {
    return false;
  }
  if (kind == "cut") {
    body.resize(body.size() / 2);
  } else if (kind == "code") {
    const int32_t error = 7;
    std::memcpy(body.data(), &error, 4);
  } else {
    return false;
  }
  scramble(body, 4);
  return true;
}

bool bend_bars_answer(uint32_t command, const std::string& kind, std::string& body) {
  const BarsAnswer* a = bars_answer(command);
  if (a == nullptr || body.size() < a->head) return false;
  if (kind == "cut") {
    body.resize(a->head + (body.size() - a->head) / 2);
  } else if (kind == "count" && a->count_at >= 0) {
    add_to_int32(body, static_cast<size_t>(a->count_at), 1000);
  } else {
    return false;
  }
  return true;
}

void add_answer_lies(SimServer& server) {
  server.set_answer_bend([&server](uint32_t command, std::string& body) {
    const bool bars = bars_answer(command) != nullptr;
    if (bent_command(command) == nullptr && !bars) return;
    const std::string kind = server.take_lie(command);
    if (kind.empty()) return;
    if (bars ? bend_bars_answer(command, kind, body) : bend_account_answer(command, kind, body)) {
      log_line("answer " + hex_command(command) + " lying (" + kind + ")");
    } else {
      log_line("answer " + hex_command(command) + ": no lie \"" + kind + "\" for it, sent as it is");
    }
  });
}

}  // namespace sim
