// The node, node list and attribute map objects of the XML DOM, and the node operations they
// share with the document object.
#include <libxml/xpath.h>

#include <string>
#include <vector>

#include "platform/com/internal/xmldom_internal.h"
#include "platform/text/text.h"

namespace vexo::xml {

namespace {

using com_internal::give;

bool is_element(xmlNodePtr node) { return node->type == XML_ELEMENT_NODE; }

std::u16string to_u16(const char* utf8) {
  return utf8_to_u16(utf8 ? utf8 : "", OnInvalid::replace).value_or(std::u16string());
}

bool is_xml_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_xml_blank(text[begin])) ++begin;
  while (end > begin && is_xml_blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string content_of(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// Comments may not hold "--" or end with "-"; instructions may not hold "?>".
bool fits_node(xmlNodePtr node, const std::string& text) {
  if (node->type == XML_COMMENT_NODE) return text.find("--") == std::string::npos && (text.empty() || text.back() != '-');
  if (node->type == XML_PI_NODE) return text.find("?>") == std::string::npos;
  return true;
}

xmlAttrPtr find_attribute(xmlNodePtr element, const std::string& name) {
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    if (qualified_name(reinterpret_cast<xmlNodePtr>(a)) == name) return a;
  }
  return nullptr;
}

// Replaces the children of an element or attribute by one text node (none for "").
void set_children_text(XmlTree& tree, xmlNodePtr parent, const std::string& utf8) {
  adopt_children(tree, parent);
  if (!utf8.empty()) link_child(parent, xmlNewDocText(tree.doc(), BAD_CAST utf8.c_str()));
}

bool is_declaration(xmlNodePtr node) {
  return node->type == XML_PI_NODE && node->name && xmlStrEqual(node->name, BAD_CAST "xml");
}

// Whether `child` may go to the end of `parent`'s children.
bool may_append(xmlNodePtr parent, xmlNodePtr child) {
  for (xmlNodePtr up = parent; up; up = up->parent) {
    if (up == child) return false;  // a node into itself or its own subtree
  }
  switch (parent->type) {
    case XML_DOCUMENT_NODE: {
      if (is_declaration(child)) return !parent->children || parent->children == child;
      if (child->type == XML_ELEMENT_NODE) {
        xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(parent));
        return !root || root == child;
      }
      return child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE;
    }
    case XML_ELEMENT_NODE:
      if (is_declaration(child)) return false;
      return child->type == XML_ELEMENT_NODE || child->type == XML_TEXT_NODE ||
             child->type == XML_CDATA_SECTION_NODE || child->type == XML_COMMENT_NODE ||
             child->type == XML_PI_NODE || child->type == XML_ENTITY_REF_NODE;
    default:
      return false;
  }
}

// Node objects: one class for every kind of node; QueryInterface offers the interface of the
// node's kind. The IXMLDOMNode of the object is the one inside its IXMLDOMElement.
class XmlNodeObject final
    : public NodeObject<IXMLDOMElement, IXMLDOMAttribute, IXMLDOMComment, IXMLDOMProcessingInstruction> {
 public:
  XmlNodeObject(std::shared_ptr<XmlTree> tree, xmlNodePtr node) : tree_(std::move(tree)), node_(node) {}

  const std::shared_ptr<XmlTree>& xml_tree() const override { return tree_; }
  xmlNodePtr xml_node() const override { return node_; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    auto* element = static_cast<IXMLDOMElement*>(this);
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IXMLDOMNode) {
      return give(static_cast<IXMLDOMNode*>(element), object);
    }
    if (iid == IID_IXMLDOMElement && node_->type == XML_ELEMENT_NODE) return give(element, object);
    if (iid == IID_IXMLDOMAttribute && node_->type == XML_ATTRIBUTE_NODE) {
      return give(static_cast<IXMLDOMAttribute*>(this), object);
    }
    if (iid == IID_IXMLDOMComment && node_->type == XML_COMMENT_NODE) {
      return give(static_cast<IXMLDOMComment*>(this), object);
    }
    if (iid == IID_IXMLDOMProcessingInstruction && node_->type == XML_PI_NODE) {
      return give(static_cast<IXMLDOMProcessingInstruction*>(this), object);
    }
    return E_NOINTERFACE;
  }

  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    value->vt = VT_NULL;
    if (!is_element(node_)) return E_FAIL;
    std::optional<std::string> utf8 = u16_to_utf8(bstr_text(name), OnInvalid::fail);
    xmlAttrPtr attribute = utf8 ? find_attribute(node_, *utf8) : nullptr;
    if (!attribute) return S_FALSE;
    BSTR text = bstr_from_utf8(content_of(reinterpret_cast<xmlNodePtr>(attribute)).c_str());
    if (!text) return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = text;
    return S_OK;
  }

  HRESULT setAttribute(BSTR name, VARIANT value) override {
    if (!is_element(node_)) return E_FAIL;
    std::optional<std::string> utf8_name = xml_name(bstr_text(name));
    VARIANT text;
    VariantInit(&text);
    if (!utf8_name || FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return E_INVALIDARG;
    std::optional<std::string> utf8_value = xml_text(bstr_text(text.bstrVal));
    VariantClear(&text);
    if (!utf8_value) return E_INVALIDARG;
    xmlAttrPtr attribute = find_attribute(node_, *utf8_name);
    if (!attribute) {
      attribute = xmlNewDocProp(tree_->doc(), BAD_CAST utf8_name->c_str(), nullptr);
      link_attribute(node_, attribute);
    }
    set_children_text(*tree_, reinterpret_cast<xmlNodePtr>(attribute), *utf8_value);
    return S_OK;
  }

  HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) override {
    if (replaced) *replaced = nullptr;
    if (!is_element(node_)) return E_FAIL;
    xmlNodePtr added = node_of(attribute, *tree_);
    if (!added || added->type != XML_ATTRIBUTE_NODE) return E_INVALIDARG;
    if (added->parent == node_) return S_OK;
    if (added->parent) return E_INVALIDARG;  // it belongs to another element
    xmlAttrPtr old = find_attribute(node_, qualified_name(added));
    if (old) {
      xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(old));
      tree_->adopt(reinterpret_cast<xmlNodePtr>(old));
    }
    link_attribute(node_, reinterpret_cast<xmlAttrPtr>(added));
    if (old && replaced) {
      return wrap_node(tree_, reinterpret_cast<xmlNodePtr>(old), IID_IXMLDOMAttribute,
                       reinterpret_cast<void**>(replaced));
    }
    return S_OK;
  }

 private:
  std::shared_ptr<XmlTree> tree_;
  xmlNodePtr node_;
};

// A list of nodes fixed when it was made.
class XmlNodeList final : public com_internal::DispatchObject<IXMLDOMNodeList> {
 public:
  XmlNodeList(std::shared_ptr<XmlTree> tree, std::vector<xmlNodePtr> nodes)
      : tree_(std::move(tree)), nodes_(std::move(nodes)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IXMLDOMNodeList) {
      return give(static_cast<IXMLDOMNodeList*>(this), object);
    }
    return E_NOINTERFACE;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= nodes_.size()) return S_FALSE;
    return wrap_node(tree_, nodes_[static_cast<size_t>(index)], IID_IXMLDOMNode, reinterpret_cast<void**>(node));
  }
  HRESULT get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(nodes_.size());
    return S_OK;
  }

 private:
  std::shared_ptr<XmlTree> tree_;
  std::vector<xmlNodePtr> nodes_;
};

// The attributes of an element as they are at each call.
class XmlAttributeMap final : public com_internal::DispatchObject<IXMLDOMNamedNodeMap> {
 public:
  XmlAttributeMap(std::shared_ptr<XmlTree> tree, xmlNodePtr element) : tree_(std::move(tree)), element_(element) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IXMLDOMNamedNodeMap) {
      return give(static_cast<IXMLDOMNamedNodeMap*>(this), object);
    }
    return E_NOINTERFACE;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    xmlAttrPtr a = element_->properties;
    for (LONG i = 0; a && i < index; ++i) a = a->next;
    if (index < 0 || !a) return S_FALSE;
    return wrap_node(tree_, reinterpret_cast<xmlNodePtr>(a), IID_IXMLDOMNode, reinterpret_cast<void**>(node));
  }
  HRESULT get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = 0;
    for (xmlAttrPtr a = element_->properties; a; a = a->next) ++*length;
    return S_OK;
  }

 private:
  std::shared_ptr<XmlTree> tree_;
  xmlNodePtr element_;
};

void ignore_xpath_error(void*, xmlErrorPtr) {}

}  // namespace

BSTR bstr_from_utf8(const char* utf8) {
  std::u16string text = to_u16(utf8);
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

xmlNodePtr node_of(IXMLDOMNode* iface, const XmlTree& tree) {
  auto* access = dynamic_cast<XmlNodeAccess*>(iface);
  if (!access || access->xml_tree().get() != &tree) return nullptr;
  return access->xml_node();
}

HRESULT wrap_node(const std::shared_ptr<XmlTree>& tree, xmlNodePtr node, REFIID iid, void** object) {
  return com_internal::create_object<XmlNodeObject>(iid, object, tree, node);
}

HRESULT wrap_list(const std::shared_ptr<XmlTree>& tree, std::vector<xmlNodePtr> nodes, IXMLDOMNodeList** list) {
  *list = new XmlNodeList(tree, std::move(nodes));
  return S_OK;
}

HRESULT node_name(xmlNodePtr node, BSTR* name) {
  if (!name) return E_POINTER;
  const char* fixed = nullptr;
  switch (node->type) {
    case XML_TEXT_NODE: fixed = "#text"; break;
    case XML_CDATA_SECTION_NODE: fixed = "#cdata-section"; break;
    case XML_COMMENT_NODE: fixed = "#comment"; break;
    case XML_DOCUMENT_NODE: fixed = "#document"; break;
    default: break;
  }
  *name = bstr_from_utf8(fixed ? fixed : qualified_name(node).c_str());
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT node_type(xmlNodePtr node, DOMNodeType* type) {
  if (!type) return E_POINTER;
  // libxml2 numbers the kinds the DOM numbers 1 to 12 the same way.
  if (node->type >= XML_ELEMENT_NODE && node->type <= XML_NOTATION_NODE) {
    *type = static_cast<DOMNodeType>(node->type);
  } else {
    *type = node->type == XML_DTD_NODE ? NODE_DOCUMENT_TYPE : NODE_INVALID;
  }
  return S_OK;
}

HRESULT node_children(const std::shared_ptr<XmlTree>& tree, xmlNodePtr node, IXMLDOMNodeList** list) {
  if (!list) return E_POINTER;
  std::vector<xmlNodePtr> children;
  // An entity reference's children are the entity's own nodes: not offered.
  if (node->type != XML_ENTITY_REF_NODE) {
    for (xmlNodePtr c = node->children; c; c = c->next) children.push_back(c);
  }
  return wrap_list(tree, std::move(children), list);
}

HRESULT node_attributes(const std::shared_ptr<XmlTree>& tree, xmlNodePtr node, IXMLDOMNamedNodeMap** map) {
  if (!map) return E_POINTER;
  *map = nullptr;
  if (!is_element(node)) return S_FALSE;
  *map = new XmlAttributeMap(tree, node);
  return S_OK;
}

HRESULT node_append(XmlTree& tree, xmlNodePtr parent, IXMLDOMNode* child, IXMLDOMNode** result) {
  if (result) *result = nullptr;
  xmlNodePtr node = node_of(child, tree);
  if (!node || !may_append(parent, node)) return E_INVALIDARG;
  if (node->parent) xmlUnlinkNode(node);
  link_child(parent, node);
  if (result) {
    child->AddRef();
    *result = child;
  }
  return S_OK;
}

HRESULT node_get_text(const XmlTree& tree, xmlNodePtr node, BSTR* text) {
  if (!text) return E_POINTER;
  std::string content = content_of(node);
  if ((node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE) && !tree.preserve_white_space) {
    content = trimmed(content);
  }
  *text = bstr_from_utf8(content.c_str());
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT node_put_text(XmlTree& tree, xmlNodePtr node, BSTR text) {
  std::optional<std::string> utf8 = xml_text(bstr_text(text));
  if (!utf8 || !fits_node(node, *utf8)) return E_INVALIDARG;
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      set_children_text(tree, node, *utf8);
      return S_OK;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      xmlNodeSetContent(node, BAD_CAST utf8->c_str());
      return S_OK;
    default:
      return E_FAIL;
  }
}

HRESULT node_select(const std::shared_ptr<XmlTree>& tree, xmlNodePtr node, BSTR xpath,
                    std::vector<xmlNodePtr>& selected) {
  std::optional<std::string> expression = u16_to_utf8(bstr_text(xpath), OnInvalid::fail);
  if (!expression || expression->empty()) return E_INVALIDARG;
  xmlXPathContextPtr context = xmlXPathNewContext(tree->doc());
  if (!context) return E_OUTOFMEMORY;
  context->node = node;
  context->error = ignore_xpath_error;
  xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression->c_str(), context);
  HRESULT hr = E_FAIL;
  if (result && result->type == XPATH_NODESET) {
    hr = S_OK;
    if (xmlNodeSetPtr set = result->nodesetval) {
      for (int i = 0; i < set->nodeNr; ++i) {
        // Namespace nodes are copies the result owns; the DOM has no object for them.
        if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) selected.push_back(set->nodeTab[i]);
      }
    }
  }
  xmlXPathFreeObject(result);
  xmlXPathFreeContext(context);
  return hr;
}

}  // namespace vexo::xml
