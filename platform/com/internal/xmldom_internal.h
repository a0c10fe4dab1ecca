// The COM objects of the XML DOM (internal to libvexoplatform): the node operations every node
// object shares, and the way from an interface pointer back to its libxml2 node.
//
// A node object holds the tree (shared ownership) and one node of it. The document object is a
// node object whose node is the xmlDoc itself; it replaces its tree when it loads a file, so
// node objects made before keep the old tree alive and never see the new one.
#pragma once

#include <memory>
#include <string>

#include "platform/com/internal/com_object.h"
#include "platform/com/internal/xml_tree.h"
#include "platform/com/xmldom.h"

namespace vexo::xml {

// The text of a BSTR (a null BSTR is the empty text).
inline std::u16string bstr_text(BSTR text) { return std::u16string(text ? text : u"", SysStringLen(text)); }

// Implemented by every node object of this layer; found with dynamic_cast from any of its
// interfaces, so a node of another implementation is never taken for one of ours.
class XmlNodeAccess {
 public:
  virtual const std::shared_ptr<XmlTree>& xml_tree() const = 0;
  virtual xmlNodePtr xml_node() const = 0;

 protected:
  ~XmlNodeAccess() = default;
};

// The node behind an interface when it belongs to `tree`; nullptr otherwise.
xmlNodePtr node_of(IXMLDOMNode* iface, const XmlTree& tree);

// A new node object for `node` of `tree`, asked for `iid` (E_NOINTERFACE when the node's kind
// has no such interface).
HRESULT wrap_node(const std::shared_ptr<XmlTree>& tree, xmlNodePtr node, REFIID iid, void** object);
// A new list object over `nodes` of `tree`, as IXMLDOMNodeList.
HRESULT wrap_list(const std::shared_ptr<XmlTree>& tree, std::vector<xmlNodePtr> nodes,
                  IXMLDOMNodeList** list);

// The IXMLDOMNode members, over a node of a tree.
HRESULT node_name(xmlNodePtr node, BSTR* name);
HRESULT node_type(xmlNodePtr node, DOMNodeType* type);
HRESULT node_children(const std::shared_ptr<XmlTree>& tree, xmlNodePtr node, IXMLDOMNodeList** list);
HRESULT node_attributes(const std::shared_ptr<XmlTree>& tree, xmlNodePtr node, IXMLDOMNamedNodeMap** map);
HRESULT node_append(XmlTree& tree, xmlNodePtr parent, IXMLDOMNode* child, IXMLDOMNode** result);
HRESULT node_get_text(const XmlTree& tree, xmlNodePtr node, BSTR* text);
HRESULT node_put_text(XmlTree& tree, xmlNodePtr node, BSTR text);
HRESULT node_select(const std::shared_ptr<XmlTree>& tree, xmlNodePtr node, BSTR xpath,
                    std::vector<xmlNodePtr>& selected);

// A new BSTR of UTF-8 text; nullptr when memory runs out.
BSTR bstr_from_utf8(const char* utf8);

// Gives the IXMLDOMNode members to an object whose subclass names its tree and node.
template <class... Interfaces>
class NodeObject : public com_internal::DispatchObject<Interfaces...>, public XmlNodeAccess {
 public:
  HRESULT get_nodeName(BSTR* name) override { return node_name(xml_node(), name); }
  HRESULT get_nodeType(DOMNodeType* type) override { return node_type(xml_node(), type); }
  HRESULT get_childNodes(IXMLDOMNodeList** list) override { return node_children(xml_tree(), xml_node(), list); }
  HRESULT get_attributes(IXMLDOMNamedNodeMap** map) override {
    return node_attributes(xml_tree(), xml_node(), map);
  }
  HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** result) override {
    return node_append(*xml_tree(), xml_node(), child, result);
  }
  HRESULT get_text(BSTR* text) override { return node_get_text(*xml_tree(), xml_node(), text); }
  HRESULT put_text(BSTR text) override { return node_put_text(*xml_tree(), xml_node(), text); }
  HRESULT selectNodes(BSTR xpath, IXMLDOMNodeList** list) override {
    if (!list) return E_POINTER;
    *list = nullptr;
    std::vector<xmlNodePtr> selected;
    HRESULT hr = node_select(xml_tree(), xml_node(), xpath, selected);
    return FAILED(hr) ? hr : wrap_list(xml_tree(), std::move(selected), list);
  }
  HRESULT selectSingleNode(BSTR xpath, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    std::vector<xmlNodePtr> selected;
    HRESULT hr = node_select(xml_tree(), xml_node(), xpath, selected);
    if (FAILED(hr)) return hr;
    if (selected.empty()) return S_FALSE;
    return wrap_node(xml_tree(), selected.front(), IID_IXMLDOMNode, reinterpret_cast<void**>(node));
  }
};

}  // namespace vexo::xml
