// Loading the test skin from its folder, from archives made by Info-ZIP zip and Python's zipfile
// and from memory: the same templates, resources and pixels every way; the keyword sets, the
// window-template lookup, the font rule and reloading.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "platform/text/text.h"
#include "testing/support.h"
#include "ui/guibase/core/du_cursor.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/tests/skin_test_util.h"

using skin_test::summary;
using skin_test::u16;

namespace {

using guibase_test::SkinPtr;

// LoadStyleW is given the path of the description file, not of its folder. The raw pointer goes
// straight into a SkinPtr, and a failed load gives an empty one, so callers assert on it before
// the first use.
SkinPtr load_folder(const std::string& folder) { return SkinPtr(LoadStyleW(u16(folder + "/config.xml").c_str())); }

// The tests share the skin in folder() and only read it. A test that needs other files builds them
// in a TempDir of its own, so the order in which the tests run does not change what they load.
class SkinLoading : public skin_test::SkinSuite {};

TEST_F(SkinLoading, FolderHoldsTheTemplatesAndResourcesInNameOrder) {
  SkinPtr skin = load_folder(folder());
  ASSERT_NE(skin, nullptr);
  // The skin path is the folder of config.xml with a closing slash; the file name itself is
  // dropped.
  EXPECT_EQ(skin->GetSkinPath(), u16(folder() + "/"));
  EXPECT_EQ(std::u16string(skin->GetType()), u"duWindowManager");
  const std::string all = summary(skin.get());
  // The first of two templates named main, Chinese text read back as written, names compared
  // exactly, unknown tags and the other keyword set's windows not taken for templates.
  EXPECT_NE(all.find("main=主窗口标题\n"), std::string::npos) << all;
  // Nothing after the equals sign means the template was found but has no title. A dash, as in the
  // next lines, means the lookup found no template of that name.
  EXPECT_NE(all.find("设置=\n"), std::string::npos) << all;
  EXPECT_NE(all.find("other=-\n"), std::string::npos) << all;
  EXPECT_NE(all.find("ghost=-\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Main=-\n"), std::string::npos) << all;

  duResManager* resources = skin->GetResManager();
  // Comparing whole vectors checks the order as well as the contents. The Chinese name comes last
  // because its first character, U+4E2D, sorts after the ASCII letters.
  const std::vector<std::u16string> images = {u"anim", u"hbands", u"mask", u"nine", u"tile", u"vbands", u"中文图片"};
  EXPECT_EQ(skin_test::names(resources, DU_RES_IMAGE), images);
  EXPECT_EQ(skin_test::names(resources, DU_RES_FONT), (std::vector<std::u16string>{u"bold", u"faceonly", u"normal"}));
  EXPECT_EQ(skin_test::names(resources, DU_RES_CURSOR), (std::vector<std::u16string>{u"hand"}));
  EXPECT_EQ(skin_test::names(resources, DU_RES_RGN), (std::vector<std::u16string>{u"half", u"outline", u"round"}));
  EXPECT_EQ(resources->GetResObjCount(DU_RES_STYLEGROUP), 7);
  for (int i = 0; i < resources->GetResObjCount(DU_RES_IMAGE); ++i) {
    // The cast relies on the index running over DU_RES_IMAGE objects alone. An image whose file
    // could not be loaded still has an object and a name, so the list above proves nothing about
    // pixels; non-null bits do.
    auto* image = static_cast<duImage*>(resources->GetResObjByIndex(i, DU_RES_IMAGE));
    EXPECT_NE(image->GetBits(), nullptr) << skin_test::utf8(image->GetName());
  }
}

TEST_F(SkinLoading, ArchivesAndMemoryLoadTheSameSkinAsTheFolder) {
  SkinPtr from_folder = load_folder(folder());
  ASSERT_NE(from_folder, nullptr);
  // The folder load is the reference: each archive below has to reproduce this text exactly, once
  // from its file and once from memory.
  const std::string expected = summary(from_folder.get());

  vexo::testing::TempDir work;
  // The same files with upper-case names: zip lookups ignore case.
  const std::string upper = work.file("upper");
  // Directories and files are copied under upper-case names, but their contents stay as they are.
  // For example, img/nine.png is stored as IMG/NINE.PNG while the description still uses its old
  // spelling. The root, which relpath reports as a dot, maps to the target folder itself.
  skin_test::python(R"(
import os, shutil, sys
src, dst = sys.argv[1], sys.argv[2]
for base, dirs, files in os.walk(src):
    rel = os.path.relpath(base, src)
    target = os.path.join(dst, rel.upper() if rel != '.' else '')
    os.makedirs(target, exist_ok=True)
    for name in files:
        shutil.copy(os.path.join(base, name), os.path.join(target, name.upper()))
)",
                    {folder(), upper});
  struct Archive {
    const char* what;
    std::string path;
  };
  // The calls below fill these paths by index, so an entry that is added or moved here needs the
  // same change there.
  std::vector<Archive> archives = {
      {"zip deflated", work.file("deflated.zip")},
      {"zip stored", work.file("stored.zip")},
      {"zip upper-case names", work.file("upper.zip")},
      {"zip with data descriptors", work.file("descriptors.zip")},
      {"python zipfile", work.file("python.zip")},
  };
  skin_test::zip_folder(folder(), archives[0].path, "");
  skin_test::zip_folder(folder(), archives[1].path, "-0");
  skin_test::zip_folder(upper, archives[2].path, "");
  // With data descriptors the CRC and sizes follow the entry's data and are not in its local
  // header, so a reader that trusts the local header alone sees zeros. The central directory has
  // the real values.
  skin_test::zip_folder(folder(), archives[3].path, "", /*descriptors=*/true);
  skin_test::pyzip_folder(folder(), archives[4].path);

  for (const Archive& archive : archives) {
    SCOPED_TRACE(archive.what);
    SkinPtr from_file(LoadStyleZipW(u16(archive.path).c_str()));
    ASSERT_NE(from_file, nullptr);
    EXPECT_TRUE(from_file->IsZipMode());
    // For an archive the skin path is the folder around it, not the archive's own name.
    EXPECT_EQ(from_file->GetSkinPath(), u16(work.path() + "/"));
    EXPECT_EQ(summary(from_file.get()), expected);

    std::string bytes = vexo::testing::read_file(archive.path);
    // The length parameter is an int, hence the cast. The bytes are the same archive that was just
    // loaded from disk, so a difference can come only from the way it was read.
    SkinPtr from_memory(LoadStyleZipMemory(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_NE(from_memory, nullptr);
    // An archive in memory has no folder, so a fixed text stands in for the path, closed by a
    // backslash where the other loads have a slash.
    EXPECT_EQ(std::u16string(from_memory->GetSkinPath()), u"Memory\\");
    // The manager keeps its own copy: the caller's buffer may go.
    bytes.assign(bytes.size(), '\0');
    EXPECT_EQ(summary(from_memory.get()), expected);
  }
}

TEST_F(SkinLoading, AnsiPathsAreGbk) {
  vexo::testing::TempDir work;
  // The name has to be outside ASCII: ASCII characters have the same bytes in GBK and UTF-8, so a
  // plain name would load even if the path were decoded as the wrong one.
  const std::string chinese = work.file("皮肤");
  skin_test::make_skin(chinese);
  const std::string gbk = vexo::u16_to_gbk(u16(chinese + "/config.xml")).value();
  SkinPtr skin(LoadStyleA(gbk.c_str()));
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->GetSkinPath(), u16(chinese + "/"));

  skin_test::zip_folder(chinese, work.file("皮肤.zip"), "");
  // The converted path is a temporary, which lives until the end of this full expression and so
  // outlasts the call that reads it.
  SkinPtr zipped(LoadStyleZipA(vexo::u16_to_gbk(u16(work.file("皮肤.zip"))).value().c_str()));
  ASSERT_NE(zipped, nullptr);
  EXPECT_EQ(summary(zipped.get()), summary(skin.get()));
  // The narrow functions answer an empty path with null, and LoadStyleA does the same for a null
  // pointer.
  EXPECT_EQ(LoadStyleA(nullptr), nullptr);
  EXPECT_EQ(LoadStyleA(""), nullptr);
  EXPECT_EQ(LoadStyleZipA(""), nullptr);
}

TEST_F(SkinLoading, KeywordSetsDecideWhichTemplatesExist) {
  vexo::testing::TempDir work;
  // This skin uses the directui keywords and folder() the vexogui ones. The order of the three
  // loads in this test is what it checks, so they cannot be rearranged.
  skin_test::make_skin(work.file("neutral"), "directui");
  SkinPtr vexogui = load_folder(folder());
  ASSERT_NE(vexogui, nullptr);
  EXPECT_NE(vexogui->FindWindowTemplate(u"main"), nullptr);

  SkinPtr neutral = load_folder(work.file("neutral"));
  ASSERT_NE(neutral, nullptr);
  // In the directui skin the duwindow templates count and its vexowindow does not.
  EXPECT_NE(neutral->FindWindowTemplate(u"main"), nullptr);
  EXPECT_NE(neutral->FindWindowTemplate(u"设置"), nullptr);
  EXPECT_EQ(neutral->FindWindowTemplate(u"other"), nullptr);
  // The last load decides for every skin of the process.
  EXPECT_EQ(vexogui->FindWindowTemplate(u"main"), nullptr);
  // Loading the vexogui skin once more switches the keyword set back. The first skin finds its
  // template again without being reloaded itself, which shows that its description was kept and
  // only the lookup had changed.
  SkinPtr again = load_folder(folder());
  ASSERT_NE(again, nullptr);
  EXPECT_NE(vexogui->FindWindowTemplate(u"main"), nullptr);
  EXPECT_EQ(vexogui->FindWindowTemplate(nullptr), nullptr);
}

TEST_F(SkinLoading, WindowsAreCountedAndIndexedInHandleOrder) {
  SkinPtr skin = load_folder(folder());
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->GetWindowCount(), 0);
  // With no windows there is no valid index: both the negative one and the first one give null.
  EXPECT_EQ(skin->GetWindow(-1), nullptr);
  EXPECT_EQ(skin->GetWindow(0), nullptr);
  EXPECT_EQ(skin->Reserved1(nullptr, nullptr, nullptr), 0);
  // RGB puts red in the lowest byte, so RGB(1, 2, 3) is 0x00030201. Three different values make a
  // swap of two channels visible.
  EXPECT_EQ(skin->GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(skin->GetGValue(RGB(1, 2, 3)), 2);
  EXPECT_EQ(skin->GetBValue(RGB(1, 2, 3)), 3);
  EXPECT_EQ(ReleaseStyle(nullptr), 0);
}

// Reads the weight from the GDI font itself, not from the duFont's own value, so a test can tell
// whether the handle was really made again. GetObjectW returns the number of bytes it wrote, which
// must be the whole structure.
LONG font_weight(duFont* font) {
  LOGFONTW description{};
  EXPECT_EQ(GetObjectW(font->GetHFont(), sizeof description, &description), static_cast<int>(sizeof description));
  return description.lfWeight;
}

TEST_F(SkinLoading, BoldFontsStayBoldOnlyWhereTheFaceExists) {
  SkinPtr skin = load_folder(folder());
  ASSERT_NE(skin, nullptr);
  duResManager* resources = skin->GetResManager();
  auto* bold = static_cast<duFont*>(resources->GetResObj(u"bold", DU_RES_FONT));
  auto* face_only = static_cast<duFont*>(resources->GetResObj(u"faceonly", DU_RES_FONT));
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(face_only, nullptr);
  // The screen offers the face (an alias of the layer's fonts): bold stays bold.
  const FONTENUMPROCW find_face = [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) |= std::u16string(font->lfFaceName).find(u"微软雅黑") != std::u16string::npos;
    // A non-zero result continues the enumeration. The flag is combined with |=, so a later font
    // without the name does not erase an earlier hit.
    return 1;
  };
  bool offered = false;
  EnumFontsW(nullptr, nullptr, find_face, reinterpret_cast<LPARAM>(&offered));
  // A precondition, not a result: without the face on this machine the expectations of 700 below
  // would say nothing about the rule, so the test stops here.
  ASSERT_TRUE(offered);
  EXPECT_EQ(bold->GetWeight(), 700);
  EXPECT_EQ(font_weight(bold), 700);
  EXPECT_EQ(bold->GetItalic(), 1);
  EXPECT_EQ(face_only->GetHeight(), 0);
  EXPECT_EQ(face_only->GetWeight(), 0);

  // Without it every weight other than 400 becomes 400 and the font is made again.
  skin->ApplyFontWeightRule({u"DejaVu Sans", u"WenQuanYi Zen Hei", u"微软"});
  // The list passed above has 微软 but not the full 微软雅黑, so a name that matches only in part does
  // not count as the face. The weight goes from 700 to 400 in the object and, on the next line, in
  // the GDI font.
  EXPECT_EQ(bold->GetWeight(), 400);
  EXPECT_EQ(font_weight(bold), 400);
  // A weight of 0 is not 400 either, so the rule changes it too: 0 becomes 400 here just as 700
  // did for the bold font.
  EXPECT_EQ(face_only->GetWeight(), 400);
  EXPECT_EQ(static_cast<duFont*>(resources->GetResObj(u"normal", DU_RES_FONT))->GetWeight(), 400);
}

TEST_F(SkinLoading, CursorsComeThroughATemporaryFileThatIsDeletedAgain) {
  vexo::testing::TempDir temp;
  const char* old_tmpdir = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer from getenv. Whether the
  // variable existed is still judged by the pointer, since unset and empty are restored
  // differently.
  const std::string saved = old_tmpdir != nullptr ? old_tmpdir : "";
  // The load gets an empty temporary folder of its own, so a file left behind would be the one
  // thing in it.
  setenv("TMPDIR", temp.path().c_str(), 1);
  SkinPtr skin = load_folder(folder());
  // The variable is restored before the first ASSERT: a fatal assertion returns from the test at
  // once and would leave later tests with a TMPDIR that has been deleted.
  if (old_tmpdir != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_NE(skin, nullptr);
  auto* cursor = static_cast<duCursor*>(skin->GetResManager()->GetResObj(u"hand", DU_RES_CURSOR));
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(cursor->GetHCursor(), nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor->GetHCursor(), &info));
  // FALSE marks a cursor, for which the hotspot is meaningful. Its two coordinates differ, so
  // mixing up x and y would show.
  EXPECT_EQ(info.fIcon, FALSE);
  EXPECT_EQ(info.xHotspot, 5u);
  EXPECT_EQ(info.yHotspot, 7u);
  // GetIconInfo creates both bitmaps for the caller, who has to delete them.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // The skin is still alive here, so the temporary file went away during the load and not when the
  // skin was released.
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
  EXPECT_EQ(cursor->LoadFromMemory(nullptr, 10), nullptr);
  EXPECT_NE(cursor->GetHCursor(), nullptr);  // a refused load changes nothing
}

TEST_F(SkinLoading, AFailedReloadKeepsTheOldSkin) {
  vexo::testing::TempDir work;
  SkinPtr skin = load_folder(folder());
  ASSERT_NE(skin, nullptr);
  const std::string before = summary(skin.get());
  const std::u16string path = skin->GetSkinPath();
  duResManager* resources = skin->GetResManager();

  // A description without a theme, one that is not XML, a missing file.
  std::filesystem::create_directories(work.file("notheme"));
  std::filesystem::create_directories(work.file("broken"));
  // The texts are written as UTF-16 so that the encoding is not what makes the load fail; the
  // missing theme and the unclosed tag are.
  const auto write_utf16 = [](const std::string& file, const std::u16string& text) {
    vexo::testing::write_file(file, skin_test::utf16_file(text));
  };
  write_utf16(work.file("notheme/config.xml"), u"<vexogui><vexocontrol/></vexogui>");
  write_utf16(work.file("broken/config.xml"), u"<vexogui><theme></vexogui>");
  // The last path is the work folder itself: it exists but is a directory, not a description.
  for (const std::string& bad : {work.file("notheme/config.xml"), work.file("broken/config.xml"),
                                 work.file("missing/config.xml"), work.path()}) {
    SCOPED_TRACE(bad);
    skin_test::DebugLines lines;
    EXPECT_EQ(skin->ReloadStyle(u16(bad).c_str()), 0);
    EXPECT_EQ(skin->GetSkinPath(), path);
    // Comparing the pointer shows that the old resource manager is still in place and was not
    // rebuilt with equal contents.
    EXPECT_EQ(skin->GetResManager(), resources);
    EXPECT_EQ(summary(skin.get()), before);
  }
  EXPECT_EQ(skin->ReloadStyle(nullptr), 0);
  EXPECT_EQ(skin->ReloadStyle(u""), 0);

  // A good reload replaces the description and the resources.
  skin_test::make_skin(work.file("other"));
  // Only the description is overwritten. The picture files written by make_skin stay, so
  // img\nine.png can be loaded under its new name.
  write_utf16(work.file("other/config.xml"),
              u"<vexogui><theme><dsimage><image name=\"only\" value=\"img\\nine.png\"/></dsimage></theme>"
              u"<vexocontrol><vexowindow name=\"reloaded\"/></vexocontrol></vexogui>");
  EXPECT_EQ(skin->ReloadStyle(u16(work.file("other/config.xml")).c_str()), 1);
  EXPECT_EQ(skin->GetSkinPath(), u16(work.file("other/")));
  // The old images are gone and not merged with the new one; the lookups below check the same for
  // the templates.
  EXPECT_EQ(skin_test::names(skin->GetResManager(), DU_RES_IMAGE), (std::vector<std::u16string>{u"only"}));
  EXPECT_NE(skin->FindWindowTemplate(u"reloaded"), nullptr);
  EXPECT_EQ(skin->FindWindowTemplate(u"main"), nullptr);
}

TEST_F(SkinLoading, AZipImageReloadsFromItsOwnCopy) {
  vexo::testing::TempDir work;
  skin_test::zip_folder(folder(), work.file("skin.zip"), "");
  std::string bytes = vexo::testing::read_file(work.file("skin.zip"));
  SkinPtr skin(LoadStyleZipMemory(bytes.data(), static_cast<int>(bytes.size())));
  ASSERT_NE(skin, nullptr);
  const std::string before = summary(skin.get());
  // The caller's buffer is spoiled before the reload, so the reload can succeed only from the copy
  // the skin holds.
  bytes.assign(bytes.size(), 'x');
  // In zip mode the description comes from the open archive; the path only has to exist.
  EXPECT_EQ(skin->ReloadStyle(u16(work.file("skin.zip")).c_str()), 1);
  EXPECT_EQ(summary(skin.get()), before);
}

}  // namespace
