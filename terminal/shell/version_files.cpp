/*
 * Reads and rewrites version.cache through the Windows profile functions. Readers go straight to
 * the file, while both writers pass their changes to rewrite, which applies them to a copy and
 * moves it over the original only if all succeeded. Whatever a writer does not touch is carried
 * over by that copy, so changing a version number keeps the package list and the other way round.
 */
#include "terminal/shell/version_files.h"

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "platform/config/profile.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "terminal/shell/terminal_globals.h"

namespace {

constexpr DWORD kTextChars = 20;  // 19 characters and the terminator

// A missing key gives an empty text, and a longer value is cut to 19 characters.
std::u16string read_text(const std::u16string& file, const char16_t* section, const std::u16string& key) {
  WCHAR value[kTextChars] = {};
  GetPrivateProfileStringW(section, key.c_str(), u"", value, kTextChars, file.c_str());
  return value;
}

// Runs `write` on a copy of version.cache and puts the copy in place when every write succeeded.
template <class Write>
bool rewrite(Write write) {
  const std::u16string path = VersionCachePath();
  const std::u16string copy = path + u".new";
  // A leftover copy must go: when version.cache does not exist nothing is copied over it, and its
  // old entries would end up in the new file.
  DeleteFileW(copy.c_str());
  // A missing version.cache is no error; the profile functions then create the copy from nothing.
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && !CopyFileW(path.c_str(), copy.c_str(), FALSE)) {
    write_log(u"version.cache: cannot copy the file for a rewrite");
    return false;
  }
  if (!write(copy) || !MoveFileExW(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(copy.c_str());
    write_log(u"version.cache: cannot be written");
    return false;
  }
  return true;
}

}  // namespace

std::u16string VersionCachePath() { return vexo::format(u"%supdate\\version.cache", __main_home__); }

void ReadVersionNumbers() {
  const std::u16string path = VersionCachePath();
  _localSystemVersion = static_cast<int32_t>(GetPrivateProfileIntW(u"version", u"system", 0, path.c_str()));
  _localUpdateVersion = static_cast<int32_t>(GetPrivateProfileIntW(u"version", u"update", 0, path.c_str()));
  _localCacheVersion = static_cast<int32_t>(GetPrivateProfileIntW(u"version", u"cache", 0, path.c_str()));
}

VersionFileList ReadVersionFileList() {
  const std::u16string path = VersionCachePath();
  // The function returns an unsigned number, so a stored -1 arrives as 4294967295; the cast makes
  // it -1 again and the next test turns it into 0 rows.
  int32_t rows = static_cast<int32_t>(GetPrivateProfileIntW(u"file", u"number", 0, path.c_str()));
  if (rows < 0) rows = 0;
  if (rows > kMaxVersionFileRows) rows = kMaxVersionFileRows;
  VersionFileList list;
  for (int32_t i = 0; i < rows; ++i) {
    const std::u16string name = read_text(path, u"file", vexo::format(u"name%d", i));
    if (name.empty()) continue;
    // When a name occurs twice, the later row wins.
    list[name] = read_text(path, u"file", vexo::format(u"version%d", i));
  }
  return list;
}

bool WriteVersionNumber(VersionNumber which, int32_t value) {
  // Any value other than the first two selects the cache number.
  const char16_t* key = which == kVersionSystem ? u"system" : which == kVersionUpdate ? u"update" : u"cache";
  return rewrite([&](const std::u16string& file) {
    return WritePrivateProfileStringW(u"version", key, vexo::format(u"%d", value).c_str(), file.c_str()) != 0;
  });
}

bool WriteVersionFileList(const VersionFileList& list) {
  return rewrite([&](const std::u16string& file) {
    // A null key removes the whole section. Without this, shrinking the list from five rows to
    // three would leave name3, name4 and their versions behind.
    WritePrivateProfileStringW(u"file", nullptr, nullptr, file.c_str());  // no section yet is fine
    bool ok = WritePrivateProfileStringW(u"file", u"number",
                                         vexo::format(u"%d", static_cast<int>(list.size())).c_str(), file.c_str()) != 0;
    int i = 0;
    for (const auto& [name, version] : list) {
      // Once one write has failed, `ok` stops the remaining ones, and rewrite discards the copy.
      ok = ok && WritePrivateProfileStringW(u"file", vexo::format(u"name%d", i).c_str(), name.c_str(), file.c_str());
      ok = ok && WritePrivateProfileStringW(u"file", vexo::format(u"version%d", i).c_str(), version.c_str(),
                                            file.c_str());
      ++i;
    }
    return ok;
  });
}
