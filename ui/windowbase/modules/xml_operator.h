// The window library's XML document functions over the platform's XML DOM document class
// (platform/com/xmldom.h, libxml2 with XPath): create a file with a fixed prologue, open one, and
// find, create and read elements, attributes and texts.
//
// Loading goes through the DOM class's limits: files above 64 MiB, documents with a DTD (so no
// entity of theirs is ever expanded or fetched) and anything not well-formed load as nothing, and
// nothing is read over the network.
//
// Failures never throw: a call whose DOM operation fails, or that is given an empty pointer,
// leaves its outputs empty (a null pointer, an empty text, a count of 0). Narrow texts are in the
// ANSI code page (GBK). Every output buffer comes with its size in characters; texts are cut to
// size - 1 characters and terminated.
//
// Ownership: the smart pointers count references; a node keeps its document's tree alive. The
// objects of one document are used by one thread at a time.
#pragma once

#include <string>
#include <utility>

#include "platform/com/xmldom.h"
#include "shared/export.h"

namespace vexoXmlOperator {

// A reference-counting pointer to a COM interface: copies add a reference, the destructor
// releases its own.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Empties the pointer and gives its address for an out parameter that sets it.
  T** out() {
    reset();
    return &p_;
  }
  void** out_void() { return reinterpret_cast<void**>(out()); }

 private:
  T* p_ = nullptr;
};

using IXMLDOMDocument2Ptr = ComPtr<IXMLDOMDocument2>;
using IXMLDOMElementPtr = ComPtr<IXMLDOMElement>;
using IXMLDOMNodePtr = ComPtr<IXMLDOMNode>;
using IXMLDOMNodeListPtr = ComPtr<IXMLDOMNodeList>;
using IXMLDOMNamedNodeMapPtr = ComPtr<IXMLDOMNamedNodeMap>;
using IXMLDOMAttributePtr = ComPtr<IXMLDOMAttribute>;

// Writes a new document to `file` (through a temporary file and a rename): the declaration
// version="1.0" encoding="utf-8", the comment "XML file created using XML DOM object By
// pelmarq." and the empty root element `rootName` with the attribute ID="1".
VEXO_EXPORT void vexoCreateXmlFile(LPCWSTR file, LPCWSTR rootName);

// Opens `file`: `document` and its element `root`, or both empty when the file is missing, too
// large, has a DTD or is not well-formed. `unused` is not read.
VEXO_EXPORT void vexoReadXmlFile(LPCWSTR file, LPCWSTR unused, IXMLDOMDocument2Ptr& document,
                                 IXMLDOMElementPtr& root);

// The first element the XPath expression selects in the document; empty when none.
VEXO_EXPORT void vexoGetChildByName(const IXMLDOMDocument2Ptr& document, IXMLDOMElementPtr& element, LPCSTR xpath);

// Every element of the document with that tag name, in document order.
VEXO_EXPORT void vexoGetElementsByTagName(const IXMLDOMDocument2Ptr& document, IXMLDOMNodeListPtr& list, LPCSTR tag);

// The element's child nodes and their number; an empty element pointer leaves both outputs as
// they are.
VEXO_EXPORT void vexoGetChildNodes(const IXMLDOMElementPtr& element, IXMLDOMNodeListPtr& list, LONG& count);

// The list's item at `index`; empty when out of range.
VEXO_EXPORT void vexoGetChildNodeByIndex(const IXMLDOMNodeListPtr& list, IXMLDOMNodePtr& node, LONG index);

// The first child of `node` that is not a comment and whose name equals `name` exactly; empty
// when none.
VEXO_EXPORT void vexoGetNodeByName(const IXMLDOMNodePtr& node, IXMLDOMNodePtr& found, LPCWSTR name);

// The node's name in the ANSI code page (characters it lacks become '?').
VEXO_EXPORT void vexoGetNodeName(const IXMLDOMNodePtr& node, std::string& name);

// The text of the node and everything below it, cut to `size` characters with the terminator.
VEXO_EXPORT void vexoGetNodeText(const IXMLDOMNodePtr& node, LPWSTR buffer, int size);

// Creates the element `name` and appends it as the parent's last child (`created`).
VEXO_EXPORT void vexoAppendNode(const IXMLDOMDocument2Ptr& document, const IXMLDOMElementPtr& parent,
                                IXMLDOMElementPtr& created, LPCSTR name);

// Puts an attribute node `name` with the text `value` on the element, replacing one of that name.
VEXO_EXPORT void vexoAppendAttrNode(const IXMLDOMDocument2Ptr& document, const IXMLDOMElementPtr& element, LPCSTR name,
                                    LPCSTR value);

// Sets (or adds) the attribute `name` to `value`.
VEXO_EXPORT void vexoSetAttribute(const IXMLDOMElementPtr& element, LPCWSTR name, LPCWSTR value);

// The attribute's value, cut to `size` characters with the terminator; empty when the element has
// no such attribute.
VEXO_EXPORT void vexoGetAttribute(const IXMLDOMElementPtr& element, LPCWSTR name, LPWSTR buffer, int size);

// The first attribute node of the element whose text equals `text` exactly; empty when none.
// `unused` is not read.
VEXO_EXPORT void vexoGetAttrNode(const IXMLDOMElementPtr& element, IXMLDOMNodePtr& found, LPCWSTR text,
                                 LPCWSTR unused);

}  // namespace vexoXmlOperator
