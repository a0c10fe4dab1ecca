#include "data/datacache/file_utilities.h"

#include <string>

#include "platform/files/files.h"
#include "platform/text/text.h"

int32_t vexoDeleteFiles(LPCWSTR folder, LPCWSTR pattern) {
  if (folder == nullptr || folder[0] == 0 || pattern == nullptr || pattern[0] == 0) return 1;
  const std::u16string search = vexo::format(u"%s\\%s", folder, pattern);
  if (search.size() >= MAX_PATH) return 1;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(search.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 1;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const std::u16string file = vexo::format(u"%s\\%s", folder, entry.cFileName);
    DeleteFileW(file.c_str());
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return 1;
}
