// Path joining, component validation and conversion to Linux paths.
#include "platform/files/path.h"

#include "platform/text/text.h"

namespace vexo {

namespace {
bool is_separator(char16_t c) { return c == u'/' || c == u'\\'; }
}  // namespace

std::optional<std::string> native_path(std::u16string_view path) {
  if (path.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  std::optional<std::string> utf8 = u16_to_utf8(path);
  if (!utf8) return std::nullopt;
  for (char& c : *utf8) {
    if (c == '\\') c = '/';
  }
  return utf8;
}

bool is_safe_component(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c < 0x20 || c == 0x7F) return false;
    if (std::u16string_view(u"/\\<>:\"|?*").find(c) != std::u16string_view::npos) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::u16string path_join(std::u16string_view a, std::u16string_view b) {
  std::u16string out(a);
  for (char16_t& c : out) {
    if (c == u'\\') c = u'/';
  }
  size_t start = 0;
  while (start < b.size() && is_separator(b[start])) ++start;
  if (start == b.size()) return out;
  // Drop trailing separators, but keep a lone root "/".
  while (out.size() > 1 && out.back() == u'/') out.pop_back();
  if (!out.empty() && out.back() != u'/') out.push_back(u'/');
  for (size_t i = start; i < b.size(); ++i) out.push_back(b[i] == u'\\' ? u'/' : b[i]);
  return out;
}

std::optional<std::u16string> path_join_safe(std::u16string_view base,
                                             std::u16string_view component) {
  if (!is_safe_component(component)) return std::nullopt;
  return path_join(base, component);
}

}  // namespace vexo
