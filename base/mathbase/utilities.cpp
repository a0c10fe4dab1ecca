#include "base/mathbase/utilities.h"

#include <cfloat>
#include <cmath>
#include <optional>

#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

bool isDotEntry(const WCHAR* name) {
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

// Searches `folder` for `pattern`; false when the search finds nothing or cannot start.
bool listFolder(const std::u16string& folder, const std::u16string& pattern,
                std::vector<std::string>& names) {
  std::u16string search = folder + u"\\" + pattern;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(search.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    if (isDotEntry(data.cFileName)) continue;
    if (data.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY) {
      listFolder(folder + u"\\" + data.cFileName, pattern, names);
    } else {
      names.push_back(vexo::u16_to_gbk(data.cFileName, vexo::OnInvalid::replace).value_or(""));
    }
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return true;
}

}  // namespace

int32_t get_dir_files(const char* folder, const char* pattern, std::vector<std::string>& names) {
  if (folder == nullptr || pattern == nullptr) return 0;
  std::optional<std::u16string> wideFolder = vexo::gbk_to_u16(folder, vexo::OnInvalid::replace);
  std::optional<std::u16string> widePattern = vexo::gbk_to_u16(pattern, vexo::OnInvalid::replace);
  if (!wideFolder || !widePattern) return 0;
  return listFolder(*wideFolder, *widePattern, names) ? 1 : 0;
}

int32_t IsNumber(double v) { return std::isnan(v) ? 0 : 1; }

int32_t IsFiniteNumber(double v) { return (v >= -DBL_MAX && v <= DBL_MAX) ? 1 : 0; }
