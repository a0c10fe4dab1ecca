// The self-extracting setup in a temporary home: the carried archive written and unpacked into the
// work folder, a second run that writes nothing but the temporary archive and does not pause,
// leftover archives in name order, and the installer started by absolute path without arguments.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <thread>

#include "deploy/archive/zip_archive.h"
#include "deploy/selfextract/setup_steps.h"
#include "platform/gdi/data_resource.h"
#include "platform/kernel/clock.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace {

using namespace vexo::deploy;

// The text must be valid UTF-8, since the result is dereferenced unchecked.
std::u16string wide(const std::string& s) { return *vexo::utf8_to_u16(s); }

// Gives each test its own home folder and a virtual clock, so the pause in the extraction ends
// when the test moves the clock, not after a real second.
class SetupSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before SetupWorkFolder, which finds its folder through the home set here.
    vexo::testing::use_home(home_);
    ::setenv("VEXO_STUB_RECORD", home_.file("stub.json").c_str(), 1);
    vexo::set_clock(&clock_);
    work_ = SetupWorkFolder();
  }
  void TearDown() override {
    // Clock and hook are global, while clock_ and the variables a hook captures belong to one
    // test, so both are taken out here.
    vexo::set_clock(nullptr);
    vexo::set_message_box_hook({});
  }

  // Spells the expected path out by hand instead of asking SetupWorkFolder, so the first test can
  // compare the two. Without a name it gives the folder itself.
  std::string work(const std::string& name = "") const {
    const std::string folder = home_.file(".local/share/vexotrader");
    return name.empty() ? folder : folder + "/" + name;
  }

  // Runs ExtractSetupArchives on a thread; advances the virtual clock past a pause when one comes.
  // Returns whether it paused.
  bool extract() {
    std::atomic<bool> done{false};
    std::thread runner([&] {
      ExtractSetupArchives(work_);
      done = true;
    });
    bool paused = false;
    // Either end is accepted: the extraction finished without a pause, or its thread now waits on
    // the virtual clock.
    EXPECT_TRUE(vexo::testing::wait_until([&] { return done.load() || vexo::timed_wait_count() > 0; }));
    if (!done && vexo::timed_wait_count() > 0) {
      paused = true;
      // Covers the whole 1000 ms pause; a smaller step would leave the thread waiting and the join
      // below would hang.
      clock_.advance(1000);
    }
    // The thread uses done by reference, so it must end before this function returns.
    runner.join();
    return paused;
  }

  vexo::testing::TempDir home_;
  vexo::VirtualClock clock_;
  std::u16string work_;
};

// A missing file gives 0, which matches no time the tests expect.
time_t mtime_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

TEST_F(SetupSteps, FirstRunUnpacksTheCarriedArchiveAndTheSecondOnlyRewritesIt) {
  ASSERT_EQ(work_, wide(work()));
  ASSERT_TRUE(WriteSetupArchive(work_));
  HRSRC carried = FindResourceW(nullptr, MAKEINTRESOURCEW(130), u"CUSTOM");
  ASSERT_NE(carried, nullptr);
  const std::string bytes(static_cast<const char*>(LockResource(LoadResource(nullptr, carried))),
                          SizeofResource(nullptr, carried));
  EXPECT_EQ(vexo::testing::read_file(work("vexotrader_setup.zip")), bytes);

  // Every file is new here, so there is a first write and with it the pause.
  EXPECT_TRUE(extract());
  EXPECT_FALSE(std::filesystem::exists(work("vexotrader_setup.zip")));
  std::string skin;
  // The expected file is the 7-character element 20 times, 140 bytes.
  for (int i = 0; i < 20; ++i) skin += "<skin/>";
  EXPECT_EQ(vexo::testing::read_file(work("fesko_trade_install_skin/config.xml")), skin);
  EXPECT_TRUE(std::filesystem::is_regular_file(work("empty.txt")));
  EXPECT_EQ(std::filesystem::file_size(work("empty.txt")), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(work("feskoTradeInstall").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  // Second run: the archive again, every item unchanged (one differs in seconds only): no pause,
  // nothing rewritten.
  const time_t item_time = mtime_of(work("empty.txt"));
  // Moves one file's time 40 seconds on. If the second run wrote the file again, this stamp would
  // be lost, so finding it afterwards shows that the file was left alone.
  const struct utimbuf later{item_time + 40, item_time + 40};
  ASSERT_EQ(::utime(work("fesko_trade_install_skin/config.xml").c_str(), &later), 0);
  ASSERT_TRUE(WriteSetupArchive(work_));
  EXPECT_FALSE(extract());
  EXPECT_EQ(mtime_of(work("fesko_trade_install_skin/config.xml")), item_time + 40);
  EXPECT_FALSE(std::filesystem::exists(work("vexotrader_setup.zip")));
}

TEST_F(SetupSteps, LeftoverArchivesAreUnpackedInNameOrderAndDeleted) {
  // Both archives hold order.txt, and b.zip is created first, so creation order and name order
  // differ. In name order a.zip is unpacked first and b.zip overwrites it, leaving "from b".
  const char* script = R"PY(
import sys, zipfile
for name, text in (('b.zip', 'from b'), ('a.zip', 'from a')):
    with zipfile.ZipFile(sys.argv[1] + '/' + name, 'w') as z:
        z.writestr('order.txt', text)
open(sys.argv[1] + '/broken.zip', 'wb').write(b'not an archive')
)PY";
  ASSERT_EQ(vexo::testing::run_python(script, {work()}).exit_code, 0);
  extract();
  EXPECT_EQ(vexo::testing::read_file(work("order.txt")), "from b");
  EXPECT_FALSE(std::filesystem::exists(work("a.zip")));
  EXPECT_FALSE(std::filesystem::exists(work("b.zip")));
  // An archive that cannot be opened is passed over before the deletion, so it stays.
  EXPECT_TRUE(std::filesystem::exists(work("broken.zip")));
}

TEST_F(SetupSteps, TheInstallerStartsByAbsolutePathWithoutArguments) {
  ASSERT_TRUE(WriteSetupArchive(work_));
  extract();
  ASSERT_TRUE(LaunchInstaller(work_));
  ASSERT_TRUE(vexo::testing::wait_until([&] { return std::filesystem::exists(home_.file("stub.json")); }));
  std::string record;
  // The file can exist before its text is complete, so the test waits for the closing bracket
  // before comparing.
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    record = vexo::testing::read_file(home_.file("stub.json"));
    return record.find(']') != std::string::npos;
  }));
  // The list has one element, the program's own path, which shows that no arguments followed it.
  EXPECT_EQ(record, "[\"" + work("feskoTradeInstall") + "\"]");
}

TEST_F(SetupSteps, WithoutAnInstallerTheUserIsTold) {
  std::u16string shown;
  // Stands in for the message box, so nobody has to click it away, and keeps the text for the
  // check.
  vexo::set_message_box_hook([&](HWND, const std::u16string& text, const std::u16string&, UINT) {
    shown = text;
    return 1;
  });
  // Nothing was unpacked in this test, so the work folder holds no installer to start.
  EXPECT_FALSE(LaunchInstaller(work_));
  EXPECT_EQ(shown, kInstallerNotStarted);
}

}  // namespace
