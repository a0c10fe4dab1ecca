// The account answers' lies: which commands and kinds bend an answer and how, and that a lie a
// command cannot tell leaves its answer as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/simserver/sim_answer_lies.h"

namespace {

int32_t int_at(const std::string& body, size_t at) {
  int32_t value = 0;
  std::memcpy(&value, body.data() + at, 4);
  return value;
}

// A body of `size` bytes: status 0, 8 at 30 when it reaches, the rest 'r'.
std::string answer_body(size_t size) {
  std::string body(size, 'r');
  if (size >= 4) std::memset(body.data(), 0, 4);
  if (size >= 34) {
    const int32_t eight = 8;
    std::memcpy(body.data() + 30, &eight, 4);
  }
  return body;
}

TEST(AnswerLies, EachKindBendsOnlyTheCommandsItFits) {
  struct Case {
    uint32_t command;
    const char* kind;
    size_t size;
    bool bent;
    size_t size_after;
    int32_t status_after;
    int32_t count_after;  // at 30; -1: not looked at
  };
  const Case cases[] = {
      {0x10000051, "cut", 100, true, 50, 0, -1},
      {0x10000051, "cut", 5, true, 4, 0, -1},
      {0x10000051, "code", 100, true, 100, 7, -1},
      {0x10000052, "count", 100, true, 100, 0, 1008},
      {0x3000039, "count", 100, true, 100, 0, 1008},
      {0x10000052, "code", 100, true, 100, 7, 8},
      // No count in the account record; too short to hold its count; a command outside the list;
      // a kind no command knows; a body without a status.
      {0x10000051, "count", 100, false, 100, 0, 8},
      {0x10000052, "count", 30, false, 30, 0, -1},
      {0x20001, "cut", 100, false, 100, 0, 8},
      {0x10000051, "shout", 100, false, 100, 0, 8},
      {0x10000051, "code", 3, false, 3, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.kind + " " + std::to_string(c.size));
    const std::string before = answer_body(c.size);
    std::string body = before;
    EXPECT_EQ(sim::bend_account_answer(c.command, c.kind, body), c.bent);
    ASSERT_EQ(body.size(), c.size_after);
    if (!c.bent) {
      EXPECT_EQ(body, before);
      continue;
    }
    EXPECT_EQ(int_at(body, 0), c.status_after);
    if (c.count_after >= 0) {
      EXPECT_EQ(int_at(body, 30), c.count_after);
    }
    // The records behind the status and the count no longer read as they did.
    EXPECT_NE(body.back(), 'r');
  }
}

TEST(AnswerLies, TradeAnswersAreCutOrGetAnErrorCode) {
  struct Case {
    uint32_t command;
    const char* kind;
    size_t size;
    bool bent;
    size_t size_after;
    int32_t status_after;  // -1: no status left
  };
  const Case cases[] = {
      {0x10000061, "cut", 38, true, 19, 0},
      {0x10000061, "code", 38, true, 38, 7},
      {0x10000062, "cut", 4, true, 2, -1},
      {0x10000065, "code", 4, true, 4, 7},
      // No count in a trade answer; an account command; a body without a status.
      {0x10000061, "count", 38, false, 38, 0},
      {0x10000051, "cut", 100, false, 100, 0},
      {0x10000062, "code", 3, false, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.kind + " " + std::to_string(c.size));
    const std::string before = answer_body(c.size);
    std::string body = before;
    EXPECT_EQ(sim::bend_trade_answer(c.command, c.kind, body), c.bent);
    ASSERT_EQ(body.size(), c.size_after);
    if (!c.bent) {
      EXPECT_EQ(body, before);
      continue;
    }
    if (c.status_after >= 0) {
      EXPECT_EQ(int_at(body, 0), c.status_after);
    }
    // The local order reference behind the status no longer reads as it did.
    if (body.size() > 4) {
      EXPECT_NE(body.substr(4), before.substr(4, body.size() - 4));
    }
  }
}

TEST(AnswerLies, BarsSeriesAndSubscriptionsAreCutOrOvercounted) {
  // A head whose count (daily bars at 28, series bytes at 718) announces 21 and, for the daily
  // bars, a packed length of 40 at 32; then 40 bytes.
  const auto answer = [](size_t head, size_t count_at) {
    std::string body(head + 40, 'b');
    std::memset(body.data(), 0, head);
    const int32_t count = 21, packed = 40;
    std::memcpy(body.data() + count_at, &count, 4);
    if (head == 36) std::memcpy(body.data() + 32, &packed, 4);
    return body;
  };
  struct Case {
    uint32_t command;
    const char* kind;
    size_t head, count_at, size;
    bool bent;
    size_t size_after;
    int32_t count_after;  // -1: not looked at
  } cases[] = {
      {0x20021, "cut", 36, 28, 76, true, 56, 21},
      {0x20021, "count", 36, 28, 76, true, 76, 1021},
      {0x20031, "cut", 722, 718, 762, true, 742, 21},
      {0x20031, "count", 722, 718, 762, true, 762, 1021},
      {0x20021, "code", 36, 28, 76, false, 76, 21},   // no status in these answers
      {0x20021, "cut", 36, 28, 30, false, 30, -1},    // shorter than the head
      {0x20002, "cut", 8, 4, 48, true, 28, 21},
      {0x20002, "count", 8, 4, 48, false, 48, 21},    // the walkers believe it up to the body
      {0x20015, "cut", 8, 4, 48, true, 28, 21},
      {0x20032, "count", 36, 28, 76, false, 76, 21},  // the minute series: no lie
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.kind + " " + std::to_string(c.size));
    std::string body = answer(c.head, c.count_at).substr(0, c.size);
    EXPECT_EQ(sim::bend_bars_answer(c.command, c.kind, body), c.bent);
    ASSERT_EQ(body.size(), c.size_after);
    if (c.count_after >= 0) {
      EXPECT_EQ(int_at(body, c.count_at), c.count_after);
    }
    if (c.head == 36 && c.count_after >= 0) {
      EXPECT_EQ(int_at(body, 32), 40);  // the packed length still announces them all
    }
  }
}

}  // namespace
