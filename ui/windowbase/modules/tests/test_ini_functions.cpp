// The configuration (ini) functions, with Python's configparser as the independent reader and
// writer of the files.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "ui/windowbase/modules/ini_functions.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace {

using vexo::testing::read_file;
using vexo::testing::write_file;
using wb_test::u16;

// What configparser (no interpolation, names as written) reads: "section|key=value" lines in
// file order.
std::string parsed(const std::string& path, const std::string& encoding) {
  return wb_test::python(R"(
import configparser, sys
cp = configparser.ConfigParser(interpolation=None)
cp.optionxform = str
cp.read(sys.argv[1], encoding=sys.argv[2])
for s in cp.sections():
    for k, v in cp.items(s):
        sys.stdout.buffer.write(('%s|%s=%s\n' % (s, k, v)).encode('utf-8'))
)",
                         {path, encoding});
}

class IniFunctions : public ::testing::Test {
 protected:
  std::u16string file(const std::string& name) { return u16(dir_.file(name)); }
  vexo::testing::TempDir dir_;
};

TEST_F(IniFunctions, ReadersFallBackAndCheckTheirRanges) {
  const std::string path = dir_.file("values.ini");
  write_file(path,
             "[range]\r\nhigh=101\r\nlow=-1\r\nedge=100\r\n[big]\r\nlarge=9000000000\r\nhuge=99999999999999999999999\r\n"
             "tiny=-99999999999999999999999\r\nlead=  42abc\r\nword=abc\r\nempty=\r\n[colour]\r\npair=FF0000|00FF00\r\n"
             "odd=0x12|zz|FFFFFFFFF\r\n[rect]\r\nr=10|-20|30\r\n");
  const std::u16string f = u16(path);
  struct IntCase {
    const char16_t* key;
    int32_t want;
  };
  for (const IntCase& c : {IntCase{u"high", 7}, IntCase{u"low", 7}, IntCase{u"edge", 100}, IntCase{u"missing", 7}}) {
    EXPECT_EQ(vexoReadInt(u"range", c.key, 7, 0, 100, f.c_str()), c.want) << wb_test::utf8(c.key);
  }
  EXPECT_EQ(vexoReadInt(u"range", u"low", 7, f.c_str()), -1);
  EXPECT_EQ(vexoReadInt(u"range", u"missing", 7, f.c_str()), 7);
  struct BigCase {
    const char16_t* key;
    int64_t want;
  };
  for (const BigCase& c : {BigCase{u"large", 9000000000LL}, BigCase{u"huge", std::numeric_limits<int64_t>::max()},
                           BigCase{u"tiny", std::numeric_limits<int64_t>::min()}, BigCase{u"lead", 42},
                           BigCase{u"word", 0}, BigCase{u"empty", -5}, BigCase{u"missing", -5}}) {
    EXPECT_EQ(vexoReadBigInt(u"big", c.key, -5, f.c_str()), c.want) << wb_test::utf8(c.key);
  }
  WCHAR buffer[200];
  COLORREF a = 1, b = 1, c = 1;
  vexoLoadColor(u"colour", u"pair", buffer, f.c_str(), 2, &a, &b);
  EXPECT_EQ(a, 0x0000FFu);
  EXPECT_EQ(b, 0x00FF00u);
  vexoLoadColor(u"colour", u"pair", buffer, f.c_str(), 3, &a, &b, &c);
  EXPECT_EQ(c, 0u);
  vexoLoadColor(u"colour", u"odd", buffer, f.c_str(), 3, &a, &b, &c);
  EXPECT_EQ(a, 0x120000u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(c, 0xFFFFFFu);
  RECT r{9, 9, 9, 9};
  vexoLoadRect(u"rect", u"r", buffer, f.c_str(), &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, -20, 30, 0}));
  WCHAR small[4];
  EXPECT_EQ(vexoReadString(u"colour", u"pair", u"", small, 4, f.c_str()), 3u);
  EXPECT_EQ(std::u16string(small), u"FF0");
}

TEST_F(IniFunctions, ApartWalksTheParts) {
  WCHAR text[] = u"a|bb||c";
  int position = 0;
  std::vector<std::u16string> parts;
  for (int i = 0; i < 6; ++i) parts.emplace_back(vexoGetApart(text, position, u'|'));
  EXPECT_EQ(parts, (std::vector<std::u16string>{u"a", u"bb", u"", u"c", u"", u""}));
}

TEST_F(IniFunctions, NullFileMeansTheSystemConfiguration) {
  const std::u16string conf = file("vexotrader.conf");
  lstrcpynW(__iniSysConfig__, conf.c_str(), MAX_PATH);
  EXPECT_TRUE(vexoWriteInt(u"remote", u"showtype", 3));
  WCHAR buffer[16];
  vexoReadString(u"remote", u"showtype", u"", buffer, 16);
  EXPECT_EQ(std::u16string(buffer), u"3");
  EXPECT_EQ(vexoReadInt(u"REMOTE", u"ShowType", 0), 3);
  EXPECT_EQ(vexoDeleteKeyNode(u"remote", u"showtype"), 1);
  EXPECT_EQ(vexoReadInt(u"remote", u"showtype", -1), -1);
  __iniSysConfig__[0] = 0;
}

TEST_F(IniFunctions, ConfigparserReadsWhatWeWriteAndWeReadWhatItWrites) {
  const std::string ours = dir_.file("ours.ini");
  const std::u16string f = u16(ours);
  ASSERT_TRUE(vexoWriteString(u"setting", u"名称", u"沪深 300", f.c_str()));
  ASSERT_TRUE(vexoWriteInt(u"setting", u"count", -12, f.c_str()));
  ASSERT_TRUE(vexoWriteBigInt(u"setting", u"volume", -9000000000LL, f.c_str()));
  ASSERT_TRUE(vexoWriteString(u"setting", u"Empty", u"", f.c_str()));
  WCHAR buffer[200];
  RECT r{1, -2, 300, 400};
  vexoSaveRect(u"window", u"rect", buffer, f.c_str(), &r);
  EXPECT_EQ(std::u16string(buffer), u"1|-2|300|400");
  EXPECT_EQ(parsed(ours, "gbk"),
            "setting|名称=沪深 300\nsetting|count=-12\nsetting|volume=-9000000000\nsetting|Empty=\nwindow|rect=1|-2|300|400\n");

  const std::string theirs = dir_.file("theirs.ini");
  wb_test::python(R"(
import configparser, sys
cp = configparser.ConfigParser(interpolation=None)
cp.optionxform = str
cp['proxy'] = {'Host': '代理.example', 'Port': '1080', 'Big': '123456789012'}
cp['paint'] = {'penColor': 'FF8000|0080FF', 'rect': '5|6|7|8'}
with open(sys.argv[1], 'w', encoding='gbk') as f:
    cp.write(f)
)",
                  {theirs});
  const std::u16string t = u16(theirs);
  vexoReadString(u"proxy", u"host", u"", buffer, 200, t.c_str());
  EXPECT_EQ(std::u16string(buffer), u"代理.example");
  EXPECT_EQ(vexoReadInt(u"proxy", u"Port", 0, 1, 65535, t.c_str()), 1080);
  EXPECT_EQ(vexoReadBigInt(u"proxy", u"Big", 0, t.c_str()), 123456789012LL);
  COLORREF pen = 0, brush = 0;
  vexoLoadColor(u"paint", u"penColor", buffer, t.c_str(), 2, &pen, &brush);
  EXPECT_EQ(pen, 0x0080FFu);
  EXPECT_EQ(brush, 0xFF8000u);
  RECT got{};
  vexoLoadRect(u"paint", u"rect", buffer, t.c_str(), &got);
  EXPECT_EQ((std::vector<LONG>{got.left, got.top, got.right, got.bottom}), (std::vector<LONG>{5, 6, 7, 8}));
}

// A drawing-tool file: the key of a section, keys that hold it as a prefix or in a value, and the
// same key in later sections.
const char kTools[] =
    "[tool1]\r\npenColor=FF0000\r\npenColorEx=00FF00\r\ndwType=3\r\nnote=penColor\r\n"
    "[tool2]\r\ntitle=penColor\r\ndwType=4\r\n"
    "[tool3]\r\npenColor=0000FF\r\ntext=第三\r\n";

TEST_F(IniFunctions, DeleteKeyNodeRemovesOnlyThatKeyOfThatSection) {
  struct Case {
    const char* name;
    const char16_t* section;
    const char16_t* key;
    int result;
    std::string left;  // configparser's view afterwards
  };
  const std::string all =
      "tool1|penColor=FF0000\ntool1|penColorEx=00FF00\ntool1|dwType=3\ntool1|note=penColor\ntool2|title=penColor\n"
      "tool2|dwType=4\n"
      "tool3|penColor=0000FF\ntool3|text=第三\n";
  auto without = [&](const std::string& line) {
    std::string s = all;
    s.erase(s.find(line), line.size());
    return s;
  };
  const Case cases[] = {
      {"first line of its section", u"tool1", u"penColor", 1, without("tool1|penColor=FF0000\n")},
      {"case of the names", u"TOOL1", u"PENCOLOREX", 1, without("tool1|penColorEx=00FF00\n")},
      {"key in a value and a later section", u"tool2", u"penColor", 0, all},
      {"key of an earlier section", u"tool2", u"note", 0, all},
      {"prefix of a key", u"tool1", u"pen", 0, all},
      {"last section", u"tool3", u"text", 1, without("tool3|text=第三\n")},
      {"missing section", u"tool9", u"dwType", 0, all},
  };
  // The first case byte for byte: the line goes with its line end, the next stays whole.
  const std::string first = dir_.file("first.ini");
  wb_test::python("import sys\nopen(sys.argv[1], 'w', encoding='gbk', newline='').write(sys.argv[2])", {first, kTools});
  std::string expected = read_file(first);
  ASSERT_EQ(vexoDeleteKeyNode(u"tool1", u"penColor", u16(first).c_str()), 1);
  expected.erase(expected.find("penColor=FF0000\r\n"), 17);
  EXPECT_EQ(read_file(first), expected);

  for (const char* encoding : {"gbk", "utf-16"}) {
    for (const Case& c : cases) {
      const std::string path = dir_.file(std::string("tools_") + encoding + ".ini");
      wb_test::python("import sys\nopen(sys.argv[1], 'w', encoding=sys.argv[2], newline='').write(sys.argv[3])",
                      {path, encoding, kTools});
      const std::string before = read_file(path);
      ASSERT_EQ(parsed(path, encoding), all);
      EXPECT_EQ(vexoDeleteKeyNode(c.section, c.key, u16(path).c_str()), c.result) << c.name << " " << encoding;
      EXPECT_EQ(parsed(path, encoding), c.left) << c.name << " " << encoding;
      if (c.result == 0) {
        EXPECT_EQ(read_file(path), before) << c.name << " " << encoding;
      }
      // The encoding stays: a UTF-16 file keeps its byte-order mark.
      EXPECT_EQ(read_file(path).substr(0, 2) == "\xFF\xFE", std::string(encoding) == "utf-16") << c.name;
    }
  }
  // A missing file stays missing.
  const std::string missing = dir_.file("missing.ini");
  EXPECT_EQ(vexoDeleteKeyNode(u"tool1", u"penColor", u16(missing).c_str()), 0);
  EXPECT_EQ(read_file(missing), "");
}

}  // namespace
