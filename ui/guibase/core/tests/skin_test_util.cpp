/*
 * Writes the test skin, packs it into archives and turns a loaded skin into one text that two
 * loads can be compared by. The scripts run in a child Python process, and a failed run becomes a
 * test failure here. summary() passes each resource to describe(), which hashes pixels instead of
 * printing them. SkinSuite builds on these helpers: it needs its temporary folder before it can
 * write the skin, and the skin on disk before it can load it.
 */
#include "ui/guibase/core/tests/skin_test_util.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdint>
#include <sstream>

#include "platform/text/text.h"
#include "ui/guibase/core/du_cursor.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_rgn.h"
#include "ui/guibase/core/du_style_base.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"

namespace skin_test {

std::string python(const std::string& script, const std::vector<std::string>& args) {
  const vexo::testing::RunResult result = vexo::testing::run_python(script, args);
  // A non-fatal check, since a fatal gtest assertion needs a void function: after a failure the
  // caller goes on with whatever output there was.
  EXPECT_EQ(result.exit_code, 0) << script;
  return result.out;
}

bool run_ok(const std::vector<std::string>& argv) { return vexo::testing::run(argv).exit_code == 0; }

void make_skin(const std::string& folder, const std::string& keyword_set) {
  const std::string script = vexo::testing::source_dir() + "/ui/guibase/core/tests/make_test_skin.py";
  // A failure here returns from make_skin only; the caller runs on unless it checks for itself.
  ASSERT_TRUE(run_ok({vexo::testing::python(), script, folder, keyword_set}));
}

void zip_folder(const std::string& folder, const std::string& archive, const std::string& options,
                bool descriptors) {
  // The script changes into the folder so that entry names are relative to it. A relative
  // `archive` would therefore be resolved inside the skin folder, so pass an absolute path. An
  // empty `options` splits into no arguments.
  python(R"(
import os, subprocess, sys
folder, archive, options, descriptors = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == '1'
os.chdir(folder)
args = ['/usr/bin/zip', '-q', '-r'] + options.split()
if descriptors:
    # Written to a pipe, zip cannot seek back: every entry gets a data descriptor.
    p = subprocess.Popen(args + ['-', '.'], stdout=subprocess.PIPE)
    data = p.stdout.read()
    assert p.wait() == 0
    open(archive, 'wb').write(data)
else:
    subprocess.run(args + [archive, '.'], check=True)
)",
         {folder, archive, options, descriptors ? "1" : "0"});
}

void pyzip_folder(const std::string& folder, const std::string& archive) {
  // Only files are written, so unlike `zip -r` this archive has no entries for folders. Names are
  // sorted within each folder.
  python(R"(
import os, sys, zipfile
folder, archive = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive, 'w', zipfile.ZIP_DEFLATED) as z:
    for base, dirs, files in os.walk(folder):
        for name in sorted(files):
            path = os.path.join(base, name)
            z.write(path, os.path.relpath(path, folder))
)",
         {folder, archive});
}

std::u16string u16(const std::string& utf8) { return vexo::utf8_to_u16(utf8).value(); }

std::string utf16_file(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  // Low byte first: U+8BBE becomes BE 8B. Appending a list of chars keeps the zero byte of ASCII
  // characters, where a C string would end.
  for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

DebugLines::DebugLines() {
  // The sink captures `this`, so the object must stay where it is while installed. Nested
  // collectors have to end in reverse order, or a sink of a dead object would be put back.
  previous_ = vexo::set_debug_sink([this](std::string_view line) { lines_.emplace_back(line); });
}

DebugLines::~DebugLines() { vexo::set_debug_sink(previous_); }

std::string DebugLines::text() const {
  std::string all;
  for (const std::string& line : lines_) all += line + "|";
  return all;
}

std::vector<std::u16string> names(duResManager* resources, int type) {
  std::vector<std::u16string> out;
  for (int i = 0; i < resources->GetResObjCount(type); ++i) out.push_back(resources->GetResObjByIndex(i, type)->GetName());
  return out;
}

namespace {

uint64_t fnv(const void* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  // The product wraps modulo 2^64, and the result depends on the order of the bytes. With size 0
  // the data is not read.
  for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  return h;
}

void describe(std::ostream& out, duResBase* resource) {
  out << utf8(resource->GetName()) << ":";
  switch (resource->GetResType()) {
    case DU_RES_IMAGE: {
      auto* image = static_cast<duImage*>(resource);
      // Starting with a size_t keeps the whole product out of int arithmetic; at four bytes a
      // pixel, 10x5 gives 200 bytes.
      const size_t bytes = size_t{4} * image->GetWidth() * image->GetHeight();
      out << image->GetWidth() << "x" << image->GetHeight() << " frames " << image->GetFrameCount() << " "
          << std::hex << fnv(image->GetBits(), bytes) << std::dec;
      // A single frame is already covered by the hash above. std::dec has to follow each hash, or
      // the next delay would print in hexadecimal.
      for (int i = 0; i < image->GetFrameCount() && image->GetFrameCount() > 1; ++i) {
        out << " [" << image->GetFrameDelay(i) << " " << std::hex << fnv(image->GetFrameBits(i), bytes) << std::dec << "]";
      }
      break;
    }
    case DU_RES_FONT: {
      auto* font = static_cast<duFont*>(resource);
      // Only the presence of the handle is printed, since its value may differ between two loads.
      out << font->GetHeight() << " " << font->GetWeight() << " " << font->GetItalic() << " "
          << utf8(font->GetFace()) << " " << (font->GetHFont() != nullptr);
      break;
    }
    case DU_RES_CURSOR: {
      auto* cursor = static_cast<duCursor*>(resource);
      out << utf8(cursor->GetFileName()) << " " << (cursor->GetHCursor() != nullptr);
      break;
    }
    case DU_RES_RGN: {
      auto* rgn = static_cast<duRgn*>(resource);
      out << utf8(rgn->GetShape()) << " " << rgn->GetRoundX() << " " << rgn->GetRoundY() << " " << utf8(rgn->GetStyle());
      break;
    }
    case DU_RES_STYLEGROUP: {
      auto* group = static_cast<duStyleGroup*>(resource);
      for (int i = 0; i < group->GetCount(); ++i) out << " " << group->GetStyle(i)->GetStyleType();
      break;
    }
  }
  out << "\n";
}

}  // namespace

std::string summary(duWindowManager* manager) {
  std::ostringstream out;
  for (const char16_t* name : {u"main", u"设置", u"other", u"ghost", u"Main"}) {
    tinyxml2::XMLElement* found = manager->FindWindowTemplate(name);
    const char* text = found != nullptr ? found->Attribute("text") : nullptr;
    // A missing template gives "-", one without a text attribute gives nothing after the "=", so
    // the two cases stay distinguishable.
    out << utf8(name) << "=" << (found == nullptr ? "-" : text != nullptr ? text : "") << "\n";
  }
  duResManager* resources = manager->GetResManager();
  for (int type = DU_RES_IMAGE; type <= DU_RES_STYLEGROUP; ++type) {
    for (int i = 0; i < resources->GetResObjCount(type); ++i) describe(out, resources->GetResObjByIndex(i, type));
  }
  return out.str();
}

vexo::testing::TempDir* SkinSuite::dir_ = nullptr;
duWindowManager* SkinSuite::skin_ = nullptr;

void SkinSuite::SetUpTestSuite() {
  dir_ = new vexo::testing::TempDir;
  make_skin(folder());
  skin_ = LoadStyleW(u16(folder() + "/config.xml").c_str());
  ASSERT_NE(skin_, nullptr);
}

// The skin goes before the folder it was loaded from.
void SkinSuite::TearDownTestSuite() {
  ReleaseStyle(skin_);
  skin_ = nullptr;
  delete dir_;
  dir_ = nullptr;
}

std::string SkinSuite::folder() { return dir_->file("skin"); }

}  // namespace skin_test
