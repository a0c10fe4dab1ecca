// Folder searches (FindFirstFileW / FindNextFileW / FindClose) and the Windows wildcard rules.
//
// Windows turns a search pattern into an expression with three extra wildcards before matching,
// and so do we:
//   '?'                         -> DOS_QM:   one character, or nothing before a '.' or at the end
//   '.' before '?', '*' or end  -> DOS_DOT:  a '.', or nothing at the end of the name
//   '*' before '.'              -> DOS_STAR: any run of characters that does not take the last
//                                            '.' of the name
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/internal/files_internal.h"
#include "platform/text/text.h"

namespace {

enum class Token { literal, star, dos_star, dos_qm, dos_dot };

struct Element {
  Token token;
  char16_t c;  // for literal
};

char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

std::vector<Element> compile(std::u16string_view pattern) {
  std::vector<Element> out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
    if (c == u'?') {
      out.push_back({Token::dos_qm, 0});
    } else if (c == u'*') {
      out.push_back({next == u'.' ? Token::dos_star : Token::star, 0});
    } else if (c == u'.' && (next == u'?' || next == u'*' || next == 0)) {
      out.push_back({Token::dos_dot, 0});
    } else {
      out.push_back({Token::literal, fold(c)});
    }
  }
  return out;
}

bool has_wildcard(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

struct Found {
  std::u16string name;
  WIN32_FIND_DATAW data;
};

class Search : public vexo::files_internal::FileObject {
 public:
  explicit Search(std::vector<Found> entries) : entries_(std::move(entries)) {}

  // Copies the next entry into *data; false when there is none left.
  bool next(WIN32_FIND_DATAW* data) {
    std::lock_guard<std::mutex> lock(mu_);
    if (next_ >= entries_.size()) return false;
    *data = entries_[next_++].data;
    return true;
  }

 private:
  std::mutex mu_;
  std::vector<Found> entries_;
  size_t next_ = 0;
};

bool fill(const std::string& path, const std::u16string& name, WIN32_FIND_DATAW& data) {
  struct stat link_stat;
  if (::lstat(path.c_str(), &link_stat) != 0) return false;  // vanished meanwhile
  struct stat target_stat;
  bool link = S_ISLNK(link_stat.st_mode);
  bool has_target = link && ::stat(path.c_str(), &target_stat) == 0;
  std::memset(&data, 0, sizeof data);
  data.dwFileAttributes = vexo::files_internal::attributes_of(link_stat, has_target ? &target_stat : nullptr);
  const struct stat& st = has_target ? target_stat : link_stat;
  data.ftLastWriteTime = vexo::files_internal::to_filetime(st.st_mtim);
  data.ftLastAccessTime = vexo::files_internal::to_filetime(st.st_atim);
  data.ftCreationTime = data.ftLastWriteTime;
  struct statx sx;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    data.ftCreationTime = vexo::files_internal::to_filetime(
        timespec{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)});
  }
  if (!link && S_ISREG(st.st_mode)) {
    auto size = static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
  }
  if (link) data.dwReserved0 = IO_REPARSE_TAG_SYMLINK;
  std::memcpy(data.cFileName, name.data(), name.size() * sizeof(char16_t));
  data.cFileName[name.size()] = 0;
  return true;
}

// NTFS lists a folder ordered by upper-cased names; equal ones (Linux keeps both) by their units.
bool ntfs_order(const Found& a, const Found& b) {
  size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = fold(a.name[i]), y = fold(b.name[i]);
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

}  // namespace

namespace vexo {

bool match_file_pattern(std::u16string_view pattern, std::u16string_view name) {
  std::vector<Element> expr = compile(pattern);
  const size_t p_count = expr.size();
  const size_t n_count = name.size();
  const size_t last_dot = name.rfind(u'.');
  // matches[p][n]: whether expr[p..] matches name[n..]; filled from the end.
  std::vector<char> matches((p_count + 1) * (n_count + 1), 0);
  auto at = [&](size_t p, size_t n) -> char& { return matches[p * (n_count + 1) + n]; };
  at(p_count, n_count) = 1;
  for (size_t p = p_count; p-- > 0;) {
    for (size_t n = n_count + 1; n-- > 0;) {
      const bool more = n < n_count;
      bool m = false;
      switch (expr[p].token) {
        case Token::literal: m = more && fold(name[n]) == expr[p].c && at(p + 1, n + 1); break;
        case Token::star: m = at(p + 1, n) || (more && at(p, n + 1)); break;
        case Token::dos_star: m = at(p + 1, n) || (more && n != last_dot && at(p, n + 1)); break;
        case Token::dos_qm:
          m = (more && name[n] != u'.') ? at(p + 1, n + 1) : at(p + 1, n);
          break;
        case Token::dos_dot:
          m = more ? name[n] == u'.' && at(p + 1, n + 1) : at(p + 1, n);
          break;
      }
      at(p, n) = m;
    }
  }
  return at(0, 0);
}

}  // namespace vexo

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::optional<std::string> path = vexo::files_internal::path_argument(pattern);
  if (!path) return INVALID_HANDLE_VALUE;
  size_t slash = path->find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path->substr(0, slash == 0 ? 1 : slash);
  std::u16string last = *vexo::utf8_to_u16(slash == std::string::npos ? *path : path->substr(slash + 1));
  if (last.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (has_wildcard(*vexo::utf8_to_u16(folder))) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                    : vexo::win32_error_from_errno(errno));
    return INVALID_HANDLE_VALUE;
  }
  std::vector<Found> dots;
  std::vector<Found> entries;
  std::string prefix = folder == "/" ? "/" : folder + "/";
  while (dirent* e = ::readdir(dir)) {
    std::string_view raw(e->d_name);
    bool is_dot = raw == "." || raw == "..";
    if (is_dot && folder == "/") continue;
    std::optional<std::u16string> name = vexo::utf8_to_u16(raw);
    if (!name || name->size() >= MAX_PATH) continue;
    if (!vexo::match_file_pattern(last, *name)) continue;
    Found found{*name, {}};
    if (!fill(prefix + std::string(raw), *name, found.data)) continue;
    (is_dot ? dots : entries).push_back(std::move(found));
  }
  ::closedir(dir);
  std::sort(dots.begin(), dots.end(), ntfs_order);  // "." before ".."
  std::sort(entries.begin(), entries.end(), ntfs_order);
  dots.insert(dots.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
  if (dots.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<Search>(std::move(dots));
  search->next(data);
  HANDLE h = vexo::files_internal::insert(search);
  return h == nullptr ? INVALID_HANDLE_VALUE : h;
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) {
  auto s = vexo::files_internal::lookup_as<Search>(search);
  if (!s || data == nullptr) {
    SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!s->next(data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  if (!vexo::files_internal::lookup_as<Search>(search) || !vexo::files_internal::remove(search)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
