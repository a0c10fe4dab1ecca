#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/config/profile.h"
#include "platform/testing/test_text.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::testing::bytes;

using vexo::testing::read_file;
using vexo::testing::run_python;
using vexo::testing::TempDir;
using vexo::testing::write_file;

using vexo::testing::u16;

std::u16string get(const std::u16string& file, const char16_t* section, const char16_t* key,
                   const char16_t* def = u"", DWORD size = 256) {
  std::vector<char16_t> buf(size + 1, u'#');
  DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file.c_str());
  return std::u16string(buf.data(), n);
}

// The double-terminated name list returned when section or key is null.
std::vector<std::u16string> names(const std::u16string& file, const char16_t* section) {
  char16_t buf[512];
  DWORD n = GetPrivateProfileStringW(section, nullptr, u"", buf, 512, file.c_str());
  std::vector<std::u16string> out;
  for (DWORD i = 0; i < n;) {
    std::u16string name(buf + i);
    out.push_back(name);
    i += static_cast<DWORD>(name.size()) + 1;
  }
  return out;
}

TEST(Profile, ReadsValuesWithWindowsRules) {
  TempDir dir;
  std::string path = dir.file("a.ini");
  write_file(path,
             "; comment\r\n[Remote]\r\nurl = 127.0.0.1 \r\nPort=8801\r\nquoted=\"  x  \"\r\n"
             "empty=\r\n\r\n[proxy]\nType=2\nneg=-5\nbad=abc\n");
  std::u16string f = u16(path);
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::u16string want;
  } cases[] = {
      {u"remote", u"URL", u"d", u"127.0.0.1"},  // names ignore case, values are trimmed
      {u"remote", u"quoted", u"d", u"  x  "},   // one pair of quotes is stripped
      {u"remote", u"empty", u"d", u""},         // present but empty: not the default
      {u"remote", u"missing", u"def  ", u"def"},  // default without trailing blanks
      {u"nosection", u"url", u"zz", u"zz"},
      {u"proxy", u"type", nullptr, u"2"},       // bare LF line ends read too
      {u"proxy", u"none", nullptr, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(get(f, c.section, c.key, c.def), c.want) << *vexo::u16_to_utf8(c.key);

  EXPECT_EQ(GetPrivateProfileIntW(u"remote", u"port", 7, f.c_str()), 8801u);
  EXPECT_EQ(GetPrivateProfileIntW(u"remote", u"nope", 7, f.c_str()), 7u);
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"proxy", u"neg", 7, f.c_str())), -5);
  EXPECT_EQ(GetPrivateProfileIntW(u"proxy", u"bad", 7, f.c_str()), 0u);
  EXPECT_EQ(names(f, nullptr), (std::vector<std::u16string>{u"Remote", u"proxy"}));
  EXPECT_EQ(names(f, u"REMOTE"), (std::vector<std::u16string>{u"url", u"Port", u"quoted", u"empty"}));
  EXPECT_EQ(get(u16(dir.file("missing.ini")), u"a", u"b", u"dflt"), u"dflt");
}

TEST(Profile, CutsToTheCallersBuffer) {
  TempDir dir;
  std::u16string f = u16(dir.file("b.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"abcdef", f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"t", u"k", u"1", f.c_str()));
  EXPECT_EQ(get(f, u"s", u"k", u"", 4), u"abc");
  char16_t buf[6];
  // "s\0t\0\0" needs 5 units; with 4 the list is cut and doubly terminated.
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 4, f.c_str()), 2u);
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[3], 0);
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 0, f.c_str()), 0u);
}

TEST(Profile, WritesKeepEncodingAndOtherSections) {
  TempDir dir;
  std::u16string gbk = u16(dir.file("gbk.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"remote", u"caption", u"系统提示", gbk.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"remote", u"port", u"8801", gbk.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"proxy", u"type", u"1", gbk.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"remote", u"PORT", u"9", gbk.c_str()));  // replaces
  std::string written = read_file(vexo::u16_to_utf8(gbk).value());
  EXPECT_EQ(written, "[remote]\r\ncaption=\xcf\xb5\xcd\xb3\xcc\xe1\xca\xbe\r\nport=9\r\n[proxy]\r\ntype=1\r\n");

  ASSERT_TRUE(WritePrivateProfileStringW(u"remote", u"caption", nullptr, gbk.c_str()));  // key gone
  EXPECT_EQ(get(gbk, u"remote", u"caption", u"-"), u"-");
  EXPECT_EQ(get(gbk, u"remote", u"port"), u"9");
  ASSERT_TRUE(WritePrivateProfileStringW(u"remote", nullptr, nullptr, gbk.c_str()));  // section gone
  EXPECT_EQ(get(gbk, u"remote", u"port", u"-"), u"-");
  EXPECT_EQ(get(gbk, u"proxy", u"type"), u"1");

  // A file that starts with FF FE stays UTF-16 and can hold text GBK cannot.
  std::string utf16_path = dir.file("wide.ini");
  write_file(utf16_path, bytes("\xFF\xFE[\0a\0]\0\r\0\n\0"));
  std::u16string wide = u16(utf16_path);
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"k", u"€ 😀", wide.c_str()));
  EXPECT_EQ(get(wide, u"a", u"k"), u"€ 😀");
  EXPECT_EQ(read_file(utf16_path).substr(0, 2), "\xFF\xFE");
  // ... while a GBK file refuses it and keeps its content.
  EXPECT_FALSE(WritePrivateProfileStringW(u"proxy", u"k", u"😀", gbk.c_str()));
  EXPECT_EQ(get(gbk, u"proxy", u"type"), u"1");
}

TEST(Profile, RefusesLineBreaksInValuesAndNames) {
  TempDir dir;
  std::u16string f = u16(dir.file("c.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", f.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v\r\n[evil]\r\nx=1", f.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k\n", u"v", f.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringW(u"s]\n[t", u"k", u"v", f.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"a=b", u"v", f.c_str()));
  EXPECT_EQ(names(f, nullptr), std::vector<std::u16string>{u"s"});
  EXPECT_EQ(get(f, u"s", u"k"), u"v");
}

TEST(Profile, GarbledFilesReadAsWhatTheyHold) {
  TempDir dir;
  std::string path = dir.file("g.ini");
  write_file(path, bytes("[s]\r\nk=\x81\r\nok=1\r\n[t"));  // bad GBK byte, cut header
  std::u16string f = u16(path);
  EXPECT_EQ(get(f, u"s", u"ok"), u"1");
  EXPECT_EQ(get(f, u"s", u"k"), u"\uFFFD");
  EXPECT_EQ(names(f, nullptr), (std::vector<std::u16string>{u"s", u"t"}));
  write_file(path, bytes("\xFF\xFE[\0s\0]\0\n\0k\0=\0") + "x");  // odd length UTF-16
  EXPECT_EQ(get(f, u"s", u"k", u"d"), u"");
}

TEST(Profile, PythonConfigparserReadsOursAndWeReadItsFiles) {
  TempDir dir;
  std::u16string gbk = u16(dir.file("ours_gbk.ini"));
  std::u16string wide = u16(dir.file("ours_wide.ini"));
  write_file(dir.file("ours_wide.ini"), "\xFF\xFE");
  for (const auto& f : {gbk, wide}) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"remote", u"url", u"普通测试账号", f.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"setting", u"showtype", u"2", f.c_str()));
  }
  auto r = run_python(
      "import configparser,sys\n"
      "for path,enc in ((sys.argv[1],'gbk'),(sys.argv[2],'utf-16')):\n"
      "  c=configparser.ConfigParser(); c.read(path,encoding=enc)\n"
      "  print(c['remote']['url']==u'普通测试账号', c['setting']['showtype'])\n"
      "w=configparser.ConfigParser(); w.optionxform=str\n"
      "w['Remote']={'Url':'行情服务器','Port':'8801'}; w['proxy']={'type':'4'}\n"
      "with open(sys.argv[3],'w',encoding='gbk') as fh: w.write(fh)\n"
      "with open(sys.argv[4],'w',encoding='utf-16') as fh: w.write(fh)\n",
      {dir.file("ours_gbk.ini"), dir.file("ours_wide.ini"), dir.file("py_gbk.ini"),
       dir.file("py_wide.ini")});
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "True 2\nTrue 2\n");
  for (const char* name : {"py_gbk.ini", "py_wide.ini"}) {
    std::u16string f = u16(dir.file(name));
    EXPECT_EQ(get(f, u"remote", u"url"), u"行情服务器") << name;
    EXPECT_EQ(GetPrivateProfileIntW(u"REMOTE", u"port", 0, f.c_str()), 8801u) << name;
    EXPECT_EQ(get(f, u"proxy", u"type"), u"4") << name;
  }
}

}  // namespace
