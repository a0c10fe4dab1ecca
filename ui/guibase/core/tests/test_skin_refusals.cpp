// Skins that must be refused: a description that is not UTF-16 XML with a theme, names that
// leave the skin, archives that lie about their entries, pictures too large to hold. Each gives
// null or an empty resource, exactly one debug line saying why, and leaves a skin loaded before
// as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/text/text.h"
#include "testing/support.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/tests/skin_test_util.h"

using skin_test::u16;
using skin_test::utf16_file;

namespace {

// A skin that loads (directui keywords, like the skin loaded before the refusals) with one
// image "x" read from `value`.
std::u16string one_image(const std::u16string& value) {
  // The value goes into the attribute without escaping, so it must not contain a quote, an
  // ampersand or a less-than sign. The rest of the description is valid, which leaves the image as
  // the one thing that can go wrong.
  return u"<directui><theme><dsimage><image name=\"x\" value=\"" + value +
         u"\"/></dsimage></theme><ducontrol><duwindow name=\"w\"/></ducontrol></directui>";
}

// A good description with the other keyword set: a load that fails must not switch to it.
const std::u16string kGood =
    u"<vexogui><theme><dsimage><image name=\"x\" value=\"img\\nine.png\"/></dsimage></theme>"
    u"<vexocontrol><vexowindow name=\"w\"/></vexocontrol></vexogui>";

// Chooses the load function, and with it what the case has to write: skin/config.xml for a folder,
// or skin.zip beside that folder for both archive modes. The memory mode reads the archive into a
// buffer first.
enum class Mode { kFolder, kZipFile, kZipMemory };

// One row of the table. The writer runs before debug lines are captured, so the line that is
// checked comes from the load. The reason is searched for as a part of that line and need not be
// all of it.
struct Refusal {
  const char* what;
  Mode mode;
  // Writes the skin: folder mode into `skin`, zip modes the archive `skin.zip`; `work` is the
  // folder around it and `picture` a good PNG.
  std::function<void(const std::string& work, const std::string& skin, const std::string& picture)> make;
  bool loads;            // the skin loads, with the image "x" left empty
  const char* reason;    // what the one debug line says
};

// Creates the parent folders first, so a case can write img/huge.png into a skin folder that is
// still empty.
void write(const std::string& file, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  vexo::testing::write_file(file, bytes);
}

// A zip of the given entries (name -> bytes) by Python's zipfile, names kept as given.
void zip_entries(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& entries) {
  // The list starts with the archive and grows by two for each entry, so the part files are
  // numbered .part1, .part3 and so on and do not collide. The bytes travel through files because a
  // command-line argument cannot hold a zero byte.
  std::vector<std::string> args = {archive};
  for (const auto& [name, bytes] : entries) {
    const std::string file = archive + ".part" + std::to_string(args.size());
    vexo::testing::write_file(file, bytes);
    args.push_back(name);
    args.push_back(file);
  }
  // From the third argument on, names and files alternate, and the two slices pair them up again.
  // The ZipInfo is built from the name directly, so an entry such as ../config.xml gets into the
  // archive unchanged.
  skin_test::python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, path in zip(sys.argv[2::2], sys.argv[3::2]):
        z.writestr(zipfile.ZipInfo(name), open(path, 'rb').read())
)",
                    args);
}

// A zip whose config.xml declares 4 GiB (0xFFFFFFFF in its headers, 4 GiB in the Zip64 field)
// over a few deflated bytes. Refused before anything is allocated either way.
void zip_declaring_4gib(const std::string& archive, const std::string& config) {
  const std::string file = archive + ".config";
  vexo::testing::write_file(file, config);
  // The window size of -15 gives raw deflate data without a zlib header, as zip entries need. The
  // CRC and the compressed size are true, so the declared size is the only lie: 0xFFFFFFFF sends
  // the reader to the extra field with id 1, whose 8 bytes hold 4 << 30 = 4294967296. The entry
  // starts at offset 0 and the central directory directly after its data.
  skin_test::python(R"(
import struct, sys, zlib
data = open(sys.argv[2], 'rb').read()
packer = zlib.compressobj(9, zlib.DEFLATED, -15)
packed = packer.compress(data) + packer.flush()
name = b'config.xml'
crc = zlib.crc32(data)
zip64 = struct.pack('<HHQ', 1, 8, 4 << 30)
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0, 8, 0, 0, crc, len(packed), 0xFFFFFFFF, len(name), len(zip64)) + name + zip64
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45, 0, 8, 0, 0, crc, len(packed), 0xFFFFFFFF,
                      len(name), len(zip64), 0, 0, 0, 0, 0) + name + zip64
body = local + packed
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), len(body), 0)
open(sys.argv[1], 'wb').write(body + central + end)
)",
                    {archive, file});
}

// A PNG whose header declares 20,000 x 20,000 RGBA pixels, followed by a little data.
std::string huge_png_header() {
  // The chunks carry correct CRCs, so the header itself is valid PNG. At 4 bytes a pixel it asks
  // for 20000 * 20000 * 4 = 1600000000 bytes, which still fits a signed 32-bit integer, so a check
  // for overflow alone would not stop it. The script writes to the binary stdout, because text
  // output would alter the bytes.
  return skin_test::python(R"(
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 20000, 20000, 8, 6, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b'\0' * 4096)) + chunk(b'IEND', b'')
sys.stdout.buffer.write(png)
)");
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Most writers ignore some of their three arguments, which is why those have no name.
const std::vector<Refusal>& refusals() {
  static const std::vector<Refusal> table = {
      {"malformed XML", Mode::kFolder,
       [](auto&, auto& skin, auto&) { write(skin + "/config.xml", utf16_file(u"<vexogui><theme></vexogui>")); },
       false, "not well-formed XML"},
      {"UTF-8 config.xml", Mode::kFolder,
       [](auto&, auto& skin, auto&) { write(skin + "/config.xml", skin_test::utf8(kGood)); }, false,
       "byte-order mark"},
      {"odd-sized config.xml", Mode::kFolder,
       [](auto&, auto& skin, auto&) { write(skin + "/config.xml", utf16_file(kGood) + "\n"); }, false, "odd size"},
      {"lone surrogate", Mode::kFolder,
       [](auto&, auto& skin, auto&) {
         write(skin + "/config.xml", utf16_file(u"<vexogui a=\"\xD800\"><theme/></vexogui>"));
       },
       false, "lone surrogate"},
      {"no theme", Mode::kFolder,
       [](auto&, auto& skin, auto&) {
         write(skin + "/config.xml", utf16_file(u"<vexogui><vexocontrol/></vexogui>"));
       },
       false, "no theme"},
      {"missing image", Mode::kFolder,
       [](auto&, auto& skin, auto&) { write(skin + "/config.xml", utf16_file(one_image(u"img\\missing.png"))); },
       true, "failed to loading image[img\\missing.png]"},
      {"../x.png", Mode::kFolder,
       [](auto& work, auto& skin, auto& picture) {
         // A good picture really is at the place the name points to. The refusal therefore comes
         // from the name and not from a missing file.
         write(work + "/x.png", picture);
         write(skin + "/config.xml", utf16_file(one_image(u"../x.png")));
       },
       true, "failed to loading image[../x.png]: the name is empty, absolute or leaves the skin"},
      {"absolute name", Mode::kFolder,
       [](auto& work, auto& skin, auto& picture) {
         // The description names this existing file by its full path. That path changes with the
         // temporary folder, so the expected reason holds just the fixed end of the message.
         write(work + "/x.png", picture);
         write(skin + "/config.xml", utf16_file(one_image(u16(work + "/x.png"))));
       },
       true, "leaves the skin"},
      {"a\\..\\..\\b in a folder", Mode::kFolder,
       [](auto& work, auto& skin, auto& picture) {
         // From the skin folder, a\..\..\b leads to b in the folder around it, which is where the
         // picture is put.
         write(work + "/b", picture);
         // With the folder a present, the file system could follow the path to the picture, so
         // nothing but the check of the name stands in the way.
         std::filesystem::create_directories(skin + "/a");
         write(skin + "/config.xml", utf16_file(one_image(u"a\\..\\..\\b")));
       },
       true, "failed to loading image[a\\..\\..\\b]: the name is empty, absolute or leaves the skin"},
      {"a\\..\\..\\b in a zip", Mode::kZipFile,
       [](auto&, auto& skin, auto& picture) {
         // The archive has the picture under the literal name and under the shortened name b.
         // Neither an exact lookup nor one that first resolves the dots may deliver it.
         zip_entries(skin + ".zip",
                     {{"config.xml", utf16_file(one_image(u"a\\..\\..\\b"))}, {"a/../../b", picture}, {"b", picture}});
       },
       true, "leaves the skin"},
      {"archive entry ../config.xml", Mode::kZipFile,
       [](auto&, auto& skin, auto&) { zip_entries(skin + ".zip", {{"../config.xml", utf16_file(kGood)}}); }, false,
       "config.xml: no such entry"},
      {"archive entry ../config.xml in memory", Mode::kZipMemory,
       [](auto&, auto& skin, auto&) { zip_entries(skin + ".zip", {{"../config.xml", utf16_file(kGood)}}); }, false,
       "config.xml: no such entry"},
      {"declared size 4 GiB", Mode::kZipMemory,
       [](auto&, auto& skin, auto&) { zip_declaring_4gib(skin + ".zip", utf16_file(kGood)); }, false,
       "above the limit of 67108864"},
      {"entry with a wrong CRC", Mode::kZipFile,
       [](auto&, auto& skin, auto&) {
         zip_entries(skin + ".zip", {{"config.xml", utf16_file(kGood)}});
         // The CRC is 14 bytes into the local header and 16 bytes into the central one. Both get
         // the same flipped bit, so the two headers still agree and only a comparison with the
         // unpacked data finds the error. There is one entry, so the first match of each signature
         // is the right one.
         skin_test::python(R"(
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
for signature, at in ((b'PK\x03\x04', 14), (b'PK\x01\x02', 16)):
    i = data.find(signature)
    crc = struct.unpack_from('<I', data, i + at)[0]
    struct.pack_into('<I', data, i + at, crc ^ 1)
open(sys.argv[1], 'wb').write(data)
)",
                           {skin + ".zip"});
       },
       false, "fails its CRC check"},
      {"config.xml above 64 MiB", Mode::kFolder,
       [](auto&, auto& skin, auto&) {
         write(skin + "/config.xml", utf16_file(kGood));
         // Growing the file fills it with zeros behind a good description. 65 << 20 is 68157440,
         // one MiB above the limit of 64 << 20 = 67108864, and it is even, so the odd-size check
         // is not what refuses it.
         std::filesystem::resize_file(skin + "/config.xml", (std::uintmax_t{65} << 20));
       },
       false, "68157440 bytes, above the limit of 67108864"},
      {"truncated archive", Mode::kZipFile,
       [](auto&, auto& skin, auto& picture) {
         zip_entries(skin + ".zip", {{"config.xml", utf16_file(kGood)}, {"img/nine.png", picture}});
         const std::string whole = vexo::testing::read_file(skin + ".zip");
         // A zip is read from its end, where the central directory and the end record are. Keeping
         // the first half loses them.
         vexo::testing::write_file(skin + ".zip", whole.substr(0, whole.size() / 2));
       },
       false, "not a readable zip archive"},
      {"truncated archive in memory", Mode::kZipMemory,
       [](auto&, auto& skin, auto& picture) {
         zip_entries(skin + ".zip", {{"config.xml", utf16_file(kGood)}, {"img/nine.png", picture}});
         const std::string whole = vexo::testing::read_file(skin + ".zip");
         // The end record takes 22 bytes when there is no archive comment. Cutting 30 removes all
         // of it and the last 8 bytes of the central directory, although the entries themselves
         // are complete.
         vexo::testing::write_file(skin + ".zip", whole.substr(0, whole.size() - 30));
       },
       false, "not a readable zip archive"},
      {"PNG header of 20000 x 20000", Mode::kFolder,
       [](auto&, auto& skin, auto&) {
         write(skin + "/img/huge.png", huge_png_header());
         // The expected text stops after the colon, so the wording of the cause behind it is left
         // open.
         write(skin + "/config.xml", utf16_file(one_image(u"img\\huge.png")));
       },
       true, "failed to loading image[img\\huge.png]: "},
  };
  return table;
}

using guibase_test::SkinPtr;

TEST(SkinRefusals, EachGivesNullOrAnEmptyImageAndOneLine) {
  vexo::testing::TempDir base;
  // The skin that has to survive uses directui, while kGood uses vexogui. A failed load that
  // switched the keyword set all the same would make this skin's templates disappear from its
  // summary.
  skin_test::make_skin(base.file("loaded"), "directui");
  const std::string picture = vexo::testing::read_file(base.file("loaded/img/nine.png"));
  SkinPtr loaded(LoadStyleW(u16(base.file("loaded/config.xml")).c_str()));
  ASSERT_NE(loaded, nullptr);
  const std::string before = skin_test::summary(loaded.get());

  for (const Refusal& refusal : refusals()) {
    SCOPED_TRACE(refusal.what);
    // Each case gets a new folder, so a picture planted by one case cannot be found by another.
    vexo::testing::TempDir work;
    const std::string skin = work.file("skin");
    std::filesystem::create_directories(skin);
    refusal.make(work.path(), skin, picture);
    // Capturing starts after the skin is written and before it is loaded, so the count below
    // covers this one load.
    skin_test::DebugLines lines;
    SkinPtr result;
    // Declared outside the switch, so the buffer lives as long as the checks on the result.
    std::string bytes;
    switch (refusal.mode) {
      case Mode::kFolder: result.reset(LoadStyleW(u16(skin + "/config.xml").c_str())); break;
      case Mode::kZipFile: result.reset(LoadStyleZipW(u16(skin + ".zip").c_str())); break;
      case Mode::kZipMemory:
        bytes = vexo::testing::read_file(skin + ".zip");
        result.reset(LoadStyleZipMemory(bytes.data(), static_cast<int>(bytes.size())));
        break;
    }
    // This has to be an ASSERT: the next line reads the first element, which does not exist if
    // nothing was reported.
    ASSERT_EQ(lines.lines().size(), 1u) << lines.text();
    EXPECT_NE(lines.lines()[0].find(refusal.reason), std::string::npos) << lines.text();
    if (refusal.loads) {
      ASSERT_NE(result, nullptr);
      // A picture that cannot be loaded does not remove its resource. The object is still found by
      // name, with no bits, width 0 and no frames, so code that draws it has to expect that.
      auto* image = static_cast<duImage*>(result->GetResManager()->GetResObj(u"x", DU_RES_IMAGE));
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->GetBits(), nullptr);
      EXPECT_EQ(image->GetWidth(), 0);
      EXPECT_EQ(image->GetFrameCount(), 0);
    } else {
      EXPECT_EQ(result, nullptr);
    }
    // This runs after the cases that load as well. Their descriptions use directui too, so a
    // successful load leaves the keyword set as the first skin needs it.
    EXPECT_EQ(skin_test::summary(loaded.get()), before);
  }
}

TEST(SkinRefusals, NullAndEmptyArgumentsGiveNull) {
  skin_test::DebugLines lines;
  EXPECT_EQ(LoadStyleW(nullptr), nullptr);
  EXPECT_EQ(LoadStyleW(u""), nullptr);
  EXPECT_EQ(LoadStyleZipW(nullptr), nullptr);
  EXPECT_EQ(LoadStyleZipMemory(nullptr, 100), nullptr);
  // The pointer is good in this call and the next; the length of 0 or -5 alone is enough for null.
  EXPECT_EQ(LoadStyleZipMemory("PK", 0), nullptr);
  EXPECT_EQ(LoadStyleZipMemory("PK", -5), nullptr);
  // Unusable arguments are refused silently, unlike bad skins, which report one line each.
  EXPECT_TRUE(lines.lines().empty()) << lines.text();
  // A path without a folder and an archive that does not exist say so.
  EXPECT_EQ(LoadStyleW(u"config.xml"), nullptr);
  EXPECT_EQ(LoadStyleZipW(u"/nonexistent/skin.zip"), nullptr);
  // The capture was still empty above, so the two lines belong to the last two calls, one for
  // each.
  EXPECT_EQ(lines.lines().size(), 2u) << lines.text();
}

}  // namespace
