// Reading the skin description config.xml: UTF-16 little-endian text that starts with the
// byte-order mark FF FE, converted to UTF-8 and parsed by TinyXML-2.
#pragma once

#include <cstddef>
#include <string>

#include "platform/types.h"

namespace tinyxml2 {
class XMLDocument;
}

namespace vexo::guibase {

// Parses the file's bytes into `document`. False with *reason set (what is wrong, for a parse
// error its line) when the bytes are not UTF-16LE with the mark (missing mark, odd size, lone
// surrogate) or not well-formed XML.
bool parse_skin_description(const BYTE* data, size_t size, tinyxml2::XMLDocument* document,
                            std::string* reason);

}  // namespace vexo::guibase
