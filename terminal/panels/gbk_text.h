// GBK text of the records (8-bit, as the server sends it) as the wide text the panels show.
#pragma once

#include <string>
#include <string_view>

// The wide form of GBK bytes; an invalid sequence becomes U+FFFD.
std::u16string GbkToWide(std::string_view text);
