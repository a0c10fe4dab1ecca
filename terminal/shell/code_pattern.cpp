#include "terminal/shell/code_pattern.h"

#include <vector>

bool CodeMatchesPattern(std::string_view code, std::string_view pattern) {
  // reach[i]: the first i characters of the code match the pattern read so far.
  std::vector<char> reach(code.size() + 1, 0);
  reach[0] = 1;
  for (const char p : pattern) {
    std::vector<char> next(code.size() + 1, 0);
    if (p == '*') {
      for (size_t i = 0; i <= code.size(); ++i) {
        next[i] = reach[i] || (i > 0 && next[i - 1] && code[i - 1] >= '0' && code[i - 1] <= '9');
      }
    } else {
      for (size_t i = 1; i <= code.size(); ++i) next[i] = reach[i - 1] && code[i - 1] == p;
    }
    reach.swap(next);
  }
  return reach[code.size()] != 0;
}
