#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/config/registry.h"
#include "platform/testing/test_text.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::testing::bytes;

using vexo::testing::TempDir;

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { setenv("VEXO_REGISTRY_DIR", (dir_.path() + "/reg").c_str(), 1); }
  void TearDown() override { unsetenv("VEXO_REGISTRY_DIR"); }

  std::u16string read_sz(HKEY key, const char16_t* name) {
    char16_t buf[64];
    DWORD size = sizeof buf, type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
      return u"<none>";
    EXPECT_EQ(type, REG_SZ);
    return std::u16string(buf, size / 2 - 1);
  }

  TempDir dir_;
};

TEST_F(Registry, CreateSetQueryAndReopen) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VEXOTRADER", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  std::u16string path = u"/opt/vexo trader/ \"quoted\" ";
  ASSERT_EQ(RegSetValueExW(key, u"installPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>((path.size() + 1) * 2)), ERROR_SUCCESS);
  DWORD first = 1;
  ASSERT_EQ(RegSetValueExW(key, u"bFirstRun", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&first), 4),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);  // closed handles stay closed

  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\vexotrader", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(read_sz(key, u"INSTALLPATH"), path);  // blanks and quotes survive
  DWORD value = 0, size = 4, type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"bFirstRun", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 1u);

  // Size query, too small a buffer, missing value.
  DWORD need = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"installPath", nullptr, nullptr, nullptr, &need), ERROR_SUCCESS);
  EXPECT_EQ(need, (path.size() + 1) * 2);
  char16_t small[4];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, u"installPath", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, need);
  EXPECT_EQ(read_sz(key, u"version"), u"<none>");
  RegCloseKey(key);

  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VEXOTRADER", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
}

TEST_F(Registry, DeleteValuesAndKeys) {
  HKEY parent, child;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A", 0, nullptr, 0, 0, nullptr, &parent, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExW(parent, u"B", 0, nullptr, 0, 0, nullptr, &child, nullptr), ERROR_SUCCESS);
  std::u16string v = u"x";
  RegSetValueExW(child, u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), 4);
  RegSetValueExW(parent, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), 4);  // default value
  EXPECT_EQ(read_sz(parent, u""), u"x");
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\A"), ERROR_KEY_HAS_CHILDREN);
  EXPECT_EQ(RegDeleteValueW(child, u"v"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(child, u"v"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(parent, u"B"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(child, u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), 4), ERROR_BADKEY);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\A"), ERROR_SUCCESS);
  HKEY probe;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A", 0, 0, &probe), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, 0, &probe), ERROR_SUCCESS);
  RegCloseKey(probe);
  RegCloseKey(child);
  RegCloseKey(parent);
}

TEST_F(Registry, RefusesWhatTheStoreCannotHoldAndBadHandles) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"K", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  std::u16string broken = u"a\r\n[K]";
  EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(broken.c_str()), 14),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key, u"a=b", 0, REG_DWORD, reinterpret_cast<const BYTE*>("1234"), 4),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key, u"v", 0, 3 /* REG_BINARY */, reinterpret_cast<const BYTE*>("1234"), 4),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"K]\\x", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7777));
  EXPECT_EQ(RegFlushKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(bogus, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  RegCloseKey(key);
}

TEST_F(Registry, AGarbledStoreFileReadsAsWhatItHolds) {
  std::string reg = dir_.path() + "/reg";
  std::string cmd = "mkdir -p '" + reg + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  vexo::testing::write_file(reg + "/HKEY_LOCAL_MACHINE.ini",
                            bytes("\xFF\xFE[\0K\0]\0\n\0a\0=\0s\0z\0:\0\"\0x\0\"\0\n\0b\0=\0?\0\n\0[\0"));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"K", 0, 0, &key), ERROR_SUCCESS);
  EXPECT_EQ(read_sz(key, u"a"), u"x");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"b", nullptr, nullptr, nullptr, &size), ERROR_BADKEY);
  RegCloseKey(key);
}

}  // namespace
