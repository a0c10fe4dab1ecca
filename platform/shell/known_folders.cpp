#include "platform/shell/known_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/internal/file_bytes.h"
#include "platform/kernel/errors.h"
#include "platform/shell/internal/user_dirs.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

constexpr size_t kMaxUserDirsBytes = 1 << 20;

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buf(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return "/";
}

// An XDG base folder: the variable's value when it is absolute, else ~/<fallback>.
std::string xdg_folder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  std::string home = home_folder();
  return (home == "/" ? "" : home) + "/" + fallback;
}

std::string data_home() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

std::string desktop_folder() {
  std::string home = home_folder();
  std::string file = xdg_folder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs";
  std::u16string name = utf8_to_u16(file, OnInvalid::replace).value_or(u"");
  std::optional<std::string> text = com_internal::read_whole_file(name, kMaxUserDirsBytes);
  std::optional<std::string> desktop =
      text ? shell_internal::user_dir(*text, "XDG_DESKTOP_DIR", home) : std::nullopt;
  return desktop ? *desktop : (home == "/" ? "" : home) + "/Desktop";
}

// Makes the folder and its missing parents. False with the last error set on failure.
bool make_folders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      set_last_error_from_errno();
      return false;
    }
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

std::optional<std::string> special_folder(int csidl) {
  switch (csidl) {
    case CSIDL_APPDATA: return data_home();
    case CSIDL_PROGRAMS: return data_home() + "/applications";
    case CSIDL_DESKTOPDIRECTORY: return desktop_folder();
    default: return std::nullopt;
  }
}

}  // namespace

std::u16string font_folder() { return utf8_to_u16(data_home() + "/fonts", OnInvalid::replace).value_or(u""); }

}  // namespace vexo

extern "C" BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int csidl, BOOL create) {
  std::optional<std::string> folder = vexo::special_folder(csidl);
  if (!path || !folder) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<std::u16string> wide = vexo::utf8_to_u16(*folder, vexo::OnInvalid::fail);
  if (!wide || wide->size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  if (create && !vexo::make_folders(*folder)) return FALSE;
  wide->copy(path, wide->size());
  path[wide->size()] = 0;
  return TRUE;
}
