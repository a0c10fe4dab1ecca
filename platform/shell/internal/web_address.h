// The one check of web addresses for the shell's opener and the internet client (internal to
// libvexoplatform).
#pragma once

#include <string_view>

namespace vexo::shell_internal {

enum class WebAddress {
  ok,          // http:// or https:// (any letter case) followed by a host
  not_web,     // another scheme, a path, a program name
  malformed,   // no host, a control character (below U+0020, U+007F) or a lone surrogate
};

WebAddress check_web_address(std::u16string_view url);

}  // namespace vexo::shell_internal
