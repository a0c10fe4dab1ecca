// The XML DOM document class: files Python reads back node for node, loading with and without
// blanks, XPath selection, attribute nodes, refused misuse and node lifetimes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/tests/com_test_util.h"
#include "platform/com/xmldom.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using com_test::Bstr;
using com_test::ComInit;
using com_test::ComPtr;
using vexo::testing::read_file;
using vexo::testing::run_python;
using vexo::testing::TempDir;
using vexo::testing::write_file;

// A VT_BSTR argument that frees itself.
class TextArg {
 public:
  explicit TextArg(const std::string& utf8) {
    VariantInit(&v_);
    v_.vt = VT_BSTR;
    v_.bstrVal = SysAllocString(vexo::utf8_to_u16(utf8).value().c_str());
  }
  ~TextArg() { VariantClear(&v_); }
  TextArg(const TextArg&) = delete;
  TextArg& operator=(const TextArg&) = delete;
  const VARIANT& get() const { return v_; }

 private:
  VARIANT v_;
};

std::u16string name_of(IXMLDOMNode* node) {
  Bstr name;
  EXPECT_EQ(node->get_nodeName(name.out()), S_OK);
  return name.text();
}

std::u16string node_text(IXMLDOMNode* node) {
  Bstr text;
  EXPECT_EQ(node->get_text(text.out()), S_OK);
  return text.text();
}

DOMNodeType type_of(IXMLDOMNode* node) {
  DOMNodeType type = NODE_INVALID;
  EXPECT_EQ(node->get_nodeType(&type), S_OK);
  return type;
}

LONG length_of(IXMLDOMNodeList* list) {
  LONG length = -1;
  EXPECT_EQ(list->get_length(&length), S_OK);
  return length;
}

class XmlDom : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_SERVER, IID_IXMLDOMDocument2, doc_.out_void()), S_OK);
  }

  ComPtr<IXMLDOMElement> element(const char16_t* name) {
    ComPtr<IXMLDOMElement> e;
    Bstr b(name);
    EXPECT_EQ(doc_->createElement(b.get(), e.out()), S_OK);
    return e;
  }
  // Appends a new element (with a text when given) to `parent` and returns it.
  ComPtr<IXMLDOMElement> add(IXMLDOMNode* parent, const char16_t* name, const char16_t* text = nullptr) {
    ComPtr<IXMLDOMElement> e = element(name);
    if (text) {
      Bstr t(text);
      EXPECT_EQ(e->put_text(t.get()), S_OK);
    }
    EXPECT_EQ(parent->appendChild(e.get(), nullptr), S_OK);
    return e;
  }
  void set_attribute(IXMLDOMElement* e, const char16_t* name, const char16_t* value) {
    Bstr n(name);
    TextArg v(vexo::u16_to_utf8(value).value());
    EXPECT_EQ(e->setAttribute(n.get(), v.get()), S_OK);
  }
  bool load(const std::string& path) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc_->load(TextArg(path).get(), &ok);
    return ok == VARIANT_TRUE;
  }
  ComPtr<IXMLDOMElement> root() {
    ComPtr<IXMLDOMElement> r;
    doc_->get_documentElement(r.out());
    return r;
  }

  ComInit com_;
  TempDir dir_;
  ComPtr<IXMLDOMDocument2> doc_;
};

// What Python's xml.etree sees in a file, one line per comment, element start and element end.
constexpr const char* kEtreeDump = R"(
import sys, xml.etree.ElementTree as ET
sys.stdout.reconfigure(encoding="utf-8")
for event, node in ET.iterparse(sys.argv[1], events=("start", "end", "comment")):
    if event == "comment":
        print("comment", repr(node.text))
    elif event == "start":
        print("start", node.tag, sorted(node.attrib.items()))
    else:
        print("end", node.tag, repr(node.text), repr(node.tail))
)";

TEST_F(XmlDom, WritesAFilePythonReadsBackNodeForNode) {
  doc_->put_preserveWhiteSpace(VARIANT_TRUE);
  ComPtr<IXMLDOMProcessingInstruction> declaration;
  Bstr target(u"xml"), data(u"version=\"1.0\" encoding=\"utf-8\"");
  ASSERT_EQ(doc_->createProcessingInstruction(target.get(), data.get(), declaration.out()), S_OK);
  ASSERT_EQ(doc_->appendChild(declaration.get(), nullptr), S_OK);
  ComPtr<IXMLDOMComment> comment;
  Bstr note(u"XML file created using XML DOM object By pelmarq.");
  ASSERT_EQ(doc_->createComment(note.get(), comment.out()), S_OK);
  ASSERT_EQ(doc_->appendChild(comment.get(), nullptr), S_OK);
  ComPtr<IXMLDOMElement> config = element(u"Config");
  set_attribute(config.get(), u"ID", u"1");
  ASSERT_EQ(doc_->putref_documentElement(config.get()), S_OK);
  ComPtr<IXMLDOMElement> server = add(config.get(), u"server", u"10.0.0.1:8000");
  set_attribute(server.get(), u"name", u"上海 & <主> \"站\"");
  add(config.get(), u"note", u"a 'q' > b\tc");
  ComPtr<IXMLDOMElement> list = add(config.get(), u"list");
  set_attribute(add(list.get(), u"item", u"甲").get(), u"n", u"1");
  set_attribute(add(list.get(), u"item", u"乙").get(), u"n", u"2");
  ComPtr<IXMLDOMComment> inner;
  Bstr inner_text(u"inner");
  doc_->createComment(inner_text.get(), inner.out());
  config->appendChild(inner.get(), nullptr);
  const std::string file = dir_.file("config.xml");
  ASSERT_EQ(doc_->save(TextArg(file).get()), S_OK);

  std::string bytes = read_file(file);
  EXPECT_EQ(bytes.substr(0, bytes.find('\n')), "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  vexo::testing::RunResult dump = run_python(kEtreeDump, {file});
  ASSERT_EQ(dump.exit_code, 0);
  EXPECT_EQ(dump.out,
            "comment 'XML file created using XML DOM object By pelmarq.'\n"
            "start Config [('ID', '1')]\n"
            "start server [('name', '上海 & <主> \"站\"')]\n"
            "end server '10.0.0.1:8000' None\n"
            "start note []\n"
            "end note \"a 'q' > b\\tc\" None\n"
            "start list []\n"
            "start item [('n', '1')]\n"
            "end item '甲' None\n"
            "start item [('n', '2')]\n"
            "end item '乙' None\n"
            "end list None None\n"
            "comment 'inner'\n"
            "end Config None None\n");

  // Read back: the declaration, the comment and the element, in that order.
  ComPtr<IXMLDOMDocument2> again;
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, again.out_void()), S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(again->load(TextArg(file).get(), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ComPtr<IXMLDOMNodeList> top;
  ASSERT_EQ(again->get_childNodes(top.out()), S_OK);
  ASSERT_EQ(length_of(top.get()), 3);
  std::vector<std::pair<DOMNodeType, std::u16string>> seen;
  for (LONG i = 0; i < 3; ++i) {
    ComPtr<IXMLDOMNode> node;
    ASSERT_EQ(top->get_item(i, node.out()), S_OK);
    seen.emplace_back(type_of(node.get()), name_of(node.get()));
  }
  EXPECT_EQ(seen, (std::vector<std::pair<DOMNodeType, std::u16string>>{
                      {NODE_PROCESSING_INSTRUCTION, u"xml"}, {NODE_COMMENT, u"#comment"}, {NODE_ELEMENT, u"Config"}}));
  ComPtr<IXMLDOMElement> read_root;
  ASSERT_EQ(again->get_documentElement(read_root.out()), S_OK);
  VARIANT id;
  Bstr id_name(u"ID");
  ASSERT_EQ(read_root->getAttribute(id_name.get(), &id), S_OK);
  EXPECT_EQ(std::u16string(id.bstrVal), u"1");
  VariantClear(&id);

  // Saving what was loaded writes the same document again.
  const std::string copy = dir_.file("copy.xml");
  ASSERT_EQ(again->save(TextArg(copy).get()), S_OK);
  EXPECT_EQ(run_python(kEtreeDump, {copy}).out, dump.out);
}

TEST_F(XmlDom, LoadDropsBlankTextUnlessWhiteSpaceIsPreserved) {
  const std::string file = dir_.file("indented.xml");
  write_file(file, "<servers>\n  <server>  上海一  </server>\n  <server>\n    北京\n  </server>\n</servers>\n");
  struct Case {
    VARIANT_BOOL preserve;
    LONG children;
    std::u16string first_text;
  };
  for (const Case& c : {Case{VARIANT_FALSE, 2, u"上海一"}, Case{VARIANT_TRUE, 5, u"  上海一  "}}) {
    doc_->put_preserveWhiteSpace(c.preserve);
    ASSERT_TRUE(load(file));
    ComPtr<IXMLDOMNodeList> children;
    ASSERT_EQ(root()->get_childNodes(children.out()), S_OK);
    EXPECT_EQ(length_of(children.get()), c.children) << c.preserve;
    ComPtr<IXMLDOMNode> first;
    Bstr xpath(u"server");
    ASSERT_EQ(root()->selectSingleNode(xpath.get(), first.out()), S_OK);
    EXPECT_EQ(node_text(first.get()), c.first_text) << c.preserve;
  }
}

TEST_F(XmlDom, MissingBrokenAndHostileFilesLoadNothingFromOutside) {
  const std::string secret = dir_.file("secret.txt");
  write_file(secret, "SECRET");
  write_file(dir_.file("broken.xml"), "<a><b></a>");
  write_file(dir_.file("empty.xml"), "");
  // A document type declaration is refused before its DTD is read: no external entity is
  // fetched and no entity is expanded, however many times it doubles.
  write_file(dir_.file("entity.xml"),
             "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>[&x;]</r>");
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxx\">";
  for (int i = 1; i <= 30; ++i) bomb += "<!ENTITY a" + std::to_string(i) + " \"&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";\">";
  write_file(dir_.file("bomb.xml"), bomb + "]><r>&a30;</r>");
  write_file(dir_.file("external_dtd.xml"), "<!DOCTYPE r SYSTEM \"file://" + secret + "\"><r/>");
  for (const char* name : {"missing.xml", "broken.xml", "empty.xml", "entity.xml", "bomb.xml", "external_dtd.xml"}) {
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(doc_->load(TextArg(dir_.file(name)).get(), &ok), S_FALSE) << name;
    EXPECT_EQ(ok, VARIANT_FALSE) << name;
    ComPtr<IXMLDOMElement> none;
    EXPECT_EQ(doc_->get_documentElement(none.out()), S_FALSE) << name;
    EXPECT_FALSE(none) << name;
  }
}

TEST_F(XmlDom, SelectSingleNodeAnswersXPath) {
  const std::string file = dir_.file("select.xml");
  write_file(file, "<root ver=\"2\"><a id=\"1\">one</a><a id=\"2\">two<b>deep</b></a><c/><!--note--></root>");
  ASSERT_TRUE(load(file));
  struct Case {
    const char16_t* xpath;
    bool from_root;  // relative to the document element, else to the document
    HRESULT result;
    DOMNodeType type;
    std::u16string name;
    std::u16string text;
  };
  const Case cases[] = {
      {u"/root/a", false, S_OK, NODE_ELEMENT, u"a", u"one"},
      {u"//a[@id='2']", false, S_OK, NODE_ELEMENT, u"a", u"twodeep"},
      {u"//b", false, S_OK, NODE_ELEMENT, u"b", u"deep"},
      {u"/root/@ver", false, S_OK, NODE_ATTRIBUTE, u"ver", u"2"},
      {u"//comment()", false, S_OK, NODE_COMMENT, u"#comment", u"note"},
      {u"//a[2]/text()", false, S_OK, NODE_TEXT, u"#text", u"two"},
      {u"a[2]/b", true, S_OK, NODE_ELEMENT, u"b", u"deep"},
      {u"c", true, S_OK, NODE_ELEMENT, u"c", u""},
      {u"/", true, S_OK, NODE_DOCUMENT, u"#document", u"onetwodeep"},
      {u"/root/missing", false, S_FALSE, NODE_INVALID, u"", u""},
      {u"b", true, S_FALSE, NODE_INVALID, u"", u""},  // not a child of root
      {u"count(//a)", false, E_FAIL, NODE_INVALID, u"", u""},
      {u"//[", false, E_FAIL, NODE_INVALID, u"", u""},
  };
  ComPtr<IXMLDOMElement> document_element = root();
  for (const Case& c : cases) {
    IXMLDOMNode* from = c.from_root ? static_cast<IXMLDOMNode*>(document_element.get()) : doc_.get();
    ComPtr<IXMLDOMNode> found;
    Bstr xpath(c.xpath);
    ASSERT_EQ(from->selectSingleNode(xpath.get(), found.out()), c.result) << vexo::u16_to_utf8(c.xpath).value();
    if (c.result != S_OK) {
      EXPECT_FALSE(found);
      continue;
    }
    EXPECT_EQ(type_of(found.get()), c.type) << vexo::u16_to_utf8(c.xpath).value();
    EXPECT_EQ(name_of(found.get()), c.name) << vexo::u16_to_utf8(c.xpath).value();
    EXPECT_EQ(node_text(found.get()), c.text) << vexo::u16_to_utf8(c.xpath).value();
  }

  ComPtr<IXMLDOMNodeList> list;
  Bstr all_a(u"//a"), star(u"*"), tag_a(u"a");
  ASSERT_EQ(doc_->selectNodes(all_a.get(), list.out()), S_OK);
  EXPECT_EQ(length_of(list.get()), 2);
  ASSERT_EQ(doc_->getElementsByTagName(tag_a.get(), list.out()), S_OK);
  EXPECT_EQ(length_of(list.get()), 2);
  ASSERT_EQ(doc_->getElementsByTagName(star.get(), list.out()), S_OK);
  EXPECT_EQ(length_of(list.get()), 5);
  ComPtr<IXMLDOMNode> beyond;
  EXPECT_EQ(list->get_item(5, beyond.out()), S_FALSE);
  EXPECT_FALSE(beyond);
}

TEST_F(XmlDom, AttributeNodeReplacesTheOneOfItsName) {
  ComPtr<IXMLDOMElement> e = add(doc_.get(), u"e");
  auto attribute = [&](const char16_t* text) {
    ComPtr<IXMLDOMAttribute> a;
    Bstr name(u"k"), value(text);
    EXPECT_EQ(doc_->createAttribute(name.get(), a.out()), S_OK);
    EXPECT_EQ(a->put_text(value.get()), S_OK);
    return a;
  };
  ComPtr<IXMLDOMAttribute> first = attribute(u"first");
  ComPtr<IXMLDOMAttribute> replaced;
  ASSERT_EQ(e->setAttributeNode(first.get(), replaced.out()), S_OK);
  EXPECT_FALSE(replaced);
  ComPtr<IXMLDOMAttribute> second = attribute(u"second & more");
  ASSERT_EQ(e->setAttributeNode(second.get(), replaced.out()), S_OK);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(node_text(replaced.get()), u"first");

  ComPtr<IXMLDOMNamedNodeMap> attributes;
  ASSERT_EQ(e->get_attributes(attributes.out()), S_OK);
  LONG count = 0;
  attributes->get_length(&count);
  EXPECT_EQ(count, 1);
  ComPtr<IXMLDOMNode> only;
  ASSERT_EQ(attributes->get_item(0, only.out()), S_OK);
  EXPECT_EQ(name_of(only.get()), u"k");
  EXPECT_EQ(node_text(only.get()), u"second & more");

  // An attribute that sits on one element does not move to another; a replaced one is free.
  ComPtr<IXMLDOMElement> other = add(e.get(), u"other");
  EXPECT_EQ(other->setAttributeNode(second.get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(other->setAttributeNode(replaced.get(), nullptr), S_OK);
  VARIANT value;
  Bstr k(u"k"), missing(u"missing");
  ASSERT_EQ(other->getAttribute(k.get(), &value), S_OK);
  EXPECT_EQ(std::u16string(value.bstrVal), u"first");
  VariantClear(&value);
  EXPECT_EQ(other->getAttribute(missing.get(), &value), S_FALSE);
  EXPECT_EQ(value.vt, VT_NULL);
}

TEST_F(XmlDom, RefusesWhatCannotBeWrittenAsXml) {
  ComPtr<IXMLDOMElement> r = add(doc_.get(), u"r");
  ComPtr<IXMLDOMElement> child = add(r.get(), u"child");
  ComPtr<IXMLDOMDocument2> other_doc;
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, other_doc.out_void()), S_OK);
  ComPtr<IXMLDOMElement> foreign;
  Bstr foreign_name(u"foreign");
  other_doc->createElement(foreign_name.get(), foreign.out());
  ComPtr<IXMLDOMElement> scratch;
  ComPtr<IXMLDOMComment> comment;
  ComPtr<IXMLDOMProcessingInstruction> instruction;
  ComPtr<IXMLDOMAttribute> attribute;
  Bstr control(u"a\x01b"), dashes(u"a--b"), trailing(u"a-"), bad_name(u"1abc"), blank_name(u"a b"), empty(u""),
      pi_end(u"x?>y"), reserved(u"XmL"), ok(u"ok");
  struct Case {
    const char* what;
    HRESULT result;
    HRESULT expected;
  };
  const Case cases[] = {
      {"element name starting with a digit", doc_->createElement(bad_name.get(), scratch.out()), E_INVALIDARG},
      {"element name with a blank", doc_->createElement(blank_name.get(), scratch.out()), E_INVALIDARG},
      {"empty attribute name", doc_->createAttribute(empty.get(), attribute.out()), E_INVALIDARG},
      {"comment with --", doc_->createComment(dashes.get(), comment.out()), E_INVALIDARG},
      {"comment ending in -", doc_->createComment(trailing.get(), comment.out()), E_INVALIDARG},
      {"instruction data with ?>", doc_->createProcessingInstruction(ok.get(), pi_end.get(), instruction.out()),
       E_INVALIDARG},
      {"reserved instruction target", doc_->createProcessingInstruction(reserved.get(), ok.get(), instruction.out()),
       E_INVALIDARG},
      {"control character in a text", child->put_text(control.get()), E_INVALIDARG},
      {"second document element", doc_->appendChild(element(u"second").get(), nullptr), E_INVALIDARG},
      {"element into itself", child->appendChild(child.get(), nullptr), E_INVALIDARG},
      {"ancestor into descendant", child->appendChild(r.get(), nullptr), E_INVALIDARG},
      {"node of another document", r->appendChild(foreign.get(), nullptr), E_INVALIDARG},
      {"declaration after the element", doc_->appendChild(
           [&] {
             Bstr xml(u"xml"), data(u"version=\"1.0\"");
             doc_->createProcessingInstruction(xml.get(), data.get(), instruction.out());
             return instruction.get();
           }(),
           nullptr),
       E_INVALIDARG},
      {"null out pointer", doc_->createElement(ok.get(), nullptr), E_POINTER},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(node_text(child.get()), u"");  // the refused text left it as it was
}

TEST_F(XmlDom, NodesOutliveTheirDocumentAndItsReload) {
  const std::string first = dir_.file("first.xml"), second = dir_.file("second.xml");
  write_file(first, "<first><kept>x</kept></first>");
  write_file(second, "<second/>");
  ASSERT_TRUE(load(first));
  ComPtr<IXMLDOMElement> old_root = root();
  ComPtr<IXMLDOMNode> kept;
  Bstr kept_path(u"kept");
  ASSERT_EQ(old_root->selectSingleNode(kept_path.get(), kept.out()), S_OK);
  ComPtr<IXMLDOMElement> never_appended = element(u"loose");

  ASSERT_TRUE(load(second));
  EXPECT_EQ(name_of(root().get()), u"second");
  EXPECT_EQ(name_of(old_root.get()), u"first");  // the old tree lives on with its nodes

  Bstr replaced_text(u"new text");
  ASSERT_EQ(old_root->put_text(replaced_text.get()), S_OK);
  EXPECT_EQ(name_of(kept.get()), u"kept");  // taken out of the tree, still valid
  EXPECT_EQ(node_text(kept.get()), u"x");
  EXPECT_EQ(node_text(old_root.get()), u"new text");

  doc_.reset();  // the document goes first; its nodes stay usable
  EXPECT_EQ(name_of(never_appended.get()), u"loose");
  EXPECT_EQ(node_text(old_root.get()), u"new text");
}

TEST_F(XmlDom, SavesInTheEncodingItsDeclarationNames) {
  ComPtr<IXMLDOMProcessingInstruction> declaration;
  Bstr target(u"xml"), data(u"version=\"1.0\" encoding=\"gb2312\"");
  ASSERT_EQ(doc_->createProcessingInstruction(target.get(), data.get(), declaration.out()), S_OK);
  ASSERT_EQ(doc_->appendChild(declaration.get(), nullptr), S_OK);
  add(doc_.get(), u"行情", u"上证指数");
  const std::string file = dir_.file("gbk.xml");
  ASSERT_EQ(doc_->save(TextArg(file).get()), S_OK);
  vexo::testing::RunResult decoded = run_python(
      "import sys; sys.stdout.reconfigure(encoding='utf-8'); print(open(sys.argv[1], 'rb').read().decode('gbk'), end='')",
      {file});
  EXPECT_EQ(decoded.out, "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<行情>上证指数</行情>\n");
  ASSERT_TRUE(load(file));
  EXPECT_EQ(name_of(root().get()), u"行情");
  EXPECT_EQ(node_text(root().get()), u"上证指数");

  EXPECT_EQ(doc_->save(TextArg(dir_.file("no-such-folder/x.xml")).get()), E_FAIL);

  // A name the code page cannot write is not saved as a broken file.
  add(root().get(), u"가");
  EXPECT_EQ(doc_->save(TextArg(file).get()), E_FAIL);
  ASSERT_TRUE(load(file));  // the earlier file is still there, whole
  EXPECT_EQ(node_text(root().get()), u"上证指数");
}

}  // namespace
