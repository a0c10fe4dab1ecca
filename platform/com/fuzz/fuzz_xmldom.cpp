// Fuzz target for loading XML documents: the first byte chooses whether blanks are kept, the
// rest is the file. A document that loads must save, and what it saves must load again.
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/internal/xml_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vexo::xml;
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  xmlDocPtr doc = xml_parse(bytes, data[0] & 1);
  if (!doc) return 0;
  std::optional<std::string> saved = xml_serialize(doc);
  xmlFreeDoc(doc);
  if (!saved) return 0;  // a declared encoding the converter does not know
  xmlDocPtr again = xml_parse(*saved, true);
  if (!again) std::abort();
  xmlFreeDoc(again);
  return 0;
}
