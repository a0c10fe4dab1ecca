#include "platform/com/internal/xml_tree.h"

#include <libxml/parser.h>

#include <vector>

#include "platform/text/text.h"

namespace vexo::xml {

XmlTree::XmlTree(xmlDocPtr doc) : doc_(doc ? doc : xmlNewDoc(BAD_CAST "1.0")) {}

XmlTree::~XmlTree() {
  // Collect first, free after: freeing one subtree may free adopted nodes inside it.
  std::vector<xmlNodePtr> roots;
  for (xmlNodePtr node : adopted_) {
    if (!node->parent) roots.push_back(node);
  }
  for (xmlNodePtr node : roots) {
    if (node->type == XML_ATTRIBUTE_NODE) {
      xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
    } else {
      xmlFreeNode(node);
    }
  }
  xmlFreeDoc(doc_);
}

void XmlTree::adopt(xmlNodePtr node) { adopted_.insert(node); }

void link_child(xmlNodePtr parent, xmlNodePtr child) {
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last) {
    parent->last->next = child;
  } else {
    parent->children = child;
  }
  parent->last = child;
}

void link_first_child(xmlNodePtr parent, xmlNodePtr child) {
  child->parent = parent;
  child->prev = nullptr;
  child->next = parent->children;
  if (parent->children) {
    parent->children->prev = child;
  } else {
    parent->last = child;
  }
  parent->children = child;
}

void link_attribute(xmlNodePtr element, xmlAttrPtr attribute) {
  attribute->parent = element;
  attribute->next = nullptr;
  attribute->prev = nullptr;
  if (!element->properties) {
    element->properties = attribute;
    return;
  }
  xmlAttrPtr last = element->properties;
  while (last->next) last = last->next;
  last->next = attribute;
  attribute->prev = last;
}

void adopt_children(XmlTree& tree, xmlNodePtr parent) {
  while (xmlNodePtr child = parent->children) {
    xmlUnlinkNode(child);
    tree.adopt(child);
  }
}

std::string qualified_name(xmlNodePtr node) {
  std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns &&
      node->ns->prefix) {
    return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
  }
  return name;
}

std::optional<std::string> xml_text(std::u16string_view text) {
  for (char16_t c : text) {
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) {
      return std::nullopt;
    }
  }
  return u16_to_utf8(text, OnInvalid::fail);
}

std::optional<std::string> xml_name(std::u16string_view name) {
  std::optional<std::string> utf8 = u16_to_utf8(name, OnInvalid::fail);
  if (!utf8 || utf8->empty() || utf8->find('\0') != std::string::npos) return std::nullopt;
  if (xmlValidateQName(BAD_CAST utf8->c_str(), 0) != 0) return std::nullopt;
  return utf8;
}

}  // namespace vexo::xml
