// The minutes of each market's trading day in slot order (minutes of the day, 0 .. 1439; a
// night session runs past midnight), the market sessions as the tests of the minute-bar code
// write them out, once.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vexo::mathbase::test {

constexpr int hm(int h, int m) { return h * 60 + m; }

// The label of a minute bar: the last tenth of a second of its minute, in tenths from midnight.
constexpr int32_t label_of(int minute) { return (minute * 60 + 59) * 10 + 9; }

// The minutes of a market's trading day in slot order; `auction` adds the SH and SZ opening
// call from 09:15.
inline std::vector<int> day_minutes(unsigned market, bool auction = false) {
  std::vector<std::pair<int, int>> spans;
  switch (market) {
    case 0:
    case 1:
      spans = {{auction ? hm(9, 15) : hm(9, 25), hm(9, 25)},
               {hm(9, 30), hm(11, 30)},
               {hm(13, 0), hm(15, 0)}};
      break;
    case 2:
    case 11:
      spans = {{hm(9, 15), hm(11, 30)}, {hm(13, 0), hm(15, 15)}};
      break;
    case 3:
    case 4:
    case 5:
    case 12:
      spans = {{hm(9, 0), hm(10, 15)}, {hm(10, 30), hm(11, 30)}, {hm(13, 30), hm(15, 0)}};
      break;
    case 6:
      spans = {{hm(21, 0), hm(26, 30)},
               {hm(9, 0), hm(10, 15)},
               {hm(10, 30), hm(11, 30)},
               {hm(13, 30), hm(15, 0)}};
      break;
    case 7:
      spans = {{hm(21, 0), hm(26, 30)}, {hm(9, 0), hm(11, 30)}, {hm(13, 30), hm(15, 30)}};
      break;
    case 8:
      spans = {{hm(6, 0), hm(28, 0)}};
      break;
    case 9:
    case 15:
      spans = {{hm(6, 0), hm(30, 0)}};
      break;
    case 10:
      spans = {{hm(9, 15), hm(11, 30)}, {hm(13, 0), hm(15, 0)}};
      break;
    default:
      spans = {{0, hm(23, 59)}};
      break;
  }
  std::vector<int> minutes;
  for (auto [first, last] : spans) {
    for (int m = first; m <= last; ++m) minutes.push_back(m % 1440);
  }
  return minutes;
}

}  // namespace vexo::mathbase::test
