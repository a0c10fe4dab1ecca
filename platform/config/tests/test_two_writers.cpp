// Profile files and the registry store written by two processes at once (this test and
// vexo_files_peer): no write is lost and the file parses whole at every moment; writers killed at
// any moment leave the old or the new file, and the next write leaves no temporary file.
#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/config/profile.h"
#include "platform/config/registry.h"
#include "platform/kernel/process.h"
#include "platform/files/tests/share_case.h"
#include "platform/testing/peer_process.h"
#include "platform/testing/test_text.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::files_test::value_of;
using vexo::testing::ReportingPeer;
using vexo::testing::TempDir;

constexpr int kWrites = 1000;
constexpr int kPad = 1;
const char kSubkey[] = "Software\\Vexo\\Shared";

using vexo::testing::u16;

std::string peer_program() { return vexo::testing::own_folder() + "/vexo_files_peer"; }

// The lines of a file's text, each of which must end with CR LF; std::nullopt when the text is
// cut inside a line.
std::optional<std::vector<std::string>> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// How the writers of these tests write value number n under the name "<letter><n>".
struct ValueForm {
  int pad;        // letters after the number (value_of)
  bool registry;  // the store's form: name=sz:"value"
};

// The name of a line "<letter><n>=<value n>" in `form`; std::nullopt for any other line.
std::optional<std::string_view> value_name(std::string_view line, const ValueForm& form) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq < 2 || line[0] < 'a' || line[0] > 'z' ||
      line.find_first_not_of("0123456789", 1) != eq) {
    return std::nullopt;
  }
  std::string_view value = line.substr(eq + 1);
  if (form.registry) {
    if (value.size() < 5 || value.substr(0, 4) != "sz:\"" || value.back() != '"') return std::nullopt;
    value = value.substr(4, value.size() - 5);
  }
  const std::string_view number = line.substr(1, eq - 1);
  const size_t pad = static_cast<size_t>(form.pad);
  if (value.size() != number.size() + 2 + pad || value[0] != 'v' || value.substr(1, number.size()) != number ||
      value[number.size() + 1] != '-' || value.find_first_not_of('x', number.size() + 2) != std::string_view::npos) {
    return std::nullopt;
  }
  return line.substr(0, eq);
}

// The names of the values in a file whose every line is a section header, a value line in
// `form` or a line "next=..." (its name "next"). Fails the test (and returns what it found) when
// a line is anything else: a file cut short or mixed from two writes.
std::set<std::string> names_in(const std::string& text, const ValueForm& form) {
  std::set<std::string> names;
  const auto lines = lines_of(text);
  EXPECT_TRUE(lines.has_value()) << "the file ends inside a line";
  if (!lines) return names;
  for (const std::string& line : *lines) {
    std::optional<std::string_view> name = value_name(line, form);
    if (!name && line.rfind("next=", 0) == 0) name = "next";
    if (name) {
      EXPECT_TRUE(names.insert(std::string(*name)).second) << "twice: " << line;
    } else {
      EXPECT_TRUE(line.size() > 2 && line.front() == '[' && line.back() == ']')
          << "not a line of ours: " << line.substr(0, 80);
    }
  }
  return names;
}

// The registry store's file (UTF-16 with its mark) as 8-bit text; the tests write ASCII only, any
// other unit becomes '?'.
std::string registry_text(const std::string& file) {
  const std::string bytes = vexo::testing::read_file(file);
  EXPECT_TRUE(bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.compare(0, 2, "\xFF\xFE") == 0);
  std::string text(bytes.size() / 2 - (bytes.size() >= 2 ? 1 : 0), '?');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < text.size(); ++i) {
    if (in[2 * i + 3] == 0 && in[2 * i + 2] < 0x80) text[i] = static_cast<char>(in[2 * i + 2]);
  }
  return text;
}

int temporary_files(const std::string& folder) {
  int count = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    count += name.find(".~") != std::string::npos && name.size() > 4 &&
             name.compare(name.size() - 4, 4, ".tmp") == 0;
  }
  ::closedir(dir);
  return count;
}

// The names "<letter>0" .. "<letter><count - 1>".
std::set<std::string> numbered(char letter, int count) {
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) names.insert(letter + std::to_string(i));
  return names;
}

class TwoWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = dir_.path() + "/reg";
    setenv("VEXO_REGISTRY_DIR", store_.c_str(), 1);  // the peers inherit it
  }
  void TearDown() override { unsetenv("VEXO_REGISTRY_DIR"); }

  std::string registry_file() const { return store_ + "/HKEY_CURRENT_USER.ini"; }

  // HKEY_CURRENT_USER\<kSubkey>, created when missing; nullptr when it cannot be opened.
  static HKEY shared_key() {
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, u16(kSubkey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr);
    return status == ERROR_SUCCESS ? key : nullptr;
  }

  static bool set_value(HKEY key, const std::string& name, const std::u16string& value) {
    return RegSetValueExW(key, u16(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * 2)) == ERROR_SUCCESS;
  }

  // Python's configparser reads `file` (in `encoding`) and counts the values of `section` whose
  // "name=value" matches `form`: "<values> <matching>".
  static std::string python_count(const std::string& file, const char* encoding, const char* section,
                                  const std::string& form) {
    auto r = vexo::testing::run_python(
        "import configparser,re,sys\n"
        "c=configparser.ConfigParser(interpolation=None,delimiters=('=',)); c.optionxform=str\n"
        "c.read(sys.argv[1],encoding=sys.argv[2])\n"
        "s=c[sys.argv[3]]\n"
        "print(len(s), sum(1 for k,v in s.items() if re.fullmatch(sys.argv[4],k+'='+v)))\n",
        {file, encoding, section, form});
    EXPECT_EQ(r.exit_code, 0);
    return r.out;
  }

  TempDir dir_ = TempDir::in_memory();
  std::string store_;
};

// Checks the file after write `i` of this process while the other writes: every line is whole,
// this process's latest value is in, and no value has gone (the count never falls).
void check_while_writing(const std::string& text, const ValueForm& form, int i, size_t& values) {
  size_t count = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "the file ends inside a line after write " << i;
    const std::string_view line(text.data() + start, end - start);
    if (value_name(line, form)) {
      ++count;
    } else {
      ASSERT_TRUE(line.size() > 2 && line.front() == '[' && line.back() == ']') << "after write " << i << ": " << line;
    }
    start = end + 2;
  }
  ASSERT_NE(text.find("\r\nt" + std::to_string(i) + "="), std::string::npos) << "write " << i << " lost";
  ASSERT_GE(count, values) << "a value was lost before write " << i;
  values = count;
}

// This process writes t0 .. t999 with `write` while the peer writes p0 .. p999 as `command`
// says, checking the file (`text` reads it) after each of its writes; in the end every value of
// both is in the file once.
template <class Write, class Text>
void write_alongside_the_peer(const std::vector<std::string>& command, const ValueForm& form, Write write,
                              Text text, const std::string& fifo) {
  ReportingPeer peer(fifo);
  std::vector<std::string> args = {command[0], peer.fifo()};
  args.insert(args.end(), command.begin() + 1, command.end());
  ASSERT_TRUE(peer.start(peer_program(), args));
  ASSERT_EQ(peer.next_line(), "0");  // the peer is writing
  size_t values = 0;
  for (int i = 0; i < kWrites; ++i) {
    ASSERT_TRUE(write(i));
    ASSERT_NO_FATAL_FAILURE(check_while_writing(text(), form, i, values));
  }
  int reported = 1;
  while (peer.next_line()) ++reported;
  EXPECT_EQ(peer.wait(), 0);
  EXPECT_EQ(reported, kWrites);
  std::set<std::string> all = numbered('p', kWrites);
  all.merge(numbered('t', kWrites));
  EXPECT_EQ(names_in(text(), form), all);
}

TEST_F(TwoWriters, ProfileKeysOfTwoProcessesAreAllKept) {
  const std::string file = dir_.file("shared.ini");
  write_alongside_the_peer(
      {"profile", file, "p", "0", std::to_string(kWrites), std::to_string(kPad)}, ValueForm{kPad, false},
      [&](int i) {
        const std::u16string key = u"t" + u16(std::to_string(i));
        return WritePrivateProfileStringW(u"s", key.c_str(), value_of(i, kPad).c_str(), u16(file).c_str()) != FALSE;
      },
      [&] { return vexo::testing::read_file(file); }, dir_.file("fifo"));
  EXPECT_EQ(python_count(file, "gbk", "s", "([pt])([0-9]+)=v\\2-x{" + std::to_string(kPad) + "}"), "2000 2000\n");
  EXPECT_EQ(temporary_files(dir_.path()), 0);
}

TEST_F(TwoWriters, RegistryValuesOfTwoProcessesAreAllKept) {
  HKEY key = shared_key();
  ASSERT_NE(key, nullptr);
  write_alongside_the_peer(
      {"registry", kSubkey, "p", "0", std::to_string(kWrites), std::to_string(kPad)}, ValueForm{kPad, true},
      [&](int i) { return set_value(key, "t" + std::to_string(i), value_of(i, kPad)); },
      [&] { return registry_text(registry_file()); }, dir_.file("fifo"));
  EXPECT_EQ(python_count(registry_file(), "utf-16", kSubkey, "([pt])([0-9]+)=sz:\"v\\2-x{" + std::to_string(kPad) + "}\""),
            "2000 2000\n");
  RegCloseKey(key);
  EXPECT_EQ(temporary_files(store_), 0);
}

// The files created in a folder, as inotify reports them.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) : folder_(folder) {
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_CREATE), 0);
  }
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Waits until a temporary file of a writer is in the folder; false after 30 s without one.
  bool wait_for_temporary_file() {
    alignas(inotify_event) char events[8192];
    while (::read(fd_, events, sizeof events) > 0) {
    }
    if (temporary_files(folder_) > 0) return true;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) return false;
      const ssize_t n = ::read(fd_, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        const std::string name = event->len > 0 ? event->name : "";
        if (name.find(".~") != std::string::npos) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  std::string folder_;
  int fd_ = -1;
};

// Writers killed one after the other at a random moment of their writes. Each is a fork of one
// serving peer and writes keys k<next>, k<next+1> ... after those already in the file, so a whole
// file holds exactly k0 .. k<m-1>: the old file or one of the new ones.
class KilledWriters : public TwoWriters {
 protected:
  static constexpr int kRounds = 100;
  static constexpr int kBigPad = 100;

  // Runs the rounds: `command` is the peer's command to write from key `next`, `names` reads the
  // file's value names, `next_write` is the next write of this process after the kill.
  template <class Command, class Names, class NextWrite>
  void run_rounds(const std::string& folder, Command command, Names names, NextWrite next_write) {
    ReportingPeer peer(dir_.file("fifo"));
    ASSERT_TRUE(peer.start(peer_program(), {"serve", peer.fifo(), peer.command_fifo()}));
    FolderWatch creations(folder);
    std::mt19937 random(21);
    int next = 0;
    int kills_leaving_a_temporary_file = 0;
    for (int round = 0; round < kRounds; ++round) {
      ASSERT_TRUE(peer.send(command(next)));
      const std::optional<pid_t> writer = vexo::testing::writer_pid(peer.next_line());
      ASSERT_TRUE(writer.has_value());
      int last = -1;
      for (int seen = 1 + static_cast<int>(random() % 4); seen > 0; --seen) {
        const std::optional<std::string> line = peer.next_line();
        ASSERT_TRUE(line.has_value() && *line != "ended") << "the writer stopped in round " << round;
        last = std::stoi(*line);
      }
      // Every other kill waits until the writer has its temporary file, so the next write has a
      // stale one to remove.
      if (round % 2 == 1) {
        ASSERT_TRUE(creations.wait_for_temporary_file()) << "round " << round;
      }
      ASSERT_TRUE(vexo::terminate_process(*writer));
      for (std::optional<std::string> line = peer.next_line(); line != "ended"; line = peer.next_line()) {
        ASSERT_TRUE(line.has_value()) << "the peer ended in round " << round;
      }
      std::set<std::string> found = names();
      found.erase("next");
      const int m = static_cast<int>(found.size());
      ASSERT_GT(m, last) << "a reported write is missing in round " << round;
      ASSERT_EQ(found, numbered('k', m)) << "round " << round;
      kills_leaving_a_temporary_file += temporary_files(folder) > 0;
      ASSERT_TRUE(next_write(round));
      ASSERT_EQ(temporary_files(folder), 0) << "round " << round;
      next = m;
    }
    EXPECT_EQ(peer.wait(), 0);
    RecordProperty("kills_leaving_a_temporary_file", kills_leaving_a_temporary_file);
    RecordProperty("values_written", next);
    EXPECT_GT(kills_leaving_a_temporary_file, 0) << "no kill left a temporary file to clean up";
  }
};

TEST_F(KilledWriters, ProfileFilesStayWhole) {
  const std::string file = dir_.file("killed.ini");
  run_rounds(
      dir_.path(),
      [&](int next) {
        return std::vector<std::string>{"profile", file, "k", std::to_string(next), "1000000",
                                        std::to_string(kBigPad)};
      },
      [&] { return names_in(vexo::testing::read_file(file), ValueForm{kBigPad, false}); },
      [&](int round) {
        return WritePrivateProfileStringW(u"t", u"next", u16(std::to_string(round)).c_str(), u16(file).c_str()) != FALSE;
      });
}

TEST_F(KilledWriters, RegistryStoreStaysWhole) {
  HKEY key = shared_key();
  ASSERT_NE(key, nullptr);
  run_rounds(
      store_,
      [&](int next) {
        return std::vector<std::string>{"registry", kSubkey, "k", std::to_string(next), "1000000",
                                        std::to_string(kBigPad)};
      },
      [&] { return names_in(registry_text(registry_file()), ValueForm{kBigPad, true}); },
      [&](int round) { return set_value(key, "next", u16(std::to_string(round))); });
  RegCloseKey(key);
}

}  // namespace
