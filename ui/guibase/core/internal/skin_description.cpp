#include "ui/guibase/core/internal/skin_description.h"

#include <tinyxml2.h>

#include "platform/text/text.h"

namespace vexo::guibase {

bool parse_skin_description(const BYTE* data, size_t size, tinyxml2::XMLDocument* document,
                            std::string* reason) {
  if (size < 2 || data[0] != 0xFF || data[1] != 0xFE) {
    *reason = "config.xml does not start with the UTF-16LE byte-order mark FF FE";
    return false;
  }
  if (size % 2 != 0) {
    *reason = format_a("config.xml has an odd size (%zu bytes) for UTF-16 text", size);
    return false;
  }
  std::u16string text((size - 2) / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 + 2 * i] | (data[3 + 2 * i] << 8));
  }
  const std::optional<std::string> utf8 = u16_to_utf8(text, OnInvalid::fail);
  if (!utf8) {
    *reason = "config.xml holds a lone surrogate";
    return false;
  }
  if (document->Parse(utf8->data(), utf8->size()) != tinyxml2::XML_SUCCESS) {
    *reason = format_a("config.xml is not well-formed XML: %s at line %d", document->ErrorName(),
                       document->ErrorLineNum());
    return false;
  }
  return true;
}

}  // namespace vexo::guibase
