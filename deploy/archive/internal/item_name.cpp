#include "deploy/archive/internal/item_name.h"

#include "deploy/archive/internal/zip_state.h"

namespace vexo::deploy {
namespace {

bool is_separator(char16_t c) { return c == u'/' || c == u'\\'; }

bool is_drive(std::u16string_view name) {
  return name.size() >= 2 && name[1] == u':' &&
         ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z'));
}

// One pass of cleaning; returns true when it changed the name.
bool clean_once(std::u16string& name) {
  if (is_drive(name)) {
    name.erase(0, 2);
    return true;
  }
  if (!name.empty() && is_separator(name[0])) {
    name.erase(0, 1);
    return true;
  }
  if (name.size() >= 3 && name[0] == u'.' && name[1] == u'.' && is_separator(name[2])) {
    name.erase(0, 3);
    return true;
  }
  for (size_t i = 0; i + 3 < name.size(); ++i) {
    if (is_separator(name[i]) && name[i + 1] == u'.' && name[i + 2] == u'.' && is_separator(name[i + 3])) {
      name.erase(0, i + 4);
      return true;
    }
  }
  return false;
}

}  // namespace

std::u16string clean_item_name(std::u16string_view name) {
  std::u16string cleaned(name);
  while (clean_once(cleaned)) {
  }
  return cleaned;
}

bool is_safe_item_name(std::u16string_view name) {
  if (name.empty() || name.size() > kZipMaxName) return false;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size()) {
      const char16_t c = name[i];
      if (c < 0x20 || c == 0x7F) return false;
      if (!is_separator(c)) continue;
    }
    if (name.substr(start, i - start) == u"..") return false;
    start = i + 1;
  }
  return true;
}

bool is_absolute_target(std::u16string_view target) {
  return (!target.empty() && is_separator(target[0])) || is_drive(target);
}

}  // namespace vexo::deploy
