// The XML document functions.
#include "ui/windowbase/modules/xml_operator.h"

#include <algorithm>
#include <optional>

#include "platform/text/text.h"

namespace vexoXmlOperator {
namespace {

// A BSTR owned for the scope.
class Bstr {
 public:
  explicit Bstr(const char16_t* text) : b_(SysAllocString(text ? text : u"")) {}
  explicit Bstr(const std::u16string& text) : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  Bstr() = default;
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR get() const { return b_; }
  BSTR* out() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  std::u16string text() const { return b_ ? std::u16string(b_, SysStringLen(b_)) : std::u16string(); }

 private:
  BSTR b_ = nullptr;
};

// A narrow (GBK) argument as a BSTR; nullopt for a null or undecodable text.
std::optional<std::u16string> wide_of(LPCSTR text) {
  if (!text) return std::nullopt;
  return vexo::gbk_to_u16(text);
}

// Copies `text` into `buffer` of `size` characters, cut and terminated.
void copy_out(const std::u16string& text, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
}

// COM initialised for the calling thread during the scope.
class ComScope {
 public:
  ComScope() { CoInitialize(nullptr); }
  ~ComScope() { CoUninitialize(); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
};

IXMLDOMDocument2Ptr new_document() {
  IXMLDOMDocument2Ptr document;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, document.out_void()))) {
    document.reset();
  }
  return document;
}

template <class T>
bool append(IXMLDOMNode* parent, T* child) {
  return child && SUCCEEDED(parent->appendChild(child, nullptr));
}

bool write_new_file(LPCWSTR file, LPCWSTR rootName) {
  IXMLDOMDocument2Ptr document = new_document();
  if (!document) return false;
  document->put_preserveWhiteSpace(VARIANT_TRUE);
  ComPtr<IXMLDOMProcessingInstruction> declaration;
  ComPtr<IXMLDOMComment> comment;
  IXMLDOMElementPtr root;
  Bstr target(u"xml"), data(u"version=\"1.0\" encoding=\"utf-8\"");
  Bstr remark(u"XML file created using XML DOM object By pelmarq."), name(rootName), id(u"ID"), one(u"1");
  if (FAILED(document->createProcessingInstruction(target.get(), data.get(), declaration.out())) ||
      !append(document.get(), declaration.get()) ||
      FAILED(document->createComment(remark.get(), comment.out())) || !append(document.get(), comment.get()) ||
      FAILED(document->createElement(name.get(), root.out())) || !root) {
    return false;
  }
  VARIANT value;
  value.vt = VT_BSTR;
  value.bstrVal = one.get();
  if (FAILED(root->setAttribute(id.get(), value)) || !append(document.get(), root.get())) return false;
  VARIANT path;
  Bstr file_name(file);
  path.vt = VT_BSTR;
  path.bstrVal = file_name.get();
  return SUCCEEDED(document->save(path));
}

}  // namespace

void vexoCreateXmlFile(LPCWSTR file, LPCWSTR rootName) {
  if (!file || !rootName) return;
  ComScope com;
  write_new_file(file, rootName);
}

void vexoReadXmlFile(LPCWSTR file, LPCWSTR, IXMLDOMDocument2Ptr& document, IXMLDOMElementPtr& root) {
  document.reset();
  root.reset();
  if (!file) return;
  ComScope com;
  IXMLDOMDocument2Ptr loaded = new_document();
  if (!loaded) return;
  loaded->put_async(VARIANT_FALSE);
  Bstr name(file);
  VARIANT path;
  path.vt = VT_BSTR;
  path.bstrVal = name.get();
  VARIANT_BOOL ok = VARIANT_FALSE;
  if (loaded->load(path, &ok) != S_OK || ok != VARIANT_TRUE) return;
  if (loaded->get_documentElement(root.out()) != S_OK) {
    root.reset();
    return;
  }
  document = loaded;
}

void vexoGetChildByName(const IXMLDOMDocument2Ptr& document, IXMLDOMElementPtr& element, LPCSTR xpath) {
  element.reset();
  std::optional<std::u16string> expression = wide_of(xpath);
  if (!document || !expression) return;
  Bstr query(*expression);
  IXMLDOMNodePtr node;
  if (document->selectSingleNode(query.get(), node.out()) != S_OK || !node) return;
  if (FAILED(node->QueryInterface(IID_IXMLDOMElement, element.out_void()))) element.reset();
}

void vexoGetElementsByTagName(const IXMLDOMDocument2Ptr& document, IXMLDOMNodeListPtr& list, LPCSTR tag) {
  list.reset();
  std::optional<std::u16string> name = wide_of(tag);
  if (!document || !name) return;
  Bstr query(*name);
  if (FAILED(document->getElementsByTagName(query.get(), list.out()))) list.reset();
}

void vexoGetChildNodes(const IXMLDOMElementPtr& element, IXMLDOMNodeListPtr& list, LONG& count) {
  if (!element) return;
  IXMLDOMNodeListPtr children;
  LONG n = 0;
  if (FAILED(element->get_childNodes(children.out())) || !children || FAILED(children->get_length(&n))) {
    list.reset();
    count = 0;
    return;
  }
  list = children;
  count = n;
}

void vexoGetChildNodeByIndex(const IXMLDOMNodeListPtr& list, IXMLDOMNodePtr& node, LONG index) {
  node.reset();
  if (!list || list->get_item(index, node.out()) != S_OK) node.reset();
}

void vexoGetNodeByName(const IXMLDOMNodePtr& node, IXMLDOMNodePtr& found, LPCWSTR name) {
  found.reset();
  if (!node || !name) return;
  IXMLDOMNodeListPtr children;
  LONG n = 0;
  if (FAILED(node->get_childNodes(children.out())) || !children || FAILED(children->get_length(&n))) return;
  const std::u16string_view wanted(name);
  for (LONG i = 0; i < n; ++i) {
    IXMLDOMNodePtr child;
    DOMNodeType type = NODE_INVALID;
    Bstr child_name;
    if (children->get_item(i, child.out()) != S_OK || !child || FAILED(child->get_nodeType(&type)) ||
        type == NODE_COMMENT || FAILED(child->get_nodeName(child_name.out()))) {
      continue;
    }
    if (child_name.text() == wanted) {
      found = child;
      return;
    }
  }
}

void vexoGetNodeName(const IXMLDOMNodePtr& node, std::string& name) {
  name.clear();
  Bstr text;
  if (!node || FAILED(node->get_nodeName(text.out()))) return;
  name = vexo::u16_to_gbk(text.text(), vexo::OnInvalid::replace).value_or(std::string());
}

void vexoGetNodeText(const IXMLDOMNodePtr& node, LPWSTR buffer, int size) {
  copy_out(u"", buffer, size);
  Bstr text;
  if (!node || FAILED(node->get_text(text.out()))) return;
  copy_out(text.text(), buffer, size);
}

void vexoAppendNode(const IXMLDOMDocument2Ptr& document, const IXMLDOMElementPtr& parent, IXMLDOMElementPtr& created,
                    LPCSTR name) {
  created.reset();
  std::optional<std::u16string> tag = wide_of(name);
  if (!document || !parent || !tag) return;
  Bstr element_name(*tag);
  IXMLDOMElementPtr element;
  if (FAILED(document->createElement(element_name.get(), element.out())) || !element ||
      !append(parent.get(), element.get())) {
    return;
  }
  created = element;
}

void vexoAppendAttrNode(const IXMLDOMDocument2Ptr& document, const IXMLDOMElementPtr& element, LPCSTR name, LPCSTR value) {
  std::optional<std::u16string> attribute_name = wide_of(name), text = wide_of(value);
  if (!document || !element || !attribute_name || !text) return;
  Bstr bstr_name(*attribute_name), bstr_text(*text);
  IXMLDOMAttributePtr attribute;
  if (FAILED(document->createAttribute(bstr_name.get(), attribute.out())) || !attribute ||
      FAILED(attribute->put_text(bstr_text.get()))) {
    return;
  }
  IXMLDOMAttributePtr replaced;
  element->setAttributeNode(attribute.get(), replaced.out());
}

void vexoSetAttribute(const IXMLDOMElementPtr& element, LPCWSTR name, LPCWSTR value) {
  if (!element || !name || !value) return;
  Bstr bstr_name(name), bstr_value(value);
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = bstr_value.get();
  element->setAttribute(bstr_name.get(), v);
}

void vexoGetAttribute(const IXMLDOMElementPtr& element, LPCWSTR name, LPWSTR buffer, int size) {
  copy_out(u"", buffer, size);
  if (!element || !name) return;
  Bstr bstr_name(name);
  VARIANT value;
  VariantInit(&value);
  if (element->getAttribute(bstr_name.get(), &value) == S_OK && value.vt == VT_BSTR && value.bstrVal) {
    copy_out(std::u16string(value.bstrVal, SysStringLen(value.bstrVal)), buffer, size);
  }
  VariantClear(&value);
}

void vexoGetAttrNode(const IXMLDOMElementPtr& element, IXMLDOMNodePtr& found, LPCWSTR text, LPCWSTR) {
  found.reset();
  if (!element || !text) return;
  IXMLDOMNamedNodeMapPtr attributes;
  LONG n = 0;
  if (element->get_attributes(attributes.out()) != S_OK || !attributes || FAILED(attributes->get_length(&n))) return;
  const std::u16string_view wanted(text);
  for (LONG i = 0; i < n; ++i) {
    IXMLDOMNodePtr attribute;
    Bstr value;
    if (attributes->get_item(i, attribute.out()) != S_OK || !attribute || FAILED(attribute->get_text(value.out()))) {
      continue;
    }
    if (value.text() == wanted) {
      found = attribute;
      return;
    }
  }
}

}  // namespace vexoXmlOperator
