#include "data/datacache/folder_utils.h"

#include <functional>

#include "platform/files/files.h"
#include "platform/kernel/kernel.h"

namespace {

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// A path the walks may use: shorter than MAX_PATH, so it also fits the program's path buffers.
bool fits(std::u16string_view path) { return !path.empty() && path.size() < MAX_PATH; }

std::u16string child_path(std::u16string_view folder, const WCHAR* name) {
  std::u16string path(folder);
  path += u'\\';
  path += name;
  return path;
}

enum class EntryKind { file, folder, link };

EntryKind kind_of(const WIN32_FIND_DATAW& entry) {
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::link;
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::folder;
  return EntryKind::file;
}

bool is_dot_entry(const WCHAR* name) {
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

// Calls `visit` for every entry of `folder` but "." and "..", with the entry's full path, or with
// an empty path when that would be MAX_PATH characters or longer. False when the folder cannot
// be listed (missing, not a folder, or too long a path).
bool for_each_entry(std::u16string_view folder,
                    const std::function<void(const WIN32_FIND_DATAW&, const std::u16string&)>& visit) {
  if (!fits(folder)) return false;
  const std::u16string pattern = child_path(folder, u"*");
  if (!fits(pattern)) return false;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (is_dot_entry(entry.cFileName)) continue;
    const std::u16string path = child_path(folder, entry.cFileName);
    visit(entry, fits(path) ? path : std::u16string());
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return true;
}

bool is_link(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Removes everything inside `folder`, and the folder itself when `remove_self`. True when all of
// it is gone.
bool delete_tree(const std::u16string& folder, bool remove_self) {
  bool all = true;
  const bool listed = for_each_entry(folder, [&](const WIN32_FIND_DATAW& entry, const std::u16string& path) {
    if (path.empty()) {
      all = false;
      return;
    }
    switch (kind_of(entry)) {
      case EntryKind::folder:
        all = delete_tree(path, true) && all;
        break;
      case EntryKind::file:
      case EntryKind::link:  // the link itself, never its target
        all = DeleteFileW(path.c_str()) != FALSE && all;
        break;
    }
  });
  if (!listed) return false;
  if (remove_self) all = RemoveDirectoryW(folder.c_str()) != FALSE && all;
  return all;
}

// Copies the files of `source` into `destination` (which exists), and its sub-folders too when
// `recursive`. True when everything was copied.
bool copy_tree(const std::u16string& source, const std::u16string& destination, bool recursive) {
  bool all = true;
  const bool listed = for_each_entry(source, [&](const WIN32_FIND_DATAW& entry, const std::u16string& path) {
    const EntryKind kind = kind_of(entry);
    if (kind == EntryKind::link || (kind == EntryKind::folder && !recursive)) return;
    const std::u16string target = child_path(destination, entry.cFileName);
    if (path.empty() || !fits(target)) {
      all = false;
      return;
    }
    if (kind == EntryKind::file) {
      all = CopyFileW(path.c_str(), target.c_str(), FALSE) != FALSE && all;
    } else {
      all = vexoCreateFolder(target) == 1 && copy_tree(path, target, true) && all;
    }
  });
  return listed && all;
}

int32_t copy_folder(LPCWSTR source, LPCWSTR destination, bool recursive) {
  if (source == nullptr || source[0] == 0 || destination == nullptr || destination[0] == 0) return 0;
  const std::u16string from(source);
  const std::u16string to(destination);
  if (!fits(from) || !fits(to) || is_link(from)) return 0;
  if (vexoCreateFolder(to) != 1) return 0;
  return copy_tree(from, to, recursive) ? 1 : 0;
}

uint64_t tree_size(const std::u16string& folder) {
  uint64_t total = 0;
  for_each_entry(folder, [&](const WIN32_FIND_DATAW& entry, const std::u16string& path) {
    switch (kind_of(entry)) {
      case EntryKind::file:
        total += (uint64_t{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow;
        break;
      case EntryKind::folder:
        if (!path.empty()) total += tree_size(path);
        break;
      case EntryKind::link:
        break;
    }
  });
  return total;
}

}  // namespace

int32_t vexoGetFileName(std::u16string_view path, std::u16string& out) {
  std::size_t cut = path.rfind(u'\\');
  if (cut == std::u16string_view::npos) cut = path.rfind(u'/');
  out.assign(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
  return 1;
}

int32_t vexoCreateFolder(std::u16string_view path) {
  if (!fits(path)) return 0;
  std::size_t start = 1;
  const std::size_t drive = path.find(u":\\");
  if (drive != std::u16string_view::npos) start = drive + 2;
  std::size_t last = 0;  // end of the last prefix looked at
  for (std::size_t i = start; i < path.size(); ++i) {
    if (!is_separator(path[i]) || is_separator(path[i - 1])) continue;
    const std::u16string prefix(path.substr(0, i));
    last = i;
    if (FolderExist(prefix) == 1) continue;
    // Another writer (a thread, or the other program) may make the folder between the look and
    // the creation: a folder that exists afterwards is what was asked for.
    if (!CreateDirectoryW(prefix.c_str(), nullptr) && FolderExist(prefix) != 1) return 0;
  }
  std::u16string whole(path);
  while (whole.size() > 1 && is_separator(whole.back())) whole.pop_back();
  if (whole.size() > last && FolderExist(whole) != 1) CreateDirectoryW(whole.c_str(), nullptr);
  return FolderExist(whole);
}

int32_t FolderExist(std::u16string_view path) {
  if (!fits(path)) return 0;
  const DWORD attributes = GetFileAttributesW(std::u16string(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
}

int32_t vexoFileExist(std::u16string_view path) {
  if (!fits(path)) return 0;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(std::u16string(path).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  return 1;
}

uint32_t GetFileSize(std::u16string_view path) {
  if (!fits(path)) return 0;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(std::u16string(path).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  return entry.nFileSizeLow;
}

uint64_t vexoGetDirSize(std::u16string_view path) {
  if (!fits(path)) return 0;
  const std::u16string folder(path);
  if (is_link(folder)) return 0;
  return tree_size(folder);
}

int32_t vexoDeleteDirectory(LPCWSTR path) {
  if (path == nullptr || path[0] == 0) return 1;
  const std::u16string folder(path);
  if (!fits(folder)) return 0;
  if (is_link(folder)) return DeleteFileW(folder.c_str()) ? 1 : 0;
  return delete_tree(folder, true) ? 1 : 0;
}

int32_t vexoClearFiles(LPCWSTR folder) {
  if (folder == nullptr || folder[0] == 0) return 1;
  const std::u16string path(folder);
  if (fits(path) && !is_link(path)) delete_tree(path, false);
  return 1;
}

int32_t vexoCopyFolder(LPCWSTR source, LPCWSTR destination) {
  return copy_folder(source, destination, true);
}

int32_t vexoCopyFolderFile(LPCWSTR source, LPCWSTR destination) {
  return copy_folder(source, destination, false);
}

int32_t vexoIsFileEmpyt(LPCWSTR file) {
  if (file == nullptr || file[0] == 0) return 1;
  HANDLE handle = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 1;
  DWORD high = 0;
  const DWORD low = ::GetFileSize(handle, &high);
  CloseHandle(handle);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 1;
  return low == 0 && high == 0 ? 1 : 0;
}
