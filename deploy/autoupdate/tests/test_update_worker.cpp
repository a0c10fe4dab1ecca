// The updater's worker in a temporary home with stub product programs (copies of a program that
// records its starts and runs until killed) and packages written by Python's zipfile and signed
// with the openssl tool: name order, unchanged files, the version file, refused packages, the
// product's processes, and a stop at every item boundary.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "deploy/autoupdate/autoupdate_dlg.h"
#include "deploy/autoupdate/update_worker.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/process.h"
#include "platform/shell/signature.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/window_icons.h"
#include "platform/gdi/icon.h"
#include "platform/window/messagebox.h"
#include "platform/window/window.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace vexo::autoupdate;
using vexo::testing::read_file;
using vexo::testing::run;
using vexo::testing::write_file;

// Dereferences the conversion's result unchecked, so the tests may pass only valid UTF-8 here;
// narrow() below has the same precondition for UTF-16.
std::u16string wide(const std::string& s) { return *vexo::utf8_to_u16(s); }
std::string narrow(const std::u16string& s) { return *vexo::u16_to_utf8(s); }

// One item of a package: name, content, time (year .. second, local) and Unix mode.
struct Entry {
  std::string name;
  std::string data;
  // Comma-separated integers that the zip script turns into the entry's date tuple, so no spaces,
  // month names or leading text.
  std::string time = "2024,1,2,9,30,0";
  // The full Unix mode, file type included: 0100644 is a regular file, 0100755 an executable one
  // and 0120777 a symbolic link.
  int mode = 0100644;
};

// Arguments are the output path, then groups of four: name, content, time and decimal mode.
// create_system 3 marks the entry as made on Unix, which gives the upper 16 bits of external_attr
// their meaning as the mode; without it a link or an executable bit would not be recognisable in
// the package.
constexpr char kMakeZip[] = R"PY(
import sys, zipfile
out = sys.argv[1]
args = sys.argv[2:]
with zipfile.ZipFile(out, 'w') as z:
    for i in range(0, len(args), 4):
        name, data, when, mode = args[i], args[i + 1], args[i + 2], int(args[i + 3])
        info = zipfile.ZipInfo(name, tuple(int(x) for x in when.split(',')))
        info.create_system = 3
        info.external_attr = mode << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data.encode('utf-8'))
)PY";

// Prints one value of an ini file. A missing file, section or key gives "<missing>" and a file
// that cannot be parsed gives "<unreadable>", so neither can be mistaken for an empty value.
constexpr char kReadVersion[] = R"PY(
import configparser, sys
p = configparser.ConfigParser(interpolation=None, strict=False)
try:
    p.read(sys.argv[1], encoding='gbk')
except Exception as e:
    print('<unreadable>', end='')
    sys.exit(0)
print(p.get(sys.argv[2], sys.argv[3], fallback='<missing>'), end='')
)PY";

class UpdateWorkerTest : public ::testing::Test {
 protected:
  // Builds the world the worker needs: a home folder with update/, two key pairs, a virtual clock,
  // a recorder for message boxes and a window to receive the worker's final message. The home
  // folder comes first because the later paths lie in it.
  void SetUp() override {
    vexo::testing::use_home(home_);
    fs::create_directories(Home("update"));
    ::setenv("VEXO_STUB_STARTS", home_.file("starts.txt").c_str(), 1);
    // Both keys are valid Ed25519 keys, but only the publisher's public half is installed below. A
    // package signed by "stranger" thus has a well-formed signature that must still be refused.
    for (const char* name : {"publisher", "stranger"}) {
      ASSERT_EQ(run({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out", home_.file(std::string(name) + ".key")})
                    .exit_code, 0);
    }
    ASSERT_EQ(run({"/usr/bin/openssl", "pkey", "-in", home_.file("publisher.key"), "-pubout", "-out",
                   home_.file("publisher.pem")}).exit_code, 0);
    vexo::set_publisher_key_file(wide(home_.file("publisher.pem")));
    // Timed waits now follow clock_, so a test has to advance it or the worker's one-second pause
    // would not end by itself.
    vexo::set_clock(&clock_);
    // The hook answers in place of a user, so a failure message does not hold up the run. It is
    // called on the worker's thread, hence the lock around boxes_.
    vexo::set_message_box_hook([this](HWND, const std::u16string& text, const std::u16string& caption, UINT) {
      std::lock_guard<std::mutex> lock(boxes_mutex_);
      boxes_.push_back(narrow(caption) + "|" + narrow(text));
      return IDOK;
    });
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"UpdateWorkerTest";
    RegisterClassW(&wc);
    // Stands in for the dialog as the target of the worker's WM_COMMAND IDCANCEL; Update() reads
    // that message from its queue.
    window_ = CreateWindowExW(0, u"UpdateWorkerTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // The stubs, the restarted ones included.
    for (const vexo::ProcessEntry& process : vexo::list_processes()) {
      // rfind with position 0 is a prefix test. The added slash keeps a folder whose name merely
      // begins with this home's name from matching.
      if (narrow(process.exe_path).rfind(home_.path() + "/", 0) == 0) vexo::terminate_process(process.pid);
    }
    DestroyWindow(window_);
    // The hook holds `this` and the clock is a member, so both must be taken out before the
    // fixture is destroyed.
    vexo::set_message_box_hook({});
    vexo::set_clock(nullptr);
    vexo::set_publisher_key_file(u"");
  }

  // Without a name the result ends with '/', the form the worker needs because it appends names
  // directly to the home folder.
  std::string Home(const std::string& name = "") const { return home_.file("app") + "/" + name; }

  // Writes update/<name> and, unless `signer` is empty, its signature.
  void Package(const std::string& name, const std::vector<Entry>& entries, const std::string& signer = "publisher") {
    std::vector<std::string> args = {Home("update/" + name)};
    for (const Entry& e : entries) {
      // Four arguments per entry, in the order the script steps through them; changing one side
      // alone shifts all entries after the first.
      args.insert(args.end(), {e.name, e.data, e.time, std::to_string(e.mode)});
    }
    ASSERT_EQ(vexo::testing::run_python(kMakeZip, args).exit_code, 0);
    // An empty signer leaves the package without a .sig file, which is the unsigned case.
    if (!signer.empty()) Sign(name, signer);
  }
  void Sign(const std::string& name, const std::string& signer = "publisher") {
    const std::string path = Home("update/" + name);
    // -rawin signs the file's own bytes rather than a digest made beforehand. The signature goes
    // beside the package as <name>.sig, so any later change to the package makes it invalid.
    ASSERT_EQ(run({"/usr/bin/openssl", "pkeyutl", "-sign", "-rawin", "-inkey", home_.file(signer + ".key"), "-in", path,
                   "-out", path + ".sig"}).exit_code, 0);
  }

  // A copy of the stub product as `path`, started; its process id.
  pid_t StartStub(const std::string& path, bool start = true) {
    fs::create_directories(fs::path(path).parent_path());
    // Each product program is a real copy, since processes are told apart by the path of their
    // executable. Overwriting lets a test place the same program again.
    fs::copy_file(vexo::testing::bin_dir() + "/vexoupdate_stub_product", path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all);
    // Only the file is placed: enough for the product to be found and restarted, with no process
    // for the worker to stop.
    if (!start) return 0;
    // The argument marks a start made by the test. RestartProduct passes none, and Restarts()
    // tells the two apart by it.
    const pid_t pid = vexo::start_process(wide(path), {u"--running"});
    EXPECT_NE(pid, 0);
    // Returning before the process list shows the stub under its own path could let the worker
    // look for the product too early and miss it.
    EXPECT_TRUE(vexo::testing::wait_until([&] { return Runs(pid, path); }));
    return pid;
  }
  static bool Runs(pid_t pid, const std::string& path) {
    // Compares the path as well as the process id, so an id reused by another program does not
    // count as the stub still running.
    for (const vexo::ProcessEntry& process : vexo::list_processes()) {
      if (process.pid == pid && narrow(process.exe_path) == path) return true;
    }
    return false;
  }
  // The lines of the stubs' start records that came without an argument (the restarts).
  std::vector<std::string> Restarts() {
    std::vector<std::string> lines;
    const std::string text = fs::exists(home_.file("starts.txt")) ? read_file(home_.file("starts.txt")) : "";
    size_t start = 0;
    // Takes only lines that end in a newline, so a record that is still being written is not
    // counted yet.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      if (line.find("--running") == std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  std::shared_ptr<UpdateShared> Shared() {
    auto shared = std::make_shared<UpdateShared>();
    shared->home = wide(Home());
    // A manual-reset event, not signalled: once set, it stays set and ends each later wait of the
    // worker too, not just the first.
    shared->stop = vexo::share_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    shared->notify = window_;
    return shared;
  }
  // Runs the worker on its thread until it posts its end, moving the virtual clock whenever a
  // thread waits on it; then starts the product as the dialog does.
  void Update(std::shared_ptr<UpdateShared> shared = nullptr) {
    if (shared == nullptr) shared = Shared();
    // The runner shares the state with the test, which can therefore still read shared->home after
    // the worker has ended.
    UpdateRunner runner(shared);
    ASSERT_TRUE(runner.Start());
    bool ended = false;
    // Each poll drains the posted commands and moves the clock on. The 50 ms step is taken only
    // while something waits on the clock, so a one-second pause passes in about 20 polls instead
    // of a real second.
    EXPECT_TRUE(vexo::testing::wait_until([&] {
      MSG msg;
      while (PeekMessageW(&msg, window_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ended = ended || msg.wParam == IDCANCEL;
      if (vexo::timed_wait_count() > 0) clock_.advance(50);
      return ended;
    }));
    // Called only after the end was seen or the wait gave up. Stopping earlier would clear
    // `running` and cut the run short.
    EXPECT_TRUE(runner.Stop());
    // Counted before the restart, because the new process writes its record at some later moment;
    // the wait below looks for one line more than this.
    const size_t before = Restarts().size();
    if (RestartProduct(shared->home)) {
      EXPECT_TRUE(vexo::testing::wait_until([&] { return Restarts().size() > before; }));
    }
  }
  std::string Version(const std::string& key = "system") {
    // Reads through Python instead of the platform's own profile functions, so a fault shared by
    // writing and reading cannot hide.
    return vexo::testing::run_python(kReadVersion, {Home("update/version.cache"), "version", key}).out;
  }
  std::vector<std::string> Boxes() {
    // Returns a copy made under the lock, so the caller can compare it while the worker's thread
    // may still add to the original.
    std::lock_guard<std::mutex> lock(boxes_mutex_);
    return boxes_;
  }
  static ino_t Inode(const std::string& path) {
    struct stat info {};
    // Gives 0 for a file that is gone, so a deleted file cannot compare equal to the number taken
    // earlier.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }

  vexo::testing::TempDir home_;
  vexo::VirtualClock clock_;
  HWND window_ = nullptr;
  // Guards boxes_, which the message box hook fills from the worker's thread.
  std::mutex boxes_mutex_;
  std::vector<std::string> boxes_;
};

// Covers a full successful run: the right process stopped, packages applied in order, the version
// advanced, the used files removed and the product started once.
TEST_F(UpdateWorkerTest, PackagesApplyInNameOrderAndTheVersionAdvances) {
  const pid_t product = StartStub(Home("vexoTrader"));
  // Has the same file name as the product but another folder; it must survive because processes
  // are matched by full path.
  const pid_t elsewhere = StartStub(home_.file("other/vexoTrader"));
  // Only system may change, from 5 to 8603. The update value shows that the file is edited and not
  // written anew.
  write_file(Home("update/version.cache"), "[version]\r\nsystem=5\r\nupdate=7\r\n[file]\r\nnumber=0\r\n");
  write_file(Home("update/tmp"), "8603");
  // The installed copy of same.txt has the time, size and CRC of both packages' copies.
  Package("2.zip", {{"a.txt", "two"}, {"same.txt", "same", "2023,5,6,7,8,0"}, {"sub/deep/c.txt", "two-c"}});
  // The packages are created out of order on purpose. By bytes the names sort as 1.zip, 10.zip,
  // 1_a_package..., 2.zip, since '.' is below '0' and '0' below '_'. So a.txt becomes "one", then
  // "ten", then "two"; numeric order would leave "ten".
  Package("1.zip", {{"a.txt", "one", "2024,1,1,8,0,0"}, {"b.txt", "one-b"}, {"same.txt", "same", "2023,5,6,7,8,0"}});
  Package("10.zip", {{"a.txt", "ten", "2024,1,3,8,0,0"}});
  Package("1_a_package_name_longer_than_nineteen.zip", {{"long.txt", "whole name"}});
  write_file(Home("same.txt"), "same");
  // Sets the installed file's time to 7:08:30 while both packages say 7:08:00, so the file has to
  // count as unchanged although the seconds differ. The -1 lets mktime work out summer time
  // itself, as the packages hold local time.
  ASSERT_EQ(vexo::testing::run_python("import os, sys, time\nt = time.mktime((2023,5,6,7,8,30,0,0,-1))\n"
                                      "os.utime(sys.argv[1], (t, t))", {Home("same.txt")}).exit_code, 0);
  const ino_t same = Inode(Home("same.txt"));

  Update();
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_EQ(read_file(Home("a.txt")), "two") << "1.zip, 10.zip, 2.zip: byte order of the names";
  EXPECT_EQ(read_file(Home("b.txt")), "one-b");
  EXPECT_EQ(read_file(Home("long.txt")), "whole name");
  EXPECT_EQ(read_file(Home("sub/deep/c.txt")), "two-c");
  EXPECT_EQ(Inode(Home("same.txt")), same) << "an unchanged file is not written again";
  EXPECT_EQ(Version(), "8603");
  EXPECT_EQ(Version("update"), "7") << "the other values stay";
  EXPECT_FALSE(fs::exists(Home("update/tmp")));
  for (const char* name : {"1.zip", "2.zip", "10.zip", "1.zip.sig"}) EXPECT_FALSE(fs::exists(Home("update/") + name)) << name;

  EXPECT_FALSE(Runs(product, Home("vexoTrader"))) << "the product was stopped";
  EXPECT_TRUE(Runs(elsewhere, home_.file("other/vexoTrader"))) << "another installation's program runs on";
  // One record holding just the program's path proves a single restart without arguments.
  EXPECT_EQ(Restarts(), std::vector<std::string>{"[\"" + Home("vexoTrader") + "\"]"});
}

// With no packages the loop over them is empty and the run goes straight to the version step.
TEST_F(UpdateWorkerTest, WithoutPackagesTheVersionFileFollowsUpdateTmp) {
  StartStub(Home("vexoTrader"), false);
  const struct {
    const char* tmp;  // null: no file
    const char* system;
  } cases[] = {{"42", "42"}, {nullptr, "5"}, {"abc", "5"}, {"", "5"}, {"12x", "5"}, {"123456789", "123456789"}};
  for (const auto& c : cases) {
    write_file(Home("update/version.cache"), "[version]\r\nsystem=5\r\n");
    if (c.tmp != nullptr) write_file(Home("update/tmp"), c.tmp);
    Update();
    EXPECT_EQ(Version(), c.system) << (c.tmp ? c.tmp : "<no tmp>");
    // update/tmp is used up even when its content is refused, so a bad value is not read again on
    // the next run.
    EXPECT_FALSE(fs::exists(Home("update/tmp")));
  }
  EXPECT_EQ(Restarts().size(), std::size(cases));
}

// In each case 1.zip is good, 2.zip is bad and 3.zip is good, which shows that work before the
// failure stays and nothing after it is touched.
TEST_F(UpdateWorkerTest, APackageThatIsNotThePublishersOrNotSafeStopsTheRun) {
  StartStub(Home("vexoTrader"), false);
  const struct {
    const char* what;
    std::function<void()> make;  // writes update/2.zip
    const char* named;           // what the message names
  } cases[] = {
      {"unsigned", [&] { Package("2.zip", {{"a.txt", "two"}}, ""); }, "2.zip"},
      {"signed by a stranger", [&] { Package("2.zip", {{"a.txt", "two"}}, "stranger"); }, "2.zip"},
      {"truncated after signing",
       [&] {
         Package("2.zip", {{"a.txt", "two"}, {"b.txt", std::string(5000, 'b')}});
         // Halving the file after it was signed leaves a genuine signature that no longer fits the
         // content.
         fs::resize_file(Home("update/2.zip"), fs::file_size(Home("update/2.zip")) / 2);
       },
       "2.zip"},
      {"signed, not an archive",
       [&] {
         write_file(Home("update/2.zip"), "not a zip at all");
         // The signature is valid here, so this case passes the signature check and fails when the
         // archive is opened.
         Sign("2.zip");
       },
       "2.zip"},
      {"a symbolic link", [&] { Package("2.zip", {{"a.txt", "two"}, {"link", "/etc/passwd", "2024,1,2,9,30,0", 0120777}}); },
       "link"},
      {"a name that climbs out", [&] { Package("2.zip", {{"a.txt", "two"}, {"sub/..", "x"}}); }, "sub/.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty home folder, so files left by the one before cannot satisfy
    // its checks; the product has to be placed again for the same reason.
    fs::remove_all(Home());
    fs::create_directories(Home("update"));
    StartStub(Home("vexoTrader"), false);
    write_file(Home("update/version.cache"), "[version]\r\nsystem=5\r\n");
    write_file(Home("update/tmp"), "6");
    Package("1.zip", {{"one.txt", "one"}});
    c.make();
    Package("3.zip", {{"three.txt", "three"}});
    boxes_.clear();
    // The start records lie outside the app folder and survive its removal, so the count grows
    // from case to case and only the difference matters.
    const size_t restarts = Restarts().size();

    Update();
    // Exactly one message: the run ends at the first failure and does not go on to report others.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"错误|升级错误: " + std::string(c.named)});
    EXPECT_EQ(read_file(Home("one.txt")), "one") << "the earlier package applied";
    EXPECT_FALSE(fs::exists(Home("update/1.zip")));
    EXPECT_TRUE(fs::exists(Home("update/2.zip"))) << "the failed package stays";
    EXPECT_TRUE(fs::exists(Home("update/3.zip"))) << "later packages stay";
    EXPECT_FALSE(fs::exists(Home("three.txt")));
    // symlink_status looks at the link itself. Following it would test the link's target instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Home("link"))));
    // The version step is reached only when each package has applied, so both version.cache and
    // update/tmp are left as they were.
    EXPECT_EQ(Version(), "5");
    EXPECT_TRUE(fs::exists(Home("update/tmp"))) << "the version waits for the next run";
    EXPECT_EQ(Restarts().size(), restarts + 1) << "the product is restarted all the same";
  }
}

// For "../escape.txt" the test expects the file as escape.txt in the home folder. For the second
// name it checks only that nothing lands beside that folder.
TEST_F(UpdateWorkerTest, NamesThatClimbOutAreWrittenInsideTheHomeFolder) {
  StartStub(Home("vexoTrader"), false);
  Package("1.zip", {{"../escape.txt", "x"}, {"a/../../b/../escape2.txt", "y"}});
  Update();
  EXPECT_FALSE(fs::exists(home_.file("escape.txt")));
  EXPECT_FALSE(fs::exists(home_.file("escape2.txt")));
  EXPECT_EQ(read_file(Home("escape.txt")), "x");
}

// Both programs run, but only the one FindProductExe picks counts as the product: vexoStudio is
// stopped and restarted, and vexoTrader keeps running.
TEST_F(UpdateWorkerTest, VexoStudioBesideVexoTraderIsTheProduct) {
  const pid_t trader = StartStub(Home("vexoTrader"));
  const pid_t studio = StartStub(Home("vexoStudio"));
  EXPECT_EQ(FindProductExe(wide(Home())), u"vexoStudio");
  Update();
  EXPECT_FALSE(Runs(studio, Home("vexoStudio")));
  EXPECT_TRUE(Runs(trader, Home("vexoTrader")));
  EXPECT_EQ(Restarts(), std::vector<std::string>{"[\"" + Home("vexoStudio") + "\"]"});
  // A folder that does not exist gives an empty name, which the worker and RestartProduct take to
  // mean that there is no product.
  EXPECT_EQ(FindProductExe(wide(home_.file("nothing/"))), u"");
}

// A stop requested at each item boundary of a many-item package: every file is whole, old or
// new (Python's hashlib), the package and the version wait for the next run.
TEST_F(UpdateWorkerTest, AStopAtAnyItemLeavesEveryFileOldOrNew) {
  constexpr int kItems = 8;
  StartStub(Home("vexoTrader"), false);
  std::vector<Entry> entries;
  for (int i = 0; i < kItems; ++i) {
    // Each item has its own letter and length, such as 20000 times 'A' for item 0 and 20001 times
    // 'B' for item 1, so mixed-up or cut-off content cannot pass for the right one.
    entries.push_back({"f" + std::to_string(i) + ".dat", std::string(20000 + i, static_cast<char>('A' + i))});
  }
  // Prints one letter per file: 'o' for the old content, 'n' for the new and '?' for anything
  // else, such as a partly written file.
  const char* kHashes = R"PY(
import hashlib, sys
folder, items = sys.argv[1], int(sys.argv[2])
out = []
for i in range(items):
    data = open('%s/f%d.dat' % (folder, i), 'rb').read()
    old = ('old%d' % i).encode()
    new = bytes([65 + i]) * (20000 + i)
    h = hashlib.sha256(data).digest()
    out.append('o' if h == hashlib.sha256(old).digest() else 'n' if h == hashlib.sha256(new).digest() else '?')
print(''.join(out), end='')
)PY";
  // The last round uses kItems, an index no item has, so the hook never fires and the run must
  // complete. It shows that the setup itself would apply everything.
  for (int stop_at = 0; stop_at <= kItems; ++stop_at) {
    SCOPED_TRACE(stop_at);
    // Puts the files back to their old content, since the previous round has already updated some
    // of them.
    for (int i = 0; i < kItems; ++i) write_file(Home("f" + std::to_string(i) + ".dat"), "old" + std::to_string(i));
    write_file(Home("update/version.cache"), "[version]\r\nsystem=5\r\n");
    write_file(Home("update/tmp"), "6");
    Package("1.zip", entries);
    // A fresh state for each round: the flag and the event of the last one are already used up.
    auto shared = Shared();
    // The stop comes as the button's does: the run is flagged and the stop event set.
    std::weak_ptr<UpdateShared> weak = shared;
    // The hook is stored in the state it needs. Holding that state by a shared_ptr would form a
    // cycle and it would never be freed, so the hook keeps a weak_ptr and locks it when called.
    shared->before_item = [weak, stop_at](const std::u16string&, int32_t item) {
      if (item != stop_at) return;
      if (auto held = weak.lock()) {
        held->running = false;
        SetEvent(held->stop.get());
      }
    };
    UpdateRunner runner(shared);
    ASSERT_TRUE(runner.Start());
    EXPECT_TRUE(vexo::testing::wait_until([&] {
      if (vexo::timed_wait_count() > 0) clock_.advance(50);
      MSG msg;
      // Discards the worker's end message, which would otherwise stay queued on the window for the
      // next round.
      while (PeekMessageW(&msg, window_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
      }
      // A stopped run posts no message, so the loop ends on the cleared flag; a completed run sets
      // `finished` instead.
      return !shared->running || shared->finished;
    }));
    EXPECT_TRUE(runner.Stop()) << "the worker has ended";
    const std::string states = vexo::testing::run_python(kHashes, {Home(), std::to_string(kItems)}).out;
    // The hook runs before the item is written, so item stop_at stays old: a stop at 3 must give
    // "nnnooooo".
    EXPECT_EQ(states, std::string(stop_at, 'n') + std::string(kItems - stop_at, 'o'));
    if (stop_at < kItems) {
      EXPECT_TRUE(fs::exists(Home("update/1.zip")));
      EXPECT_EQ(Version(), "5");
    } else {
      EXPECT_FALSE(fs::exists(Home("update/1.zip")));
      EXPECT_EQ(Version(), "6");
    }
    fs::remove(Home("update/tmp"));
  }
}

// The dialog as the program runs it, modal on the headless display, with a thread that moves
// the virtual clock whenever something waits on it (the dialog's timer, the worker's pause).
class UpdateDialog : public UpdateWorkerTest {
 protected:
  void TearDown() override {
    // The dialog hooks capture the test's local variables by reference, so the hook is removed
    // before anything else is taken down.
    vexo::testing::set_dialog_hook({});
    UpdateWorkerTest::TearDown();
  }
  INT_PTR RunDialog(CvexoAutoUpdateDlg& dialog) {
    std::atomic<bool> done{false};
    // DoModal occupies this thread until the dialog ends, so a second thread has to move the
    // clock. Without it timer 1 would not fire and the dialog would stay open.
    std::thread pump([&] {
      while (!done) {
        if (vexo::timed_wait_count() > 0) clock_.advance(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const INT_PTR result = dialog.DoModal();
    // Set only after the dialog has ended, because the worker's pause and the stop may still need
    // the clock until then; the thread must be joined before `done` goes out of scope.
    done = true;
    pump.join();
    return result;
  }
  std::string Text(HWND window) {
    WCHAR buffer[256] = {};
    // Holds at most 255 characters and the terminating zero; longer text is cut off.
    GetWindowTextW(window, buffer, 256);
    return narrow(buffer);
  }
};

TEST_F(UpdateDialog, ShowsItsLineAppliesThePackagesAndRestartsTheProduct) {
  StartStub(Home("vexoTrader"));
  write_file(Home("update/tmp"), "9");
  // The second entry is executable, to show that the mode in the package reaches the written file.
  Package("1.zip", {{"a.txt", "one"}, {"bin/tool", "tool", "2024,1,2,9,30,0", 0100755}});
  std::string caption, line, button;
  HWND dialog_window = nullptr;
  // Runs while the dialog is open. The texts must be copied here, because the window no longer
  // exists once DoModal has returned.
  vexo::testing::set_dialog_hook([&](HWND dialog) {
    dialog_window = dialog;
    caption = Text(dialog);
    line = Text(GetWindow(dialog, GW_CHILD));  // the line comes first in the template
    button = Text(GetDlgItem(dialog, IDCANCEL));
    const std::string folder = vexo::testing::binary_dir() + "/autoupdate_png";
    fs::create_directories(folder);
    EXPECT_TRUE(vexo::testing::save_window_png(dialog, wide(folder + "/dialog.png")));
  });
  CvexoAutoUpdateDlg dialog(wide(Home()));
  // The test presses nothing: IDCANCEL comes from the worker, whose end takes the same path as the
  // button.
  EXPECT_EQ(RunDialog(dialog), IDCANCEL);
  EXPECT_EQ(caption, "升级助手");
  EXPECT_EQ(line, "正在安装升级包....");
  EXPECT_EQ(button, "取 消");
  EXPECT_TRUE(dialog.WorkerEndedBeforeRestart());
  EXPECT_TRUE(dialog.ProductStarted());
  EXPECT_EQ(read_file(Home("a.txt")), "one");
  EXPECT_EQ(fs::status(Home("bin/tool")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(Version(), "9");
  // The dialog reports the start at once, but the new process writes its record later.
  EXPECT_TRUE(vexo::testing::wait_until([&] { return Restarts().size() == 1; }));
  EXPECT_EQ(Restarts(), std::vector<std::string>{"[\"" + Home("vexoTrader") + "\"]"});
}

// Python: the 32 x 32 BGRA rows (premultiplied; argv[2] "down" when the last row comes first) of
// the icon the dialog's window carries, against the program's 128.ico as PIL reads it. Prints the
// first differing pixels.
constexpr char kSameIcon[] = R"PY(
import sys
from PIL import Image
raw = open(sys.argv[1], 'rb').read()
want = Image.open(sys.argv[3]).convert('RGBA')
misses = []
for y in range(32):
    row = 31 - y if sys.argv[2] == 'down' else y
    for x in range(32):
        b, g, r, a = raw[(row * 32 + x) * 4:(row * 32 + x) * 4 + 4]
        R, G, B, A = want.getpixel((x, y))
        expected = (R * A // 255, G * A // 255, B * A // 255, A)
        if any(abs(p - q) > 1 for p, q in zip((r, g, b, a), expected)):
            misses.append('%d,%d %s want %s' % (x, y, (r, g, b, a), expected))
print(' '.join(misses[:4]))
)PY";

// The pixels of an icon as 32 x 32 BGRA rows, and whether its last row comes first.
bool icon_pixels(HICON icon, std::string* bytes, bool* bottom_up) {
  ICONINFO info{};
  // GetIconInfo creates copies of both bitmaps, which the caller owns and has to delete, whatever
  // the checks below decide.
  if (!icon || !GetIconInfo(icon, &info)) return false;
  DIBSECTION dib{};
  // GetObjectW fills a whole DIBSECTION only for a bitmap with directly readable bits. The
  // remaining checks fix the size and depth, so that copying 32 * 32 * 4 = 4096 bytes stays within
  // the bitmap.
  const bool ok = GetObjectW(info.hbmColor, sizeof dib, &dib) >= static_cast<int>(sizeof dib) && dib.dsBm.bmWidth == 32 &&
                  dib.dsBm.bmHeight == 32 && dib.dsBm.bmBitsPixel == 32 && dib.dsBm.bmBits != nullptr;
  if (ok) {
    bytes->assign(static_cast<const char*>(dib.dsBm.bmBits), 32 * 32 * 4);
    *bottom_up = dib.dsBmih.biHeight > 0;
  }
  // The pixels belong to this bitmap, so it is deleted only after they have been copied.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return ok;
}

TEST_F(UpdateDialog, ItsWindowCarriesTheProgramsIcon128AsBigAndSmallIcon) {
  StartStub(Home("vexoTrader"));
  HICON big = nullptr, small = nullptr, drag = nullptr;
  std::string pixels;
  bool bottom_up = false;
  vexo::testing::set_dialog_hook([&](HWND dialog) {
    big = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0));
    small = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));
    drag = reinterpret_cast<HICON>(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0));
    // The pixels are read while the window still exists; the comparison with the .ico file can
    // wait until the dialog has closed.
    EXPECT_TRUE(icon_pixels(big, &pixels, &bottom_up));
  });
  CvexoAutoUpdateDlg dialog(wide(Home()));
  EXPECT_EQ(RunDialog(dialog), IDCANCEL);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(small, big);
  EXPECT_EQ(drag, big);
  write_file(Home("icon.bgra"), pixels);
  // The script prints the mismatches joined by spaces, so a lone newline means that no pixel
  // differs by more than 1 in any channel.
  EXPECT_EQ(vexo::testing::run_python(kSameIcon, {Home("icon.bgra"), bottom_up ? "down" : "up",
                                                  vexo::testing::source_dir() + "/terminal/shell/res/128.ico"})
                .out,
            "\n");
}

TEST_F(UpdateDialog, TheCancelButtonStopsTheWorkerBeforeTheProductStarts) {
  StartStub(Home("vexoTrader"), false);
  write_file(Home("update/tmp"), "9");
  // All four files differ from the package, so the worker would write each of them if it were not
  // stopped.
  for (int i = 0; i < 4; ++i) write_file(Home("f" + std::to_string(i)), "old");
  Package("1.zip", {{"f0", "new"}, {"f1", "new"}, {"f2", "new"}, {"f3", "new"}});
  HWND dialog_window = nullptr;
  vexo::testing::set_dialog_hook([&](HWND dialog) { dialog_window = dialog; });
  CvexoAutoUpdateDlg dialog(wide(Home()));
  // At item 2 the user presses "取 消"; the worker is held there until the stop reaches it.
  dialog.runner().shared().before_item = [&](const std::u16string&, int32_t item) {
    if (item != 2) return;
    // Posted and not sent: the worker carries on to its wait below instead of blocking until the
    // UI thread has handled the button.
    PostMessageW(dialog_window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog_window, IDCANCEL)));
    // Holds the worker at item 2 until the stop sets the event. The flag is cleared before that,
    // so the worker then sees it and leaves before writing the item: f0 and f1 are new, f2 and f3
    // old.
    WaitForSingleObject(dialog.runner().shared().stop.get(), INFINITE);
  };
  EXPECT_EQ(RunDialog(dialog), IDCANCEL);
  EXPECT_TRUE(dialog.WorkerEndedBeforeRestart());
  EXPECT_TRUE(dialog.ProductStarted());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(read_file(Home("f" + std::to_string(i))), i < 2 ? "new" : "old") << i;
  EXPECT_TRUE(fs::exists(Home("update/1.zip")));
  // The home folder began without a version.cache and the stopped run never reached the version
  // step, so there is still none.
  EXPECT_EQ(Version(), "<missing>");
  EXPECT_TRUE(vexo::testing::wait_until([&] { return Restarts().size() == 1; }));
}

}  // namespace
