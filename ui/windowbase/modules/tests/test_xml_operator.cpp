// The XML document functions, with Python's xml.etree as the independent reader and writer, and
// the files they must refuse.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "ui/windowbase/modules/tests/windowbase_test_util.h"
#include "ui/windowbase/modules/xml_operator.h"

namespace {

using vexoXmlOperator::IXMLDOMDocument2Ptr;
using vexoXmlOperator::IXMLDOMElementPtr;
using vexoXmlOperator::IXMLDOMNamedNodeMapPtr;
using vexoXmlOperator::IXMLDOMNodeListPtr;
using vexoXmlOperator::IXMLDOMNodePtr;
using vexoXmlOperator::vexoAppendAttrNode;
using vexoXmlOperator::vexoAppendNode;
using vexoXmlOperator::vexoCreateXmlFile;
using vexoXmlOperator::vexoGetAttrNode;
using vexoXmlOperator::vexoGetAttribute;
using vexoXmlOperator::vexoGetChildByName;
using vexoXmlOperator::vexoGetChildNodeByIndex;
using vexoXmlOperator::vexoGetChildNodes;
using vexoXmlOperator::vexoGetElementsByTagName;
using vexoXmlOperator::vexoGetNodeByName;
using vexoXmlOperator::vexoGetNodeName;
using vexoXmlOperator::vexoGetNodeText;
using vexoXmlOperator::vexoReadXmlFile;
using vexoXmlOperator::vexoSetAttribute;
using vexo::testing::read_file;
using vexo::testing::write_file;
using wb_test::u16;

std::u16string node_name(IXMLDOMNodePtr node) {
  std::string name;
  vexoGetNodeName(node, name);
  return *vexo::gbk_to_u16(name);
}

std::u16string node_text(IXMLDOMNodePtr node, int size = 1024) {
  std::vector<WCHAR> buffer(static_cast<size_t>(size) + 1, u'#');
  vexoGetNodeText(node, buffer.data(), size);
  return buffer.data();
}

std::u16string attribute(IXMLDOMElementPtr element, const char16_t* name, int size = 64) {
  std::vector<WCHAR> buffer(static_cast<size_t>(size) + 1, u'#');
  vexoGetAttribute(element, name, buffer.data(), size);
  return buffer.data();
}

IXMLDOMNodePtr as_node(const IXMLDOMElementPtr& element) {
  IXMLDOMNodePtr node;
  if (element) element->QueryInterface(IID_IXMLDOMNode, node.out_void());
  return node;
}

class XmlOperator : public ::testing::Test {
 protected:
  std::string path(const std::string& name) { return dir_.file(name); }
  vexo::testing::TempDir dir_;
};

TEST_F(XmlOperator, CreatedFileHasTheDeclarationCommentAndRoot) {
  const std::string file = path("tools.xml");
  vexoCreateXmlFile(u16(file).c_str(), u"PaintTools");
  const std::string bytes = read_file(file);
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << bytes;
  const std::string seen = wb_test::python(R"(
import sys
import xml.etree.ElementTree as ET
p = ET.XMLPullParser(events=('comment', 'start'))
p.feed(open(sys.argv[1], 'rb').read())
for event, element in p.read_events():
    print(event, element.text if event == 'comment' else element.tag + ' ' + repr(sorted(element.attrib.items())))
)",
                                           {file});
  EXPECT_EQ(seen, "comment XML file created using XML DOM object By pelmarq.\nstart PaintTools [('ID', '1')]\n");

  // Read back: the comment stands before the root, which carries ID="1".
  IXMLDOMDocument2Ptr document;
  IXMLDOMElementPtr root;
  vexoReadXmlFile(u16(file).c_str(), nullptr, document, root);
  ASSERT_TRUE(root);
  EXPECT_EQ(node_name(as_node(root)), u"PaintTools");
  EXPECT_EQ(attribute(root, u"ID"), u"1");
  IXMLDOMNodeListPtr top;
  ASSERT_EQ(document->get_childNodes(top.out()), S_OK);
  LONG n = 0;
  top->get_length(&n);
  std::vector<std::u16string> names;
  for (LONG i = 0; i < n; ++i) {
    IXMLDOMNodePtr child;
    vexoGetChildNodeByIndex(top, child, i);
    names.push_back(node_name(child));
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"xml", u"#comment", u"PaintTools"}));
  // Writing over an existing file replaces it whole.
  vexoCreateXmlFile(u16(file).c_str(), u"Other");
  vexoReadXmlFile(u16(file).c_str(), nullptr, document, root);
  EXPECT_EQ(node_name(as_node(root)), u"Other");
}

TEST_F(XmlOperator, ReadsWhatPythonWrites) {
  const std::string file = path("python.xml");
  wb_test::python(R"(
import sys
import xml.etree.ElementTree as ET
root = ET.Element('config', {'ver': '2'})
root.append(ET.Comment('item'))
for i, name in enumerate(['甲', '乙', '丙']):
    item = ET.SubElement(root, 'item', {'id': str(i + 1), 'name': name, 'color': 'FF%02X00' % i})
    item.text = '第%d项 text' % (i + 1)
ET.SubElement(root, '行情').text = 'quote'
ET.ElementTree(root).write(sys.argv[1], encoding='utf-8', xml_declaration=True)
)",
                  {file});
  IXMLDOMDocument2Ptr document;
  IXMLDOMElementPtr root;
  vexoReadXmlFile(u16(file).c_str(), nullptr, document, root);
  ASSERT_TRUE(root);
  EXPECT_EQ(attribute(root, u"ver"), u"2");

  IXMLDOMElementPtr second;
  vexoGetChildByName(document, second, "//item[@id='2']");
  ASSERT_TRUE(second);
  EXPECT_EQ(attribute(second, u"name"), u"乙");
  EXPECT_EQ(node_text(as_node(second)), u"第2项 text");
  // Cuts to the buffer given.
  EXPECT_EQ(node_text(as_node(second), 3), u"第2");
  EXPECT_EQ(attribute(second, u"color", 4), u"FF0");
  EXPECT_EQ(attribute(second, u"missing"), u"");
  IXMLDOMElementPtr none;
  vexoGetChildByName(document, none, "//item[@id='9']");
  EXPECT_FALSE(none);

  IXMLDOMNodeListPtr items;
  vexoGetElementsByTagName(document, items, "item");
  LONG count = 0;
  ASSERT_TRUE(items);
  items->get_length(&count);
  EXPECT_EQ(count, 3);
  IXMLDOMNodeListPtr children;
  vexoGetChildNodes(root, children, count);
  EXPECT_EQ(count, 5);  // the comment, three items, the quote element
  IXMLDOMNodePtr out_of_range;
  vexoGetChildNodeByIndex(children, out_of_range, 5);
  EXPECT_FALSE(out_of_range);

  // Named children: comments are skipped, the first match wins, names compare exactly.
  struct Case {
    const char16_t* name;
    std::u16string text;
  };
  for (const Case& c : {Case{u"item", u"第1项 text"}, Case{u"#comment", u""}, Case{u"ITEM", u""}, Case{u"行情", u"quote"}}) {
    IXMLDOMNodePtr found;
    vexoGetNodeByName(as_node(root), found, c.name);
    EXPECT_EQ(found ? node_text(found) : u"", c.text) << wb_test::utf8(c.name);
  }
  IXMLDOMNodePtr quote;
  vexoGetNodeByName(as_node(root), quote, u"行情");
  std::string gbk_name;
  vexoGetNodeName(quote, gbk_name);
  EXPECT_EQ(gbk_name, *vexo::u16_to_gbk(u"行情"));

  IXMLDOMNodePtr attribute_node;
  vexoGetAttrNode(second, attribute_node, u"FF0100", nullptr);
  ASSERT_TRUE(attribute_node);
  EXPECT_EQ(node_name(attribute_node), u"color");
  vexoGetAttrNode(second, attribute_node, u"ff0100", nullptr);
  EXPECT_FALSE(attribute_node);
}

TEST_F(XmlOperator, AppendedNodesAndAttributes) {
  const std::string file = path("append.xml");
  vexoCreateXmlFile(u16(file).c_str(), u"Root");
  IXMLDOMDocument2Ptr document;
  IXMLDOMElementPtr root;
  vexoReadXmlFile(u16(file).c_str(), nullptr, document, root);
  ASSERT_TRUE(root);
  IXMLDOMElementPtr child;
  vexoAppendNode(document, root, child, vexo::u16_to_gbk(u"画线").value().c_str());
  ASSERT_TRUE(child);
  vexoAppendAttrNode(document, child, "pen", "1");
  vexoAppendAttrNode(document, child, "pen", vexo::u16_to_gbk(u"红").value().c_str());
  vexoSetAttribute(child, u"period", u"5");
  vexoSetAttribute(child, u"period", u"15");
  IXMLDOMNamedNodeMapPtr attributes;
  ASSERT_EQ(child->get_attributes(attributes.out()), S_OK);
  LONG n = 0;
  attributes->get_length(&n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(attribute(child, u"pen"), u"红");
  EXPECT_EQ(attribute(child, u"period"), u"15");
  IXMLDOMElementPtr found;
  vexoGetChildByName(document, found, vexo::u16_to_gbk(u"/Root/画线[@period='15']").value().c_str());
  EXPECT_TRUE(found);
}

TEST_F(XmlOperator, EmptyPointersGiveEmptyOutputsWithoutThrowing) {
  IXMLDOMDocument2Ptr document;
  IXMLDOMElementPtr element, out;
  IXMLDOMNodePtr node, found;
  IXMLDOMNodeListPtr list;
  LONG count = 7;
  vexoGetChildByName(document, out, "/a");
  vexoGetElementsByTagName(document, list, "a");
  vexoGetChildNodes(element, list, count);
  vexoGetChildNodeByIndex(list, node, 0);
  vexoGetNodeByName(node, found, u"a");
  vexoAppendNode(document, element, out, "a");
  vexoAppendAttrNode(document, element, "a", "b");
  vexoSetAttribute(element, u"a", u"b");
  vexoGetAttrNode(element, found, u"b", nullptr);
  std::string name = "x";
  vexoGetNodeName(node, name);
  EXPECT_FALSE(out);
  EXPECT_FALSE(list);
  EXPECT_FALSE(found);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(name, "");
  EXPECT_EQ(node_text(node), u"");
  EXPECT_EQ(attribute(element, u"a"), u"");
  // A bad XPath expression selects nothing.
  const std::string file = path("x.xml");
  vexoCreateXmlFile(u16(file).c_str(), u"x");
  IXMLDOMElementPtr root;
  vexoReadXmlFile(u16(file).c_str(), nullptr, document, root);
  vexoGetChildByName(document, out, "//[[[");
  EXPECT_FALSE(out);
}

TEST_F(XmlOperator, HostileAndBrokenFilesGiveAnEmptyRoot) {
  // A file that nobody writes: reading it would block the load for good.
  const std::string fifo = path("never_written");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(path("broken.xml"), "<a><b></a>");
  write_file(path("empty.xml"), "");
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a0 \"lol\">";
  for (int i = 1; i <= 40; ++i) {
    bomb += "<!ENTITY a" + std::to_string(i) + " \"&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";\">";
  }
  write_file(path("bomb.xml"), bomb + "]><r>&a40;</r>");
  write_file(path("external.xml"), "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + fifo + "\">]><r>&x;</r>");
  write_file(path("external_dtd.xml"), "<!DOCTYPE r SYSTEM \"file://" + fifo + "\"><r/>");
  write_file(path("network.xml"), "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>");
  {
    std::string big = "<r>";
    big.append((64u << 20) + 16, 'a');
    write_file(path("big.xml"), big + "</r>");
  }
  for (const char* name : {"missing.xml", "broken.xml", "empty.xml", "bomb.xml", "external.xml", "external_dtd.xml",
                           "network.xml", "big.xml"}) {
    IXMLDOMDocument2Ptr document;
    IXMLDOMElementPtr root;
    vexoReadXmlFile(u16(path(name)).c_str(), nullptr, document, root);
    EXPECT_FALSE(root) << name;
    EXPECT_FALSE(document) << name;
  }
  // A well-formed file beside them still loads.
  write_file(path("good.xml"), "<r a=\"1\"/>");
  IXMLDOMDocument2Ptr document;
  IXMLDOMElementPtr root;
  vexoReadXmlFile(u16(path("good.xml")).c_str(), nullptr, document, root);
  EXPECT_TRUE(root);
}

}  // namespace
