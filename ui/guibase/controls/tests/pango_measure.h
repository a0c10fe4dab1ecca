// Pango's own measurement of a line of text, the peer the line-breaking tests compare with. Kept
// apart from the platform's headers, whose TRUE and FALSE collide with GLib's macros.
#pragma once

#include <string>

namespace control_test {

// The width in pixels of `utf8` as one line in `family` at an absolute size of `pixels`, laid
// out by Pango on the system's own font configuration.
int pango_width(const std::string& utf8, const char* family, int pixels);

}  // namespace control_test
