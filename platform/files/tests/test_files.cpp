// File handles, folder operations, searches with Windows wildcards, the program's paths and the
// path helper.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/tests/files_test_util.h"
#include "platform/testing/test_text.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::testing::read_file;
using vexo::testing::TempDir;
using vexo::testing::write_file;

using vexo::testing::u16;
using vexo::testing::utf8;

using vexo::files_test::entry_exists;

// Shares reading and writing but not deleting, so a test can hold a reading and a writing handle
// on one path together. The POSIX open from fcntl.h is visible here as well; the std::string
// argument is what selects this overload.
HANDLE open(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileW(u16(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads from the handle's current position, so a caller that has just written must seek back
// first. A failed read ends the loop just like the end of the file does; callers notice it only
// because the text comes out short.
std::string read_all(HANDLE h) {
  std::string out;
  char buf[7];  // small on purpose: several reads
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  return out;
}

// Each row gives a pattern, a name and whether they match. In "SH*.*" against "SH" both the star
// and the ".*" part match nothing, while "*.cache" still insists on its dot, so "codelistcache"
// fails.
TEST(FilePattern, WindowsWildcardRules) {
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  } cases[] = {
      {u"*.*", u"SH600000.quote", true},
      {u"*.*", u"SH600000", true},  // "*.*" takes names without a dot too
      {u"*.*", u".", true},
      {u"*.*", u"..", true},
      {u"*.*", u".hidden", true},
      {u"*", u"a.b.c", true},
      {u"SH*.*", u"SH600000", true},
      {u"SH*.*", u"SH600000.quote", true},
      {u"SH*.*", u"sh600000.QUOTE", true},  // case is ignored
      {u"SH*.*", u"SH", true},
      {u"SH*.*", u"SZ000001.quote", false},
      {u"SH*.*", u"XSH600000", false},
      {u"*.cache", u"codelist.cache", true},
      {u"*.cache", u"LASTMARKET.CACHE", true},
      {u"*.cache", u".cache", true},
      {u"*.cache", u"a.b.cache", true},
      {u"*.cache", u"codelist.cache.bak", false},
      {u"*.cache", u"codelistcache", false},
      {u"*.quote", u"SH600000_20260105.quote", true},
      {u"*.txt", u"a.txt.gz", false},
      {u"*txt", u"a.txt", true},
      {u"?", u"a", true},
      {u"?", u"ab", false},
      {u"a?", u"a", true},  // '?' at the end may match nothing
      {u"a?", u"ab", true},
      {u"a?", u"abc", false},
      {u"??.txt", u"a.txt", true},  // and before a dot
      {u"??.txt", u"abc.txt", false},
      {u"?.txt", u"ab.txt", false},
      {u"*.", u"README", true},  // "*." takes names without a dot
      {u"*.", u"a.txt", false},
      {u"20261217.txt", u"20261217.TXT", true},
      {u"20261217.txt", u"20261217.txt.1", false},
      {u"中*.*", u"中文.txt", true},
      {u"*.q*", u"x.y.quote", true},
      {u"*.q*", u"x.txt", false},
  };
  // The rows share one EXPECT line, so the message prints pattern and name to show which of them
  // failed.
  for (const Case& c : cases) {
    EXPECT_EQ(vexo::match_file_pattern(c.pattern, c.name), c.match) << utf8(c.pattern) << " vs " << utf8(c.name);
  }
}

// One handle carries its file position through the whole test, so the expected numbers depend on
// the steps before them. Inserting or moving a step shifts the results that follow.
TEST(Files, CreateReadWriteSeekSize) {
  TempDir dir;
  std::string path = dir.file("SH600000.quote");
  // A leftover error value is planted so that the check after the open proves success really
  // resets it.
  SetLastError(1234);
  HANDLE h = open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // Handle values have to fit in 32 bits, so that a round trip through a DWORD loses nothing.
  EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu);

  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "hello", 5, &n, nullptr));
  EXPECT_EQ(n, 5u);
  // The position was 5 after "hello". Moving to 10 and writing one byte leaves bytes 5 to 9 as a
  // gap and makes the size 11.
  EXPECT_EQ(SetFilePointer(h, 10, nullptr, FILE_BEGIN), 10u);
  EXPECT_TRUE(WriteFile(h, "X", 1, &n, nullptr));  // past the end: the gap reads as zeros
  // Starts as 99 so that a call that left the high part unwritten would be noticed.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(h, &high), 11u);
  EXPECT_EQ(high, 0u);
  // The length 11 is passed explicitly because the text holds NUL characters; without it the
  // string would end after "hello".
  EXPECT_EQ(read_file(path), std::string("hello\0\0\0\0\0X", 11));

  // Size 11 minus 1 is position 10, the byte holding 'X'. Reading it moves the position to 11, the
  // end of the file.
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 10u);
  char c = 0;
  EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(c, 'X');
  EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));  // at the end: success with 0 bytes
  EXPECT_EQ(n, 0u);

  // From position 11 this would land at -9, before the start of the file.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 11u);  // a refused move moves nothing
  // 7 is none of the three move methods, so the call is refused whatever the distance.
  EXPECT_EQ(SetFilePointer(h, 1, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // 32-bit positions without the high part; beyond them it is refused.
  EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_BEGIN), 0x7FFFFFFFu);
  // 0x7FFFFFFF twice gives 0xFFFFFFFE, the last position below the value that
  // INVALID_SET_FILE_POINTER uses. Two more would be 0x100000000, which no longer fits in the
  // 32-bit result.
  EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // With the high part: 4 GiB + 3, then the file ends there (sparse).
  high = 1;
  // The high part is both input and output: 1 and 3 together mean 0x100000003, and the new
  // position comes back split the same way.
  EXPECT_EQ(SetFilePointer(h, 3, reinterpret_cast<LONG*>(&high), FILE_BEGIN), 3u);
  EXPECT_EQ(high, 1u);
  // The file ends at the current position, so the seek just before decides the new size.
  // GetFileSize then reports it in two halves, 3 and 1.
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, &high), 3u);
  EXPECT_EQ(high, 1u);
  LONG back = -1;  // move by -2^32 - 1 ... as a 64-bit distance
  // High part -1 and low part -4 (0xFFFFFFFC) together form the 64-bit distance -4. From
  // 0x100000003 that leads to 0xFFFFFFFF, so the low half is all ones and the high half becomes 0.
  EXPECT_EQ(SetFilePointer(h, -4, &back, FILE_CURRENT), 0xFFFFFFFFu);
  EXPECT_EQ(back, 0);
  EXPECT_EQ(GetLastError(), NO_ERROR);  // INVALID_SET_FILE_POINTER here is a real position

  // Cutting at 5 drops the gap, the 'X' and the sparse tail, which is why the file reads "hello"
  // again at the end.
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  EXPECT_TRUE(vexo_platform_close_file_handle(h));
  EXPECT_EQ(read_file(path), "hello");
}

// After a successful open the last error still carries information: with OPEN_ALWAYS and
// CREATE_ALWAYS it is ERROR_ALREADY_EXISTS if the file was there before, and ERROR_SUCCESS if it
// was created.
TEST(Files, Dispositions) {
  TempDir dir;
  std::string path = dir.file("a.txt");
  write_file(path, "old content");

  HANDLE h = open(path, GENERIC_WRITE, CREATE_NEW);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  h = open(path, GENERIC_READ, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(read_all(h), "old content");
  vexo_platform_close_file_handle(h);

  // Opens the existing file and empties it, in contrast to OPEN_ALWAYS above, which kept "old
  // content".
  h = open(path, GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  // No count is asked for here; the null pointer has to be accepted, and the content read back
  // below shows that the bytes arrived.
  WriteFile(h, "new", 3, nullptr, nullptr);
  vexo_platform_close_file_handle(h);
  EXPECT_EQ(read_file(path), "new");

  h = open(dir.file("b.txt"), GENERIC_WRITE, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  vexo_platform_close_file_handle(h);

  // Truncating needs write access. With GENERIC_READ alone the request is invalid, and the same
  // disposition succeeds two lines later with GENERIC_WRITE.
  EXPECT_EQ(open(path, GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  h = open(path, GENERIC_WRITE, TRUNCATE_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  vexo_platform_close_file_handle(h);
  EXPECT_EQ(read_file(path), "");

  // The rows separate a missing file (ERROR_FILE_NOT_FOUND) from a missing folder on the way to it
  // (ERROR_PATH_NOT_FOUND). The last row uses an existing file, so only its disposition 0 can be
  // the reason for the refusal.
  struct Failure {
    std::string path;
    DWORD disposition;
    DWORD error;
  } failures[] = {
      {dir.file("missing.txt"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {dir.file("missing.txt"), TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
      {dir.file("nofolder/x.txt"), OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {dir.file("nofolder/x.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {dir.path(), OPEN_EXISTING, ERROR_ACCESS_DENIED},  // a folder
      {dir.file("a.txt"), 0, ERROR_INVALID_PARAMETER},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(open(f.path, GENERIC_READ | GENERIC_WRITE, f.disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), f.error);
  }
  // The failed opens above must not have created the file as a side effect.
  EXPECT_FALSE(entry_exists(dir.file("missing.txt")));
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  // A high surrogate with no low one after it is not valid UTF-16, so the name cannot be turned
  // into a UTF-8 path.
  EXPECT_EQ(CreateFileW(u"a\xD800", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

// Builds the folders with backslashes and checks them with forward slashes. If a backslash were
// kept as an ordinary character, the calls could create entries with odd names in one folder and
// the last check would fail.
TEST(Files, BackslashesSeparate) {
  TempDir dir;
  std::u16string base = u16(dir.path());
  EXPECT_TRUE(CreateDirectoryW((base + u"\\data").c_str(), nullptr));
  // A trailing separator after the new folder's name is accepted.
  EXPECT_TRUE(CreateDirectoryW((base + u"\\data\\SH600000\\").c_str(), nullptr));
  HANDLE h = CreateFileW((base + u"\\data\\SH600000\\SH600000.quote").c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  vexo_platform_close_file_handle(h);
  EXPECT_TRUE(entry_exists(dir.file("data/SH600000/SH600000.quote")));
}

// Each handle permits only what it was opened for, and a value that is closed, foreign or of the
// other kind is refused by the file and search calls.
TEST(Files, AccessAndHandleChecks) {
  TempDir dir;
  std::string path = dir.file("f");
  write_file(path, "abc");
  char buf[4];
  // Starts as 7 so that the check for 0 proves a refused write clears the count.
  DWORD n = 7;
  HANDLE r = open(path, GENERIC_READ, OPEN_EXISTING);
  HANDLE w = open(path, GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  EXPECT_NE(r, w);
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadFile(w, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // A closed handle stays invalid, also when its slot is reused.
  EXPECT_TRUE(vexo_platform_close_file_handle(r));
  EXPECT_FALSE(vexo_platform_close_file_handle(r));
  HANDLE again = open(path, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  // The old value must differ from the new one; otherwise a stale copy of it would silently read
  // from the newly opened file.
  EXPECT_NE(again, r);
  EXPECT_FALSE(ReadFile(r, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(r, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(read_all(again), "abc");

  // Values that are not file handles of this table.
  for (HANDLE other : {HANDLE(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x40100001),
                       reinterpret_cast<HANDLE>(0x20000000)}) {
    EXPECT_FALSE(vexo_platform_close_file_handle(other));
    EXPECT_FALSE(ReadFile(other, buf, 1, &n, nullptr));
  }
  // A search handle is not a file handle, and the other way round.
  WIN32_FIND_DATAW data;
  // A search handle is opened while the file handle w is still valid, so the refusals below come
  // from the kind of handle and not from its being closed.
  HANDLE search = FindFirstFileW(u16(dir.file("*")).c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ReadFile(search, buf, 1, &n, nullptr));
  EXPECT_FALSE(FindNextFileW(w, &data));
  EXPECT_FALSE(FindClose(w));
  EXPECT_TRUE(FindClose(search));
  vexo_platform_close_file_handle(w);
  vexo_platform_close_file_handle(again);
}

// Many threads open, write, read and close at once; one reads through a handle that another
// thread closes meanwhile (the read finishes on the still-open file).
TEST(Files, HandlesFromManyThreads) {
  TempDir dir;
  // The workers only count failures; the count is compared on the main thread after they have been
  // joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        // Each thread and round has its own file, and the text written is the path itself. A
        // mix-up between handles would therefore show as wrong content.
        std::string path = dir.file("t" + std::to_string(t) + "_" + std::to_string(i));
        HANDLE h = open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
        DWORD n = 0;
        std::string text = path;
        // The order matters: the write leaves the position at the end, so without the seek back to
        // 0 read_all would return an empty string.
        if (h == INVALID_HANDLE_VALUE || !WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) ||
            SetFilePointer(h, 0, nullptr, FILE_BEGIN) != 0 || read_all(h) != text ||
            !vexo_platform_close_file_handle(h)) {
          ++failures;
        }
      }
    });
  }
  std::string shared = dir.file("shared");
  // 1 MiB is 16 blocks of the 64 KiB buffer used below, so each successful read before the end
  // fills the buffer completely.
  write_file(shared, std::string(1 << 20, 's'));
  HANDLE h = open(shared, GENERIC_READ, OPEN_EXISTING);
  // Runs against the read loop below without any ordering on purpose. The close may come before
  // the first read, between two reads, during one or after the last.
  std::thread closer([h] { vexo_platform_close_file_handle(h); });
  std::string got;
  std::vector<char> buf(1 << 16);
  DWORD n = 0;
  while (ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr) && n > 0) got.append(buf.data(), n);
  // Must be joined before the final check, which expects that this thread has already closed the
  // handle.
  closer.join();
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // Each read looks the handle up anew: whole reads until the close, then none.
  EXPECT_EQ(got.size() % (1u << 16), 0u);
  // Anything from 0 to 16 blocks is correct, depending on when the close happened. What is not
  // allowed is a partial block or foreign bytes.
  EXPECT_LE(got.size(), 1u << 20);
  EXPECT_EQ(got, std::string(got.size(), 's'));
  EXPECT_FALSE(vexo_platform_close_file_handle(h));
}

// The two vectors run in parallel: names[i] is the UTF-8 form of the name in data[i].
struct FindResult {
  std::vector<std::string> names;
  std::vector<WIN32_FIND_DATAW> data;
  DWORD error = 0;  // of FindFirstFileW when it failed
};

// Collects a whole search in the order it is delivered and checks its ending along the way. If the
// search cannot start, both vectors stay empty and error tells why; otherwise error stays 0.
FindResult find_all(const std::u16string& pattern) {
  FindResult r;
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) {
    r.error = GetLastError();
    return r;
  }
  // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
  // asked for.
  do {
    r.names.push_back(utf8(d.cFileName));
    r.data.push_back(d);
  } while (FindNextFileW(h, &d));
  // Tells a normal end of the search from a failure halfway. It has to be read before FindClose,
  // which might change the last error.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  return r;
}

TEST(Find, PatternsOverAFolder) {
  TempDir dir;
  for (const char* name : {"SH600000.quote", "sh600001.quote", "SZ000001.quote", "SH600002", "codelist.cache",
                           "lastmarket.CACHE", "a", "ab"}) {
    write_file(dir.file(name), "12345");
  }
  ASSERT_EQ(::mkdir(dir.file("SHsub").c_str(), 0755), 0);
  // A search covers one folder only, so this file must not appear in any result, not even for
  // "*.*".
  write_file(dir.file("SHsub/inner.quote"), "x");
  // The byte 0xFF cannot occur in UTF-8, so the name has no UTF-16 form. That is why "*.txt" below
  // expects no names at all, although this file ends in .txt.
  write_file(dir.file("\xFF.txt"), "not UTF-8, left out");
  std::u16string base = u16(dir.path()) + u"\\";

  // The order of names is part of the expectation: the dot entries first, then the rest sorted
  // without regard to case, so "sh600001.quote" stands between "SH600000.quote" and "SH600002".
  struct Case {
    std::u16string pattern;
    std::vector<std::string> names;
  } cases[] = {
      {u"*.*", {".", "..", "a", "ab", "codelist.cache", "lastmarket.CACHE", "SH600000.quote", "sh600001.quote",
                "SH600002", "SHsub", "SZ000001.quote"}},
      {u"*", {".", "..", "a", "ab", "codelist.cache", "lastmarket.CACHE", "SH600000.quote", "sh600001.quote",
              "SH600002", "SHsub", "SZ000001.quote"}},
      {u"SH*.*", {"SH600000.quote", "sh600001.quote", "SH600002", "SHsub"}},
      {u"*.cache", {"codelist.cache", "lastmarket.CACHE"}},
      {u"?", {"a"}},
      {u"a?", {"a", "ab"}},
      {u"SH600000.QUOTE", {"SH600000.quote"}},
      {u"*.txt", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.pattern));
    FindResult r = find_all(base + c.pattern);
    EXPECT_EQ(r.names, c.names);
    // A pattern that matches nothing fails at the first call with ERROR_FILE_NOT_FOUND; it does
    // not start an empty search.
    EXPECT_EQ(r.error, c.names.empty() ? ERROR_FILE_NOT_FOUND : 0u);
  }

  FindResult all = find_all(base + u"*.*");
  // Eight files, the folder SHsub and the two dot entries make 11; the file with the unconvertible
  // name is not counted.
  ASSERT_EQ(all.names.size(), 11u);
  time_t now = std::time(nullptr);
  for (size_t i = 0; i < all.names.size(); ++i) {
    const WIN32_FIND_DATAW& d = all.data[i];
    bool folder = all.names[i] == "." || all.names[i] == ".." || all.names[i] == "SHsub";
    EXPECT_EQ(d.dwFileAttributes, folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE) << all.names[i];
    EXPECT_EQ(d.nFileSizeLow, folder ? 0u : 5u);
    // The two halves form a count of 100 ns ticks since 1601. Dividing by 10000000 gives seconds,
    // and subtracting the 11644473600 seconds between 1601 and 1970 gives Unix time.
    uint64_t ticks = (uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
    int64_t unix_seconds = static_cast<int64_t>(ticks / 10000000) - 11644473600LL;
    EXPECT_LE(std::llabs(unix_seconds - now), 600) << all.names[i];
  }

  EXPECT_EQ(find_all(base + u"missing\\*.*").error, ERROR_PATH_NOT_FOUND);
  // Wildcards are accepted in the last part of the path only; in a folder name they make the whole
  // name invalid.
  EXPECT_EQ(find_all(base + u"S*\\*.*").error, ERROR_INVALID_NAME);
  EXPECT_EQ(find_all(base).error, ERROR_FILE_NOT_FOUND);  // a trailing separator names nothing
}

TEST(Find, SymbolicLinksAreMarked) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0755), 0);
  // The targets are relative and are resolved from the folder holding the links. "nowhere" does
  // not exist, which makes the second link a dangling one.
  ASSERT_EQ(::symlink("real", dir.file("linkdir").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.file("linkdead").c_str()), 0);
  FindResult r = find_all(u16(dir.path()) + u"/link*");
  ASSERT_EQ(r.names, (std::vector<std::string>{"linkdead", "linkdir"}));
  // With no target to look at, a dead link is reported as a file; a link to a folder keeps the
  // directory flag. Both carry the reparse flag.
  EXPECT_EQ(r.data[0].dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(r.data[1].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(r.data[1].dwReserved0, IO_REPARSE_TAG_SYMLINK);
  EXPECT_EQ(GetFileAttributesW(u16(dir.file("linkdir")).c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  // Removing a folder link removes the link, not the folder it points to.
  EXPECT_TRUE(RemoveDirectoryW(u16(dir.file("linkdir")).c_str()));
  EXPECT_FALSE(entry_exists(dir.file("linkdir")));
  EXPECT_TRUE(entry_exists(dir.file("real")));
}

// The steps build on each other: "a" is copied to "b", moved over "c", renamed to "d", moved into
// "sub" and deleted there. Each refused call in between must leave this chain untouched.
TEST(FileOps, CopyMoveDelete) {
  TempDir dir;
  auto w = [&](const std::string& name) { return u16(dir.file(name)); };
  write_file(dir.file("a"), "alpha");
  write_file(dir.file("c"), "charlie");
  // An unusual mode and a time far in the past make it visible that the copy takes both from its
  // source; a freshly created file would have the current time.
  ASSERT_EQ(::chmod(dir.file("a").c_str(), 0640), 0);
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("a").c_str(), old_times, 0), 0);

  // The last argument TRUE refuses an existing target. "b" does not exist yet, so this copy
  // succeeds, and the same flag makes the next copy onto "b" fail.
  EXPECT_TRUE(CopyFileW(w("a").c_str(), w("b").c_str(), TRUE));
  EXPECT_EQ(read_file(dir.file("b")), "alpha");
  struct stat st;
  ASSERT_EQ(::stat(dir.file("b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

  EXPECT_FALSE(CopyFileW(w("c").c_str(), w("b").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(read_file(dir.file("b")), "alpha");
  EXPECT_TRUE(CopyFileW(w("c").c_str(), w("b").c_str(), FALSE));
  EXPECT_EQ(read_file(dir.file("b")), "charlie");

  struct CopyFailure {
    std::string from, to;
    DWORD error;
  } copy_failures[] = {
      {"missing", "x", ERROR_FILE_NOT_FOUND},
      {"nofolder/missing", "x", ERROR_PATH_NOT_FOUND},
      {"a", "nofolder/x", ERROR_PATH_NOT_FOUND},
      {".", "x", ERROR_ACCESS_DENIED},
  };
  for (const CopyFailure& f : copy_failures) {
    SCOPED_TRACE(f.from + " -> " + f.to);
    EXPECT_FALSE(CopyFileW(w(f.from).c_str(), w(f.to).c_str(), FALSE));
    EXPECT_EQ(GetLastError(), f.error);
  }

  // Without MOVEFILE_REPLACE_EXISTING an existing target stops the move, and both files keep their
  // content.
  EXPECT_FALSE(MoveFileExW(w("a").c_str(), w("c").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(read_file(dir.file("a")), "alpha");
  EXPECT_EQ(read_file(dir.file("c")), "charlie");
  EXPECT_TRUE(MoveFileExW(w("a").c_str(), w("c").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_FALSE(entry_exists(dir.file("a")));
  EXPECT_EQ(read_file(dir.file("c")), "alpha");
  EXPECT_TRUE(MoveFileExW(w("c").c_str(), w("d").c_str(), 0));
  EXPECT_FALSE(MoveFileExW(w("missing").c_str(), w("e").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileExW(w("d").c_str(), w("nofolder/e").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A flag outside the accepted set is refused before anything moves; "d" is still in place for
  // the move into "sub" later.
  EXPECT_FALSE(MoveFileExW(w("d").c_str(), w("e").c_str(), 0x100));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  EXPECT_TRUE(CreateDirectoryW(w("sub").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(w("sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(w("x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(MoveFileExW(w("d").c_str(), w("sub/d").c_str(), 0));
  // A folder must be empty to be removed, and "d" has just been moved into it. The next calls
  // check that files and folders each need their own removal function.
  EXPECT_FALSE(RemoveDirectoryW(w("sub").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(DeleteFileW(w("sub").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveDirectoryW(w("sub/d").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_TRUE(DeleteFileW(w("sub/d").c_str()));
  EXPECT_FALSE(DeleteFileW(w("sub/d").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(w("nofolder/d").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryW(w("sub").c_str()));
  EXPECT_FALSE(RemoveDirectoryW(w("sub").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // No temporary file of a copy is left behind, failed or not.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  // The directory iterator promises no order, so the names are sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"b"}));
}

TEST(FileOps, Attributes) {
  TempDir dir;
  write_file(dir.file("rw"), "x");
  write_file(dir.file("ro"), "x");
  // Without any write permission bit the file is reported as read-only.
  ASSERT_EQ(::chmod(dir.file("ro").c_str(), 0444), 0);
  struct Case {
    std::string path;
    DWORD attributes;
    DWORD error;
  } cases[] = {
      {dir.path(), FILE_ATTRIBUTE_DIRECTORY, 0},
      {dir.file("rw"), FILE_ATTRIBUTE_ARCHIVE, 0},
      {dir.file("ro"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0},
      {dir.file("missing"), INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {dir.file("missing/x"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Clears what the previous row left behind, since the rows that succeed expect the error to be
    // 0.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(u16(c.path).c_str()), c.attributes);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(ProgramPaths, ModuleFileName) {
  char16_t buf[1024];
  // The returned length does not count the terminator, so the string is built from exactly n
  // characters.
  DWORD n = GetModuleFileNameW(nullptr, buf, 1024);
  ASSERT_GT(n, 0u);
  std::string program = utf8(std::u16string(buf, n));
  EXPECT_EQ(program, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(std::filesystem::path(program).filename(), "vexoplatform_tests");

  // The address of a function in the shared library leads to that library's module handle, not to
  // the program's.
  HMODULE library = vexo::module_from_address(reinterpret_cast<const void*>(&CreateFileW));
  ASSERT_NE(library, nullptr);
  n = GetModuleFileNameW(library, buf, 1024);
  ASSERT_GT(n, 0u);
  std::string library_path = utf8(std::u16string(buf, n));
  EXPECT_EQ(std::filesystem::path(library_path).filename(), "libvexoplatform.so");
  EXPECT_EQ(std::filesystem::path(library_path).parent_path(), std::filesystem::path(program).parent_path());

  // An address of the program itself names the program.
  static int in_program = 0;
  // A static variable lives in the program's own image; the address of an ordinary local would be
  // on the stack and belong to no module.
  n = GetModuleFileNameW(vexo::module_from_address(&in_program), buf, 1024);
  EXPECT_EQ(utf8(std::u16string(buf, n)), program);

  // Cut to the buffer, with a terminator.
  SetLastError(0);
  // A buffer of 5 holds 4 characters and the terminator, yet the result is 5, the buffer size. A
  // result equal to the size together with the error marks a cut name.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u16(program.substr(0, 4)));

  EXPECT_EQ(vexo::module_from_address(nullptr), nullptr);
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x10), buf, 1024), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ProgramPaths, CurrentAndTempFolders) {
  TempDir dir;
  // The current folder is reported with symbolic links resolved, so the expected path has to be
  // resolved as well.
  std::string real = std::filesystem::canonical(dir.path()).string();
  char16_t saved[4096];
  // The current folder belongs to the whole process. It is saved here and set back below, so that
  // later tests with relative paths are not affected.
  DWORD saved_len = GetCurrentDirectoryW(4096, saved);
  ASSERT_GT(saved_len, 0u);

  EXPECT_TRUE(SetCurrentDirectoryW(u16(dir.path()).c_str()));
  // With too little room the result is the size needed including the terminator; with enough room
  // it is the length without it. The same path thus gives size() + 1 here and size() below.
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), real.size() + 1);
  char16_t small[2];
  EXPECT_EQ(GetCurrentDirectoryW(2, small), real.size() + 1);
  char16_t buf[4096];
  EXPECT_EQ(GetCurrentDirectoryW(4096, buf), real.size());
  EXPECT_EQ(utf8(buf), real);

  write_file(dir.file("file"), "x");
  EXPECT_FALSE(SetCurrentDirectoryW(u16(dir.file("file")).c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(SetCurrentDirectoryW(u16(dir.file("missing")).c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(SetCurrentDirectoryW(saved));

  const char* old_tmp = std::getenv("TMPDIR");
  // Copies the value, because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  std::string restore = old_tmp ? old_tmp : "";
  ::setenv("TMPDIR", "/var/tmp/vexo", 1);
  // The 13 characters of TMPDIR plus the separator added at the end make 14.
  EXPECT_EQ(GetTempPathW(4096, buf), 14u);
  EXPECT_EQ(utf8(buf), "/var/tmp/vexo/");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(GetTempPathW(4096, buf), 5u);
  EXPECT_EQ(utf8(buf), "/tmp/");
  // "/tmp/" needs 5 characters and a terminator, so a buffer of 3 gets the required size 6 as its
  // answer.
  EXPECT_EQ(GetTempPathW(3, buf), 6u);
  // If TMPDIR was not set at the start, the unsetenv above has already restored that state.
  if (old_tmp) ::setenv("TMPDIR", restore.c_str(), 1);
}

// A safe component is a single name that cannot lead to another folder. "..." is an ordinary name
// and passes, while separators, wildcards, control characters, an embedded NUL and lone surrogate
// halves are refused; a complete surrogate pair is accepted.
TEST(Path, SafeComponents) {
  struct Case {
    std::u16string name;
    bool safe;
  } cases[] = {
      {u"SH600000", true}, {u"普通测试账号", true}, {u"a.b", true}, {u"...", true}, {u"x\U0001F600", true},
      {u"", false}, {u".", false}, {u"..", false}, {u"a/b", false}, {u"a\\b", false}, {u"/", false},
      {u"a*b", false}, {u"a?b", false}, {u"a:b", false}, {u"a|b", false}, {u"a\x01", false},
      {u"a\x7F", false}, {std::u16string(u"a\0b", 3), false}, {u"x\xD800", false}, {u"\xDC00x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(vexo::is_safe_component(c.name), c.safe) << utf8(c.name);
}

// Joining leaves exactly one forward slash at each joint and turns backslashes around, but a
// separator at the end of the last piece stays. An empty piece adds no separator.
TEST(Path, JoinAndConvert) {
  struct Case {
    std::u16string got;
    std::u16string want;
  } cases[] = {
      {vexo::path_join(u"/opt/vexo/", u"config"), u"/opt/vexo/config"},
      {vexo::path_join(u"/opt/vexo", u"config", u"vexotrader.conf"), u"/opt/vexo/config/vexotrader.conf"},
      {vexo::path_join(u"/opt/vexo", u"\\cache\\market\\"), u"/opt/vexo/cache/market/"},
      {vexo::path_join(u"C:\\vexo\\", u"data"), u"C:/vexo/data"},
      {vexo::path_join(u"a//", u"//b"), u"a/b"},
      {vexo::path_join(u"/", u"a"), u"/a"},
      {vexo::path_join(u"", u"a"), u"a"},
      {vexo::path_join(u"a", u""), u"a"},
      {vexo::path_join(u"/a", u"/etc/passwd"), u"/a/etc/passwd"},  // never taken as absolute
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(c.got), utf8(c.want));

  EXPECT_EQ(vexo::path_join_safe(u"/base", u"SH600000"), u"/base/SH600000");
  EXPECT_EQ(vexo::path_join_safe(u"/base", u"SH", u"600000.quote"), u"/base/SH/600000.quote");
  // An empty result stands for refusal. One bad piece refuses the whole path, as with "../../etc"
  // after the harmless "a".
  EXPECT_FALSE(vexo::path_join_safe(u"/base", u".."));
  EXPECT_FALSE(vexo::path_join_safe(u"/base", u"a", u"../../etc"));
  EXPECT_FALSE(vexo::path_join_safe(u"/base", u""));

  EXPECT_EQ(vexo::native_path(u"C:\\vexo\\log\\20261217.txt"), "C:/vexo/log/20261217.txt");
  // The expected bytes are the UTF-8 form of the two characters, three bytes each.
  EXPECT_EQ(vexo::native_path(u"/tmp/系统"), "/tmp/\xE7\xB3\xBB\xE7\xBB\x9F");
  EXPECT_FALSE(vexo::native_path(u"/tmp/\xD800"));
  // The length 8 keeps the NUL and the "b" after it in the string. As a C string the path would
  // stop at "/tmp/a" and name a different file, so the conversion refuses it.
  EXPECT_FALSE(vexo::native_path(std::u16string(u"/tmp/a\0b", 8)));
}

}  // namespace
