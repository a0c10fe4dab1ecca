// The libxml2 tree behind a DOM document (internal to libvexoplatform).
//
// An XmlTree owns one xmlDoc and every node made for it. Nodes are never freed while the tree
// lives: a node created and not yet appended, or taken out of the tree (a replaced document
// element or attribute, the old children of a node whose text was set), is "adopted" and freed
// with the tree. So a COM object that points at a node stays valid as long as it holds the tree
// (shared ownership).
//
// Nodes are linked by hand (link_child, link_attribute) rather than with xmlAddChild, which may
// merge a text node into its neighbour and free it under a COM object that still points at it.
//
// The XML declaration is kept as a processing instruction "xml", the document's first child:
// xml_parse adds it when the input starts with a declaration, xml_serialize writes it as it
// stands and uses its encoding.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vexo::xml {

class XmlTree {
 public:
  // Takes ownership of `doc` (a new empty document when null).
  explicit XmlTree(xmlDocPtr doc);
  ~XmlTree();
  XmlTree(const XmlTree&) = delete;
  XmlTree& operator=(const XmlTree&) = delete;

  xmlDocPtr doc() const { return doc_; }
  xmlNodePtr doc_node() const { return reinterpret_cast<xmlNodePtr>(doc_); }
  // Keeps a node (an attribute too) that has no parent until the tree is freed.
  void adopt(xmlNodePtr node);

  bool preserve_white_space = false;  // texts of elements are read without surrounding blanks

 private:
  xmlDocPtr doc_;
  std::unordered_set<xmlNodePtr> adopted_;
};

// Appends `child` (without a parent) as the last child of `parent` (element, document or
// attribute), without merging texts.
void link_child(xmlNodePtr parent, xmlNodePtr child);
// Puts `child` (without a parent) before all other children of `parent`.
void link_first_child(xmlNodePtr parent, xmlNodePtr child);
// Appends an attribute (without a parent) to an element's attributes.
void link_attribute(xmlNodePtr element, xmlAttrPtr attribute);
// Takes every child of `parent` out of the tree and gives it to `tree`.
void adopt_children(XmlTree& tree, xmlNodePtr parent);

// The name as the DOM shows it: "prefix:name" when the node has a namespace prefix.
std::string qualified_name(xmlNodePtr node);

// UTF-8 of a DOM text that XML 1.0 can carry (no control character other than tab, LF, CR, no
// U+FFFE / U+FFFF, no lone surrogate); nullopt otherwise.
std::optional<std::string> xml_text(std::u16string_view text);
// UTF-8 of a name that is a valid XML qualified name; nullopt otherwise.
std::optional<std::string> xml_name(std::u16string_view name);

// Parses a whole document from memory with network access and external entities off. Without
// `preserve_white_space` text nodes of blanks only are dropped. An input that starts with an
// XML declaration gets the "xml" instruction as its first child. Null for input that is not a
// well-formed document.
xmlDocPtr xml_parse(std::string_view bytes, bool preserve_white_space);

// The bytes of a document in the encoding its "xml" instruction names (UTF-8 without one), each
// child of the document on a line of its own. Nullopt for an encoding other than UTF-8, UTF-16,
// GB2312, GBK and GB18030, or when the document cannot be written in it.
std::optional<std::string> xml_serialize(xmlDocPtr doc);

}  // namespace vexo::xml
