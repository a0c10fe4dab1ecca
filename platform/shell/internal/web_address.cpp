#include "platform/shell/internal/web_address.h"

#include <string>

#include "platform/text/text.h"

namespace vexo::shell_internal {

namespace {

bool starts_with_nocase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         _wcsnicmp(std::u16string(text.substr(0, prefix.size())).c_str(), std::u16string(prefix).c_str(),
                   prefix.size()) == 0;
}

}  // namespace

WebAddress check_web_address(std::u16string_view url) {
  size_t host;
  if (starts_with_nocase(url, u"http://")) {
    host = 7;
  } else if (starts_with_nocase(url, u"https://")) {
    host = 8;
  } else {
    return WebAddress::not_web;
  }
  if (host == url.size() || std::u16string_view(u"/?#").find(url[host]) != std::u16string_view::npos) {
    return WebAddress::malformed;
  }
  for (char16_t c : url) {
    if (c < 0x20 || c == 0x7F) return WebAddress::malformed;
  }
  return u16_to_utf8(url, OnInvalid::fail) ? WebAddress::ok : WebAddress::malformed;
}

}  // namespace vexo::shell_internal
