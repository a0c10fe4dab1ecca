// Reading and writing whole XML documents (xml_parse, xml_serialize of xml_tree.h).
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <strings.h>

#include <climits>
#include <mutex>
#include <vector>

#include "platform/com/internal/xml_tree.h"

namespace vexo::xml {

namespace {

bool is_blank_text(xmlNodePtr node) {
  if (node->type != XML_TEXT_NODE || !node->content) return false;
  for (const xmlChar* p = node->content; *p; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
  }
  return true;
}

// Frees the text nodes of blanks only below `parent`.
void drop_blank_texts(xmlNodePtr parent) {
  xmlNodePtr child = parent->children;
  while (child) {
    xmlNodePtr next = child->next;
    if (is_blank_text(child)) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      drop_blank_texts(child);
    }
    child = next;
  }
}

bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// True when the input opens with "<?xml" and a blank, in UTF-8 (with or without its mark) or
// in UTF-16 with its byte-order mark.
bool has_declaration(std::string_view bytes) {
  using namespace std::literals;
  static constexpr std::string_view kUtf8[] = {"<?xml "sv, "<?xml\t"sv, "<?xml\r"sv, "<?xml\n"sv};
  if (starts_with(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  for (std::string_view d : kUtf8) {
    if (starts_with(bytes, d)) return true;
  }
  return starts_with(bytes, "\xFF\xFE<\0?\0x\0m\0l\0"sv) || starts_with(bytes, "\xFE\xFF\0<\0?\0x\0m\0l"sv);
}

// The data of the declaration the parser read: version, encoding and standalone as written.
std::string declaration_data(xmlDocPtr doc) {
  std::string data = "version=\"";
  data += doc->version ? reinterpret_cast<const char*>(doc->version) : "1.0";
  data += "\"";
  if (doc->encoding) data += std::string(" encoding=\"") + reinterpret_cast<const char*>(doc->encoding) + "\"";
  if (doc->standalone == 1) data += " standalone=\"yes\"";
  if (doc->standalone == 0) data += " standalone=\"no\"";
  return data;
}

// The value of `encoding="..."` (or '...') in a declaration's data; "UTF-8" when there is none.
std::string declared_encoding(const std::string& data) {
  size_t at = data.find("encoding");
  if (at == std::string::npos) return "UTF-8";
  size_t quote = data.find_first_of("\"'", at);
  if (quote == std::string::npos) return "UTF-8";
  size_t end = data.find(data[quote], quote + 1);
  if (end == std::string::npos) return "UTF-8";
  return data.substr(quote + 1, end - quote - 1);
}

// The encodings a document is saved in: Unicode, and the Chinese code pages the system's files
// use. Others (UTF-7, EBCDIC ...) would not read back as they were written.
bool is_saved_encoding(const std::string& name) {
  for (const char* known : {"UTF-8", "UTF-16", "GB2312", "GBK", "GB18030"}) {
    if (strcasecmp(name.c_str(), known) == 0) return true;
  }
  return false;
}

xmlNodePtr declaration_node(xmlDocPtr doc) {
  xmlNodePtr first = doc->children;
  if (first && first->type == XML_PI_NODE && first->name && xmlStrEqual(first->name, BAD_CAST "xml")) return first;
  return nullptr;
}

// Set when the document being parsed on this thread declares a document type.
thread_local bool g_doctype_seen = false;

// The parser reaches a document type declaration: it stops there, before any of the DTD is read,
// so no entity the DTD declares is ever expanded or fetched and the document is refused.
void refuse_doctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  g_doctype_seen = true;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

int write_to_string(void* context, const char* bytes, int length) {
  static_cast<std::string*>(context)->append(bytes, static_cast<size_t>(length));
  return length;
}

}  // namespace

xmlDocPtr xml_parse(std::string_view bytes, bool preserve_white_space) {
  static std::once_flag init;
  std::call_once(init, [] { xmlInitParser(); });
  if (bytes.empty() || bytes.size() > INT_MAX) return nullptr;
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (!parser) return nullptr;
  parser->sax->internalSubset = refuse_doctype;
  g_doctype_seen = false;
  xmlDocPtr doc = xmlCtxtReadMemory(parser, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlFreeParserCtxt(parser);
  if (doc && g_doctype_seen) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  if (!doc) return nullptr;
  if (!xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  if (!preserve_white_space) drop_blank_texts(xmlDocGetRootElement(doc));
  if (has_declaration(bytes)) {
    std::string data = declaration_data(doc);
    link_first_child(reinterpret_cast<xmlNodePtr>(doc), xmlNewDocPI(doc, BAD_CAST "xml", BAD_CAST data.c_str()));
  }
  return doc;
}

std::optional<std::string> xml_serialize(xmlDocPtr doc) {
  std::string encoding = "UTF-8";
  if (xmlNodePtr declaration = declaration_node(doc); declaration && declaration->content) {
    encoding = declared_encoding(reinterpret_cast<const char*>(declaration->content));
  }
  if (!is_saved_encoding(encoding)) return std::nullopt;
  std::string out;
  xmlSaveCtxtPtr save = xmlSaveToIO(write_to_string, nullptr, &out, encoding.c_str(), XML_SAVE_NO_DECL);
  if (!save) return std::nullopt;
  long written = xmlSaveDoc(save, doc);
  if (xmlSaveClose(save) < 0 || written < 0) return std::nullopt;
  // A code page writes a character it lacks as a reference, which a name cannot be: check that
  // the text reads back.
  if (strncasecmp(encoding.c_str(), "UTF-", 4) != 0) {
    xmlDocPtr check = xml_parse(out, true);
    if (!check) return std::nullopt;
    xmlFreeDoc(check);
  }
  return out;
}

}  // namespace vexo::xml
