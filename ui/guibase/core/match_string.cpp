#include "ui/guibase/core/exports.h"

// A recursive match on 16-bit units: '?' first tries matching nothing, then one unit; '*'
// (with the '*' and '?' right after it) tries every remaining position of the text.
int MatchString(LPCWSTR pattern, LPCWSTR text) {
  if (pattern == nullptr || text == nullptr) return 0;
  while (*text != 0) {
    if (*pattern == 0) return 0;
    if (*pattern == u'?') {
      if (MatchString(pattern + 1, text)) return 1;
      ++pattern;
      ++text;
      continue;
    }
    if (*pattern == u'*') {
      while (*pattern == u'*' || *pattern == u'?') ++pattern;
      if (*pattern == 0) return 1;
      for (; *text != 0; ++text) {
        if (MatchString(pattern, text)) return 1;
      }
      return 0;
    }
    if (*pattern != *text) return 0;
    ++pattern;
    ++text;
  }
  while (*pattern == u'*' || *pattern == u'?') ++pattern;
  return *pattern == 0 ? 1 : 0;
}
