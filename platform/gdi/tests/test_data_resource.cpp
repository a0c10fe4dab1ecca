// Raw data resources: bytes announced by a module are found by type and number (or name) in that
// module only, with the size and bytes given; unknown types, names and handles fail as Windows does.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/files/files.h"
#include "platform/gdi/data_resource.h"
#include "platform/kernel/errors.h"

namespace {

const unsigned char kArchive[] = {'P', 'K', 3, 4, 0, 1, 2, 3, 4, 5, 6};
const unsigned char kNamed[] = {'n', 'a', 'm', 'e', 'd'};

class DataResource : public ::testing::Test {
 protected:
  // The table lives until the process ends: the resources are announced once, as a module does
  // at load, however often the suite runs in the process.
  static void SetUpTestSuite() {
    static const bool announced =
        vexo::add_data_resource(kArchive, sizeof kArchive, u"CUSTOM", MAKEINTRESOURCEW(130)) &&
        vexo::add_data_resource(kNamed, sizeof kNamed, u"Custom", u"Setup");
    ASSERT_TRUE(announced);
  }
};

TEST_F(DataResource, FoundInTheProgramByNumberOrNameWithItsBytesAndSize) {
  struct Case {
    HMODULE module;
    LPCWSTR name;
    LPCWSTR type;
    const unsigned char* bytes;
    DWORD size;
  };
  const HMODULE program = vexo::module_from_address(kArchive);
  const Case cases[] = {
      {nullptr, MAKEINTRESOURCEW(130), u"CUSTOM", kArchive, sizeof kArchive},
      {program, MAKEINTRESOURCEW(130), u"custom", kArchive, sizeof kArchive},
      {nullptr, u"SETUP", u"CUSTOM", kNamed, sizeof kNamed},
      {nullptr, u"setup", u"cUsToM", kNamed, sizeof kNamed},
  };
  for (const Case& c : cases) {
    HRSRC found = FindResourceW(c.module, c.name, c.type);
    ASSERT_NE(found, nullptr);
    HGLOBAL loaded = LoadResource(c.module, found);
    ASSERT_NE(loaded, nullptr);
    const void* bytes = LockResource(loaded);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(SizeofResource(c.module, found), c.size);
  }
}

TEST_F(DataResource, MissingTypeNameOrModuleAndForeignHandlesFail) {
  SetLastError(0);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(130), u"RCDATA"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(131), u"CUSTOM"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // A resource of the program is not one of the platform library's.
  HMODULE library = vexo::module_from_address(reinterpret_cast<const void*>(&FindResourceW));
  ASSERT_NE(library, vexo::module_from_address(kArchive));
  EXPECT_EQ(FindResourceW(library, MAKEINTRESOURCEW(130), u"CUSTOM"), nullptr);

  int not_a_resource = 0;
  EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(&not_a_resource)), nullptr);
  EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(&not_a_resource)), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(&not_a_resource)), 0u);
  // The first announcement of a (type, name) stays.
  EXPECT_FALSE(vexo::add_data_resource(kNamed + 1, 1, u"CUSTOM", MAKEINTRESOURCEW(130)));
  EXPECT_EQ(LockResource(LoadResource(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(130), u"CUSTOM"))), kArchive);
}

}  // namespace
