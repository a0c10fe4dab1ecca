// The DOM document object and its registration as {F6D90F11-9C73-11D3-B32E-00C04F990BB4}.
#include <string>
#include <vector>

#include "platform/com/internal/file_bytes.h"
#include "platform/com/internal/xmldom_internal.h"
#include "platform/text/text.h"

namespace vexo::xml {

namespace {

using com_internal::give;

constexpr size_t kMaxFileBytes = 64u << 20;

// A file name from a VARIANT: a VT_BSTR (or a reference to one), not empty.
std::optional<std::u16string> file_name(const VARIANT& v) {
  BSTR name = nullptr;
  if (v.vt == VT_BSTR) name = v.bstrVal;
  if (v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal) name = *v.pbstrVal;
  if (SysStringLen(name) == 0) return std::nullopt;
  return bstr_text(name);
}

void collect_elements(xmlNodePtr parent, const std::string& name, std::vector<xmlNodePtr>& found) {
  for (xmlNodePtr c = parent->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (name == "*" || qualified_name(c) == name) found.push_back(c);
    collect_elements(c, name, found);
  }
}

class XmlDocumentObject final : public NodeObject<IXMLDOMDocument2> {
 public:
  XmlDocumentObject() : tree_(std::make_shared<XmlTree>(nullptr)) {}

  const std::shared_ptr<XmlTree>& xml_tree() const override { return tree_; }
  xmlNodePtr xml_node() const override { return tree_->doc_node(); }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IXMLDOMNode ||
        iid == IID_IXMLDOMDocument || iid == IID_IXMLDOMDocument2) {
      return give(static_cast<IXMLDOMDocument2*>(this), object);
    }
    return E_NOINTERFACE;
  }

  HRESULT get_documentElement(IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    xmlNodePtr root = xmlDocGetRootElement(tree_->doc());
    if (!root) return S_FALSE;
    return wrap_node(tree_, root, IID_IXMLDOMElement, reinterpret_cast<void**>(element));
  }

  HRESULT putref_documentElement(IXMLDOMElement* element) override {
    xmlNodePtr node = node_of(element, *tree_);
    if (!node || node->type != XML_ELEMENT_NODE) return E_INVALIDARG;
    xmlNodePtr old = xmlDocGetRootElement(tree_->doc());
    if (node == old) return S_OK;
    if (node->parent) xmlUnlinkNode(node);
    if (old) {
      xmlReplaceNode(old, node);
      tree_->adopt(old);
    } else {
      link_child(tree_->doc_node(), node);
    }
    return S_OK;
  }

  HRESULT createElement(BSTR name, IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    std::optional<std::string> utf8 = xml_name(bstr_text(name));
    if (!utf8) return E_INVALIDARG;
    return created(xmlNewDocNode(tree_->doc(), nullptr, BAD_CAST utf8->c_str(), nullptr), IID_IXMLDOMElement,
                   reinterpret_cast<void**>(element));
  }

  HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) override {
    if (!attribute) return E_POINTER;
    *attribute = nullptr;
    std::optional<std::string> utf8 = xml_name(bstr_text(name));
    if (!utf8) return E_INVALIDARG;
    xmlAttrPtr made = xmlNewDocProp(tree_->doc(), BAD_CAST utf8->c_str(), nullptr);
    return created(reinterpret_cast<xmlNodePtr>(made), IID_IXMLDOMAttribute, reinterpret_cast<void**>(attribute));
  }

  HRESULT createComment(BSTR text, IXMLDOMComment** comment) override {
    if (!comment) return E_POINTER;
    *comment = nullptr;
    std::optional<std::string> utf8 = xml_text(bstr_text(text));
    if (!utf8 || utf8->find("--") != std::string::npos || (!utf8->empty() && utf8->back() == '-')) {
      return E_INVALIDARG;
    }
    return created(xmlNewDocComment(tree_->doc(), BAD_CAST utf8->c_str()), IID_IXMLDOMComment,
                   reinterpret_cast<void**>(comment));
  }

  HRESULT createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** instruction) override {
    if (!instruction) return E_POINTER;
    *instruction = nullptr;
    std::optional<std::string> name = xml_name(bstr_text(target));
    std::optional<std::string> content = xml_text(bstr_text(data));
    // "xml" in other letter cases is reserved; "xml" itself is the declaration.
    if (!name || !content || name->find(':') != std::string::npos || content->find("?>") != std::string::npos ||
        (name->size() == 3 && *name != "xml" && _wcsnicmp(bstr_text(target).c_str(), u"xml", 3) == 0)) {
      return E_INVALIDARG;
    }
    return created(xmlNewDocPI(tree_->doc(), BAD_CAST name->c_str(), BAD_CAST content->c_str()),
                   IID_IXMLDOMProcessingInstruction, reinterpret_cast<void**>(instruction));
  }

  HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) override {
    if (!list) return E_POINTER;
    *list = nullptr;
    std::optional<std::string> utf8 = u16_to_utf8(bstr_text(name), OnInvalid::fail);
    if (!utf8) return E_INVALIDARG;
    std::vector<xmlNodePtr> found;
    collect_elements(tree_->doc_node(), *utf8, found);
    return wrap_list(tree_, std::move(found), list);
  }

  HRESULT put_async(VARIANT_BOOL) override { return S_OK; }

  HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) override {
    tree_->preserve_white_space = preserve != VARIANT_FALSE;
    return S_OK;
  }

  HRESULT load(VARIANT source, VARIANT_BOOL* success) override {
    if (success) *success = VARIANT_FALSE;
    std::optional<std::u16string> name = file_name(source);
    if (!name) return E_INVALIDARG;
    bool preserve = tree_->preserve_white_space;
    std::optional<std::string> bytes = com_internal::read_whole_file(*name, kMaxFileBytes);
    xmlDocPtr doc = bytes ? xml_parse(*bytes, preserve) : nullptr;
    tree_ = std::make_shared<XmlTree>(doc);
    tree_->preserve_white_space = preserve;
    if (!doc) return S_FALSE;
    if (success) *success = VARIANT_TRUE;
    return S_OK;
  }

  HRESULT save(VARIANT destination) override {
    std::optional<std::u16string> name = file_name(destination);
    if (!name) return E_INVALIDARG;
    std::optional<std::string> bytes = xml_serialize(tree_->doc());
    if (!bytes || !com_internal::replace_file(*name, *bytes, false)) return E_FAIL;
    return S_OK;
  }

 private:
  // Adopts a node just made (freed with the tree unless it is appended) and hands it out.
  HRESULT created(xmlNodePtr node, REFIID iid, void** object) {
    if (!node) return E_OUTOFMEMORY;
    tree_->adopt(node);
    return wrap_node(tree_, node, iid, object);
  }

  std::shared_ptr<XmlTree> tree_;
};

[[maybe_unused]] const bool registered = register_com_class(CLSID_DOMDocument, nullptr, [](REFIID iid, void** object) {
  return com_internal::create_object<XmlDocumentObject>(iid, object);
});

}  // namespace

}  // namespace vexo::xml
