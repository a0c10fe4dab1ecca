#include "base/mathbase/utilities.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/path.h"
#include "platform/text.h"

namespace {

char16_t foldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c; }

// Wildcard match of the whole name: "*" any run, "?" exactly one character.
bool wildcard(const std::u16string& p, size_t pi, const std::u16string& n, size_t ni) {
  size_t starP = std::u16string::npos;
  size_t starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == u'?' || (p[pi] != u'*' && foldCase(p[pi]) == foldCase(n[ni])))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == u'*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::u16string::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  return pi == p.size();
}

bool nameMatches(const std::u16string& pattern, const std::u16string& name) {
  if (wildcard(pattern, 0, name, 0)) return true;
  // A trailing ".*" also stands for no extension at all: "*.*" matches every name.
  size_t n = pattern.size();
  if (n >= 2 && pattern[n - 2] == u'.' && pattern[n - 1] == u'*') {
    return wildcard(pattern.substr(0, n - 2), 0, name, 0);
  }
  return false;
}

struct Entry {
  std::string name;  // UTF-8, as the file system has it
  bool folder;       // a real folder, not a link to one
};

// The matching entries of one folder in name order, "." and ".." included (they match as any
// name does, but are never listed or entered). False when the folder cannot be read.
bool search(const std::string& folder, const std::u16string& pattern, std::vector<Entry>& out) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (!nameMatches(pattern, vexo::utf8_to_u16(name, vexo::OnInvalid::replace).value_or(u""))) continue;
    struct stat st;
    std::string path = folder + "/" + name;
    bool isFolder = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    out.push_back({std::move(name), isFolder});
  }
  closedir(dir);
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

void list(const std::string& folder, const std::u16string& pattern, const std::vector<Entry>& entries,
          std::vector<std::string>& names) {
  for (const Entry& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    if (e.folder) {
      std::string sub = folder + "/" + e.name;
      std::vector<Entry> inner;
      if (search(sub, pattern, inner)) list(sub, pattern, inner, names);
    } else {
      std::u16string wide = vexo::utf8_to_u16(e.name, vexo::OnInvalid::replace).value_or(u"");
      names.push_back(vexo::u16_to_gbk(wide, vexo::OnInvalid::replace).value_or(""));
    }
  }
}

}  // namespace

int32_t get_dir_files(const char* folder, const char* pattern, std::vector<std::string>& names) {
  if (folder == nullptr || pattern == nullptr) return 0;
  std::optional<std::u16string> wideFolder = vexo::gbk_to_u16(folder);
  std::optional<std::u16string> wild = vexo::gbk_to_u16(pattern);
  if (!wideFolder || !wild) return 0;
  std::optional<std::string> path = vexo::native_path(*wideFolder);
  if (!path) return 0;
  std::vector<Entry> entries;
  if (!search(*path, *wild, entries) || entries.empty()) return 0;
  list(*path, *wild, entries, names);
  return 1;
}

int32_t IsNumber(double v) { return std::isnan(v) ? 0 : 1; }

int32_t IsFiniteNumber(double v) { return (v >= -DBL_MAX && v <= DBL_MAX) ? 1 : 0; }
