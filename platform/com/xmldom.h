// The XML DOM document class of the COM subset: the document {F6D90F11-9C73-11D3-B32E-00C04F990BB4}
// made by CoCreateInstance, its nodes, node lists and attribute maps, over libxml2.
//
// Only the members the system uses exist: load and save a file, the document element, create
// elements, attributes, comments and processing instructions, append children, node names,
// types, texts and attributes, child lists, getElementsByTagName, and XPath 1.0 selection
// (selectSingleNode / selectNodes, relative to the node they are called on).
//
// Results follow the DOM's conventions: S_OK; S_FALSE with a null (or VT_NULL) result when there
// is nothing to give (no such item, attribute, document element or selected node; a file that
// does not load); E_POINTER for a null out pointer; E_INVALIDARG for a name or text that cannot
// be written as XML, a node of another document, or an append that would break the tree; E_FAIL
// for an XPath expression that does not select nodes and for a failed save.
//
// Ownership: every object counts references; nodes keep their document's tree alive. Nodes
// created and never appended, and nodes replaced or removed from the tree, stay valid until the
// last object of that tree is released. A document and its nodes are used by one thread at a time.
//
// Files: load refuses a document that declares a document type: the parser stops at the
// declaration, so no DTD is read and no entity it declares is expanded or fetched; nothing is
// read over the network. Without
// preserveWhiteSpace, text nodes of blanks only are dropped on load and texts are read without
// their surrounding blanks. An XML declaration is the processing instruction "xml", the first
// child of the document; save writes the document in the encoding it names (UTF-8 without one;
// UTF-8, UTF-16, GB2312, GBK and GB18030 only), through a temporary file that replaces the target.
#pragma once

#include "platform/com/com.h"
#include "platform/com/variant.h"

inline constexpr CLSID CLSID_DOMDocument = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
inline constexpr IID IID_IXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMNodeList = {0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMNamedNodeMap = {0x2933BF83, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMAttribute = {0x2933BF85, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMElement = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMComment = {0x2933BF88, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMProcessingInstruction = {0x2933BF89, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument2 = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;

struct IXMLDOMNode : IDispatch {
  // Element and attribute: the qualified name; processing instruction: its target; others
  // "#text", "#comment", "#document", "#cdata-section".
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  // The children, in order, as they are at the time of the call.
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  // The attributes of an element; S_FALSE and null for other nodes.
  virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  // Moves `child` (created by the same document, or a node of its tree) to the end of this
  // node's children; *result (may be null) receives it. A document takes one element, comments
  // and processing instructions (the "xml" instruction only as its first child); an element
  // takes elements, texts, comments and processing instructions.
  virtual HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** result) = 0;
  // The text of the node and of everything below it.
  virtual HRESULT get_text(BSTR* text) = 0;
  // Replaces the node's content (an element's or attribute's children) by the text.
  virtual HRESULT put_text(BSTR text) = 0;
  virtual HRESULT selectNodes(BSTR xpath, IXMLDOMNodeList** nodes) = 0;
  // The first selected node in document order.
  virtual HRESULT selectSingleNode(BSTR xpath, IXMLDOMNode** node) = 0;

 protected:
  ~IXMLDOMNode() = default;
};

struct IXMLDOMNodeList : IDispatch {
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  virtual HRESULT get_length(LONG* length) = 0;

 protected:
  ~IXMLDOMNodeList() = default;
};

// An element's attributes, in document order.
struct IXMLDOMNamedNodeMap : IDispatch {
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  virtual HRESULT get_length(LONG* length) = 0;

 protected:
  ~IXMLDOMNamedNodeMap() = default;
};

struct IXMLDOMAttribute : IXMLDOMNode {
 protected:
  ~IXMLDOMAttribute() = default;
};

struct IXMLDOMComment : IXMLDOMNode {
 protected:
  ~IXMLDOMComment() = default;
};

struct IXMLDOMProcessingInstruction : IXMLDOMNode {
 protected:
  ~IXMLDOMProcessingInstruction() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
  // The attribute's value as a VT_BSTR; S_FALSE and VT_NULL when the element has none.
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
  // Sets (or adds) the attribute to the value's text (VariantChangeType to VT_BSTR).
  virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
  // Puts an attribute made by createAttribute on the element; an attribute of the same name is
  // taken off and handed to *replaced (may be null; null when there was none).
  virtual HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) = 0;

 protected:
  ~IXMLDOMElement() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
  virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
  // Makes the element the document element, in place of the one there was.
  virtual HRESULT putref_documentElement(IXMLDOMElement* element) = 0;
  virtual HRESULT createElement(BSTR name, IXMLDOMElement** element) = 0;
  virtual HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) = 0;
  virtual HRESULT createComment(BSTR text, IXMLDOMComment** comment) = 0;
  virtual HRESULT createProcessingInstruction(BSTR target, BSTR data,
                                              IXMLDOMProcessingInstruction** instruction) = 0;
  // Every element of the document with that qualified name ("*": all), in document order.
  virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** elements) = 0;
  // Accepted and kept; loading is always synchronous.
  virtual HRESULT put_async(VARIANT_BOOL async) = 0;
  virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
  // Replaces the document by the file `source` (a VT_BSTR path). *success VARIANT_TRUE and S_OK,
  // or VARIANT_FALSE and S_FALSE (the document is then empty) when the file is missing, larger
  // than 64 MiB or not well-formed XML.
  virtual HRESULT load(VARIANT source, VARIANT_BOOL* success) = 0;
  // Writes the document to the file `destination` (a VT_BSTR path).
  virtual HRESULT save(VARIANT destination) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

struct IXMLDOMDocument2 : IXMLDOMDocument {
 protected:
  ~IXMLDOMDocument2() = default;
};
