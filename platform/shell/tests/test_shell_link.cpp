// Shortcuts as desktop entries: desktop-file-validate accepts them, an independent reading of
// Exec gives back the original arguments, and the ".lnk" name finds them for deleting.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/com/tests/com_test_util.h"
#include "platform/files/files.h"
#include "platform/shell/shell_link.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using com_test::ComInit;
using com_test::ComPtr;
using vexo::testing::run;
using vexo::testing::run_python;
using vexo::testing::TempDir;

// Reads a desktop entry by the format's rules (string escapes first, then the Exec quoting,
// then "%%"), printing Name, Comment, Path and each Exec argument on its own line.
constexpr const char* kReadEntry = R"(
import sys
sys.stdout.reconfigure(encoding="utf-8")
def unescape(value):
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            i += 1
            out.append({"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(value[i], "\\" + value[i]))
        else:
            out.append(c)
        i += 1
    return "".join(out)
def split_exec(value):
    args, cur, quoted, have, i = [], [], False, False, 0
    while i < len(value):
        c = value[i]
        if quoted:
            if c == "\\" and i + 1 < len(value) and value[i + 1] in "\"`$\\":
                cur.append(value[i + 1]); i += 1
            elif c == "\"":
                quoted = False
            else:
                cur.append(c)
        elif c == "\"":
            quoted, have = True, True
        elif c == " ":
            if have or cur: args.append("".join(cur))
            cur, have = [], False
        else:
            cur.append(c); have = True
        i += 1
    if quoted: raise SystemExit("unterminated quote")
    if have or cur: args.append("".join(cur))
    return [a.replace("%%", "%") for a in args]
entry = {}
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
assert lines[0] == "[Desktop Entry]"
for line in lines[1:]:
    if "=" in line:
        key, value = line.split("=", 1)
        entry[key] = value
print("Name:" + unescape(entry["Name"]))
print("Comment:" + unescape(entry.get("Comment", "")))
print("Path:" + unescape(entry.get("Path", "")))
for a in split_exec(unescape(entry["Exec"])):
    print("Arg:" + a)
)";

class ShellLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link_.out_void()),
              S_OK);
    ASSERT_EQ(link_->QueryInterface(IID_IPersistFile, file_.out_void()), S_OK);
  }
  std::u16string u16(const std::string& utf8) { return vexo::utf8_to_u16(utf8).value(); }

  ComInit com_;
  TempDir dir_;
  ComPtr<IShellLinkW> link_;
  ComPtr<IPersistFile> file_;
};

TEST_F(ShellLink, ExecGivesBackTheOriginalArgumentsAndValidates) {
  struct Case {
    std::string target;       // under the test folder
    std::u16string arguments;  // one Windows command line
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"Mervane 金融/vexoTrader", u"", {}},
      {"it's \"q\" 100%/uninstall", u"--uninstall", {"--uninstall"}},
      {"a$b`c`/run", u"\"a b\" 50% \\\"q\\\" $HOME `x` c:\\dir\\ \"tail\\\\\"",
       {"a b", "50%", "\"q\"", "$HOME", "`x`", "c:\\dir\\", "tail\\"}},
      {"plain/run", u"a;b c&d e|f <g> ~h #i (j) *k ?l 'm' \"\"", {"a;b", "c&d", "e|f", "<g>", "~h", "#i", "(j)", "*k",
                                                                    "?l", "'m'", ""}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string target = dir_.path() + "/" + c.target;
    const std::string name = "卸载 Mervane " + std::to_string(++n);
    ASSERT_EQ(link_->SetPath(u16(target).c_str()), S_OK);
    ASSERT_EQ(link_->SetArguments(c.arguments.c_str()), S_OK);
    // The installer describes a shortcut by its own name; that is written once, as Name.
    const std::string description = n == 1 ? name : name + " \\ 说明";
    ASSERT_EQ(link_->SetDescription(u16(description).c_str()), S_OK);
    ASSERT_EQ(link_->SetWorkingDirectory(u"c:\\windows"), S_OK);  // not a folder here: left out
    ASSERT_EQ(link_->SetHotkey(0x352), S_OK);
    ASSERT_EQ(file_->Save(u16(dir_.path() + "\\" + name + ".lnk").c_str(), TRUE), S_OK);

    const std::string entry = dir_.file(name + ".desktop");
    struct stat st;
    ASSERT_EQ(stat(entry.c_str(), &st), 0) << entry;
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    vexo::testing::RunResult valid = run({"/usr/bin/desktop-file-validate", entry});
    EXPECT_EQ(valid.exit_code, 0) << valid.out;
    EXPECT_EQ(valid.out, "");  // not even a warning

    std::string expected = "Name:" + name + "\nComment:" + (n == 1 ? "" : description) + "\nPath:\nArg:" + target + "\n";
    for (const std::string& a : c.args) expected += "Arg:" + a + "\n";
    EXPECT_EQ(run_python(kReadEntry, {entry}).out, expected) << c.target;
  }
}

TEST_F(ShellLink, LnkNamesMapToDesktopFilesForWritingAndDeleting) {
  struct Case {
    std::u16string name, file;
  };
  const Case cases[] = {{u"X.lnk", u"X.desktop"},
                        {u"X.LNK", u"X.desktop"},
                        {u"X.desktop", u"X.desktop"},
                        {u"X", u"X.desktop"},
                        {u"dir.lnk\\卸载X.lnk", u"dir.lnk\\卸载X.desktop"}};
  for (const Case& c : cases) EXPECT_EQ(vexo::shell_link_file(c.name), c.file);

  const std::u16string programs = u16(dir_.path()) + u"\\Mervane金融交易终端";
  ASSERT_TRUE(CreateDirectoryW(programs.c_str(), nullptr));
  const std::u16string lnk = programs + u"\\Mervane金融交易终端.lnk";
  ASSERT_EQ(link_->SetPath(u16(dir_.path() + "/vexoTrader").c_str()), S_OK);
  ASSERT_EQ(file_->Save(lnk.c_str(), TRUE), S_OK);
  ASSERT_NE(GetFileAttributesW(vexo::shell_link_file(lnk).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(DeleteFileW(vexo::shell_link_file(lnk).c_str()));
  EXPECT_TRUE(RemoveDirectoryW(programs.c_str()));  // empty again: nothing else was written
}

TEST_F(ShellLink, RefusesWhatADesktopEntryCannotHold) {
  const std::u16string file = u16(dir_.file("x.lnk"));
  EXPECT_EQ(file_->Save(file.c_str(), TRUE), E_INVALIDARG);  // no target yet
  EXPECT_EQ(link_->SetPath(u"relative/vexoTrader"), E_INVALIDARG);
  EXPECT_EQ(link_->SetPath(u"/opt/a\nExec=/bin/evil"), E_INVALIDARG);
  EXPECT_EQ(link_->SetPath(nullptr), E_INVALIDARG);
  EXPECT_EQ(link_->SetArguments(u"--a\r\nExec=/bin/evil"), E_INVALIDARG);
  EXPECT_EQ(link_->SetDescription(u"two\nlines"), E_INVALIDARG);
  ASSERT_EQ(link_->SetPath(u"/opt/vexo/vexoTrader"), S_OK);
  EXPECT_EQ(file_->Save(u16(dir_.file("missing-folder/x.lnk")).c_str(), TRUE), E_FAIL);
  ASSERT_EQ(file_->Save(file.c_str(), TRUE), S_OK);
  std::string text = vexo::testing::read_file(dir_.file("x.desktop"));
  EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nVersion=1.0\nName=x\nExec=/opt/vexo/vexoTrader\nTerminal=false\n");
}

}  // namespace
