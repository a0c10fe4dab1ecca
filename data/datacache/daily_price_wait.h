// The request the daily-price lookup by trade date waits for (inside the cache library; not
// exported). GetQuoteByTradedate records the market and code it asked for before it sends the
// request and clears the record when it stops waiting; quoteCallback stores an answer's bars and
// wakes the lookup only when the answer names the recorded instrument, so an answer to another
// command, to another instrument or to a request given up earlier neither wakes it nor adds bars.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace vexo::datacache {

class DailyPriceWait {
 public:
  // Records the request (the lookup's thread, before sending).
  void expect(int32_t market, std::string_view code) {
    std::lock_guard<std::mutex> guard(lock_);
    waiting_ = true;
    market_ = market;
    code_ = code;
  }
  // Forgets it (the lookup's thread, when it stops waiting).
  void clear() {
    std::lock_guard<std::mutex> guard(lock_);
    waiting_ = false;
  }
  // True when an answer for market and code answers the recorded request (the answer's thread).
  bool matches(int32_t market, std::string_view code) {
    std::lock_guard<std::mutex> guard(lock_);
    return waiting_ && market == market_ && code == code_;
  }

 private:
  std::mutex lock_;
  bool waiting_ = false;
  int32_t market_ = -1;
  std::string code_;
};

}  // namespace vexo::datacache
