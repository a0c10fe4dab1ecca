/*
 * Deletes folder trees through open directory descriptors, naming entries relative to their
 * parent. Both install-folder removals first go through open_install_folder, which checks the path
 * as written and as resolved, then looks for the installation's record. After that, one removes
 * the whole tree with remove_entry, while the other unlinks the recorded names and then the
 * folders this leaves empty. ClearFolderExcept skips those checks, so its caller must be sure of
 * the folder it passes.
 */
#include "deploy/uninstall/remove_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "deploy/install/install_names.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/kernel/errors.h"
#include "platform/shell/known_folders.h"
#include "platform/text/text.h"

namespace vexo::uninstall {
namespace {

// 16 MiB. The limit is tested before each read, so the text can pass it by up to one 64 KiB
// buffer; names after that point are not read.
constexpr size_t kMaxRecordBytes = 16u << 20;

// File names need not be valid UTF-8; bad bytes are replaced so that the line can still be logged.
void log_line(const std::string& text) { OutputDebugStringW((u"uninstall: " + *utf8_to_u16(text, OnInvalid::replace)).c_str()); }

// A file descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The source is left at -1, so only one of the two objects closes the descriptor.
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      // open_below relies on this: each step down closes the folder above it.
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The components of an absolute path; std::nullopt when it is relative or holds "." or "..".
std::optional<std::vector<std::string>> split_absolute(const std::string& path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= path.size()) {
    // Without a further slash, find gives npos and min cuts it to the end. "/a//b/" yields a and
    // b, since empty parts are dropped; "/" yields an empty list, which stands for the root.
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "." || part == "..") return std::nullopt;
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// The components of a relative name of the record; std::nullopt for an absolute name, an empty
// one, or one with "." or ".." steps or control characters.
std::optional<std::vector<std::string>> split_relative(const std::string& name) {
  if (name.empty() || name[0] == '/') return std::nullopt;
  // The unsigned type matters: as signed values, UTF-8 bytes from 0x80 up would be negative and
  // count as control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return std::nullopt;
  }
  std::optional<std::vector<std::string>> parts = split_absolute("/" + name);
  if (!parts || parts->empty()) return std::nullopt;
  return parts;
}

// Builds a path from the first count components: {"opt", "app"} with 1 gives "/opt", and with 0
// gives "/". Callers pass one less than the size to get the parent.
std::string joined(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) path += "/" + parts[i];
  return path.empty() ? "/" : path;
}

std::string home_folder() {
  const char* home = ::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const struct passwd* user = ::getpwuid(::getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

// A relative value is treated like an unset one.
std::string xdg_folder(const char* variable, const std::string& fallback) {
  const char* value = ::getenv(variable);
  return value != nullptr && value[0] == '/' ? value : fallback;
}

// The folders no install folder may be, or be above: the home folder and the user's known ones,
// each as written and as resolved.
std::vector<std::vector<std::string>> protected_folders() {
  const std::string home = home_folder();
  std::vector<std::string> folders = {home, home + "/.local", xdg_folder("XDG_CONFIG_HOME", home + "/.config"),
                                      xdg_folder("XDG_CACHE_HOME", home + "/.cache")};
  for (int csidl : {CSIDL_APPDATA, CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS}) {
    char16_t path[MAX_PATH] = {};
    // FALSE asks for the path without creating the folder, since a check should leave nothing
    // behind.
    if (SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) folders.push_back(native_path(path).value_or("/"));
  }
  folders.push_back(native_path(font_folder()).value_or("/"));
  std::vector<std::vector<std::string>> result;
  for (const std::string& folder : folders) {
    char resolved[PATH_MAX];
    // A home reached through a link is listed under both names. realpath gives null for a folder
    // that does not exist, and that form is left out.
    for (const char* form : {folder.c_str(), static_cast<const char*>(::realpath(folder.c_str(), resolved))}) {
      if (form == nullptr) continue;
      // A known folder written with "." or ".." steps protects "/" and every folder.
      result.push_back(split_absolute(form).value_or(std::vector<std::string>{}));
    }
  }
  return result;
}

// Whether `parts` names a protected folder or a folder above one.
bool is_protected(const std::vector<std::string>& parts) {
  for (const std::vector<std::string>& folder : protected_folders()) {
    // Compares by whole components. With /home/u protected, /home matches because it is a prefix,
    // while /home/u/app is longer and passes. The size test must come first, or equal would read
    // past the end of folder.
    if (parts.size() <= folder.size() && std::equal(parts.begin(), parts.end(), folder.begin())) return true;
  }
  return false;
}

// Removes the entry `name` of the folder `dir`: a folder with its contents, anything else
// (links included) itself. True when it is gone.
bool remove_entry(int dir, const char* name) {
  struct stat info {};
  // The link itself is examined, not its target, so a link to a folder is unlinked below and never
  // entered. An entry that is already gone counts as removed.
  if (::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(dir, name, 0) == 0 || errno == ENOENT;
  // O_NOFOLLOW makes this fail if the entry has become a link since the check above.
  Fd child(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (child.get() < 0) return false;
  bool ok = true;
  DIR* listing = ::fdopendir(child.release());
  if (listing == nullptr) return false;
  // The names are collected first because deleting entries while readdir is still running can
  // disturb the listing.
  std::vector<std::string> names;
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") names.push_back(entry_name);
  }
  // The call stands before "&& ok" so that one failure does not keep the remaining entries from
  // being tried.
  for (const std::string& entry_name : names) ok = remove_entry(::dirfd(listing), entry_name.c_str()) && ok;
  ::closedir(listing);
  return ::unlinkat(dir, name, AT_REMOVEDIR) == 0 && ok;
}

// Opens the folder `parts[0 .. count)` below `base`, step by step without following a link.
Fd open_below(int base, const std::vector<std::string>& parts, size_t count) {
  // Works on a duplicate, so the caller's base stays open; with count 0 the result is the base
  // folder itself.
  Fd dir(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  for (size_t i = 0; i < count && dir.get() >= 0; ++i) {
    // The next folder is opened before the assignment closes the current one. A missing folder or
    // a link gives -1, which ends the loop and is returned.
    dir = Fd(::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return dir;
}

// The install folder `path` opened (not through a link) once it passes every check; -1 with a
// log line when refused.
Fd open_install_folder(const std::u16string& path) {
  const std::optional<std::string> native = native_path(path);
  const std::optional<std::vector<std::string>> parts = native ? split_absolute(*native) : std::nullopt;
  const std::string shown = native.value_or("<not a path>");
  if (!parts) {
    log_line("refused to remove " + shown + ": not an absolute path without . or .. steps");
    return Fd();
  }
  char resolved[PATH_MAX];
  // Stays empty when the path does not exist; opening the folder below then refuses it.
  const std::optional<std::vector<std::string>> real =
      ::realpath(native->c_str(), resolved) != nullptr ? split_absolute(resolved) : std::nullopt;
  if (parts->empty() || is_protected(*parts) || (real && is_protected(*real))) {
    log_line("refused to remove " + shown + ": the root, the home folder or a known folder of the user");
    return Fd();
  }
  // Links in the folders above are followed here, which is why the resolved path is checked as
  // well. O_NOFOLLOW on the second open applies to the last component only.
  Fd parent(::open(joined(*parts, parts->size() - 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Fd folder(parent.get() < 0 ? -1
                             : ::openat(parent.get(), parts->back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) {
    log_line("refused to remove " + shown + ": not a folder");
    return Fd();
  }
  const std::string record = *native_path(deploy::kInstalledFilesList);
  struct stat info {};
  // The record must be a regular file; a link to one does not count.
  if (::fstatat(folder.get(), record.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
    log_line("refused to remove " + shown + ": it holds no record of an installation");
    return Fd();
  }
  return folder;
}

// The names of the record in the opened install folder.
std::vector<std::string> read_record(int folder) {
  Fd file(::openat(folder, native_path(deploy::kInstalledFilesList)->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::string text;
  char buffer[65536];
  ssize_t n = 0;
  // A record that cannot be opened, or a read that fails, just ends the loop, leaving the names
  // read so far.
  while (file.get() >= 0 && text.size() <= kMaxRecordBytes && (n = ::read(file.get(), buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
  }
  std::vector<std::string> names;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line counts even without a newline at its end.
    if (end == std::string::npos) end = text.size();
    names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

// The temporary descriptor closes at the end of the statement; only the answer is kept.
bool IsRemovableInstallFolder(const std::u16string& path) { return open_install_folder(path).get() >= 0; }

bool RemoveInstallFolder(const std::u16string& path) {
  if (path.empty()) return true;
  Fd folder = open_install_folder(path);
  if (folder.get() < 0) return false;
  // Both conversions already succeeded in open_install_folder, so the results can be dereferenced.
  const std::vector<std::string> parts = *split_absolute(*native_path(path));
  // A folder is removed by its name in its parent, so the parent has to be opened too.
  Fd parent(::open(joined(parts, parts.size() - 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return parent.get() >= 0 && remove_entry(parent.get(), parts.back().c_str());
}

bool RemoveInstalledFiles(const std::u16string& path) {
  if (path.empty()) return true;
  Fd folder = open_install_folder(path);
  if (folder.get() < 0) return false;
  bool ok = true;
  std::set<std::vector<std::string>> folders;
  for (const std::string& name : read_record(folder.get())) {
    const std::optional<std::vector<std::string>> parts = split_relative(name);
    if (!parts) {
      if (!name.empty()) log_line("a recorded name is skipped: not a relative name without . or .. steps");
      continue;
    }
    // Comes before the folders are collected, so the config folder is not tried in the second pass
    // either.
    if ((*parts)[0] == "config") continue;
    // Notes every folder above the entry: "a/b/c.txt" adds a and a/b. The set keeps one of each,
    // however many files share them.
    for (size_t depth = 1; depth < parts->size(); ++depth) folders.emplace(parts->begin(), parts->begin() + depth);
    Fd dir = open_below(folder.get(), *parts, parts->size() - 1);
    if (dir.get() < 0) continue;  // its folder is gone, or is a link: nothing of ours to remove there
    struct stat info {};
    // An entry that is already gone is no failure.
    if (::fstatat(dir.get(), parts->back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      // Recorded folders wait for the second pass, because files listed later may still be inside
      // them.
      folders.insert(*parts);
    } else if (::unlinkat(dir.get(), parts->back().c_str(), 0) != 0) {
      ok = false;
    }
  }
  // Deepest folders first; one that still holds something stays.
  std::vector<std::vector<std::string>> ordered(folders.begin(), folders.end());
  // Puts a/b before a, since a cannot be empty while a/b is still in it.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const std::vector<std::string>& parts : ordered) {
    Fd dir = open_below(folder.get(), parts, parts.size() - 1);
    // AT_REMOVEDIR fails on a folder that is not empty. That is expected where the user's data
    // remains, so the result does not affect ok.
    if (dir.get() >= 0) ::unlinkat(dir.get(), parts.back().c_str(), AT_REMOVEDIR);
  }
  return ok;
}

bool ClearFolderExcept(const std::u16string& path, const std::u16string& keep) {
  const std::optional<std::string> native = native_path(path);
  const std::optional<std::string> kept = native_path(keep);
  if (!native || !kept || native->empty()) return false;
  Fd folder(::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return false;
  // The listing gets a duplicate because closedir closes its descriptor, while folder is still
  // needed for the removals.
  DIR* listing = ::fdopendir(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
  if (listing == nullptr) return false;
  std::vector<std::string> names;
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != *kept) names.push_back(name);
  }
  ::closedir(listing);
  bool ok = true;
  for (const std::string& name : names) ok = remove_entry(folder.get(), name.c_str()) && ok;
  return ok;
}

}  // namespace vexo::uninstall
