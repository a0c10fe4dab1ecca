// Forbidden-code patterns of the product record ("300*", "60*8*"): "*" stands for any run of
// digits (none included) and every other character for itself. A pattern matches a code only as
// a whole; nothing in a pattern is an error, so a pattern from the server can never fail to apply.
#pragma once

#include <string>
#include <string_view>

// Whether the whole 8-bit `code` matches the whole 8-bit `pattern`.
bool CodeMatchesPattern(std::string_view code, std::string_view pattern);
