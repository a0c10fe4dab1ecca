/*
 * Prepares the terminal's home folder and fills the path, edition and title globals that other
 * code reads. InitTerminalHome does the work in a fixed order, since its later steps read the
 * configuration through the path set by an earlier one. ProgramFolder and ProgramName derive
 * strings of the form it takes from the path of the running executable.
 */
#include "terminal/shell/config_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "platform/config/profile.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/text/text.h"
#include "terminal/shell/terminal_globals.h"
#include "terminal/shell/version_files.h"

namespace {

// Copies `text` into a 260-character path global; false when it does not fit.
bool set_path(WCHAR (&global)[MAX_PATH], const std::u16string& text) {
  // The terminating NUL needs a place too, so 259 characters is the longest text that fits.
  if (text.size() >= MAX_PATH) return false;
  std::memcpy(global, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return true;
}

// The edition of [remote] usertype; a value the title table has no row for is taken as 0.
int32_t read_user_type() {
  const int32_t stored = static_cast<int32_t>(GetPrivateProfileIntW(u"remote", u"usertype", 0, __iniSysConfig__));
  // The result indexes _productTitleTable in InitTerminalHome, so a value outside the table must
  // not get through.
  if (stored < 0 || stored >= kEditionCount) {
    write_log(u"[remote] usertype %d is no edition (0 to 6): edition 0 is used", stored);
    return 0;
  }
  return stored;
}

}  // namespace

std::u16string ProgramFolder() {
  WCHAR path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::u16string full(path, length);
  // Keeps the slash: /opt/app/trader gives /opt/app/. Without a slash, npos + 1 wraps to 0 and the
  // result is empty.
  return full.substr(0, full.rfind(u'/') + 1);
}

std::u16string ProgramName() {
  WCHAR path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::u16string name(path, length);
  name = name.substr(name.rfind(u'/') + 1);
  // Cuts at the last dot only, so app.1.bin gives app.1; a name without a dot stays whole.
  return name.substr(0, name.rfind(u'.'));
}

bool RestrictToOwner(const char16_t* path) {
  const std::optional<std::string> native = vexo::native_path(path);
  if (!native) return false;
  // There is no O_TRUNC, so existing content is kept. O_NOFOLLOW makes the open fail when the last
  // path component is a symbolic link. The mode given here applies only to a newly created file,
  // which is why fchmod follows for one that exists.
  const int fd = open(native->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || fchmod(fd, 0600) != 0) {
    if (fd >= 0) close(fd);
    write_log(u"%s cannot be made readable by its owner only", path);
    return false;
  }
  close(fd);
  return true;
}

bool InitTerminalHome(const std::u16string& home, const std::u16string& program_name) {
  if (!set_path(__main_home__, home)) return false;
  SetCurrentDirectoryW(home.c_str());
  // Parents come before children: cache must exist before cache\market and cache\minute.
  for (const char16_t* folder : {u"cache", u"data", u"log", u"update", u"config", u"cache\\market", u"cache\\minute"}) {
    vexoCreateFolder(vexo::format(u"%s%s", home.c_str(), folder));
  }
  set_logdir(home.c_str(), nullptr);
  // A home that fitted above can still fail here: 250 characters plus the 22 of
  // config\openapi.license exceed the limit. The folders have been created by then.
  if (!set_path(__iniSysConfig__, vexo::format(u"%sconfig\\%s.conf", home.c_str(), program_name.c_str())) ||
      !set_path(_linkConfigPath, vexo::format(u"%sconfig\\qorurl.conf", home.c_str())) ||
      !set_path(__openApiAccountConfig__, vexo::format(u"%sconfig\\openapi.license", home.c_str()))) {
    return false;
  }
  __vexo_app_type__ = APP_TYPE_TRADER;
  ReadVersionNumbers();
  // The existence test matters because RestrictToOwner would otherwise create an empty
  // configuration file.
  if (GetFileAttributesW(__iniSysConfig__) != INVALID_FILE_ATTRIBUTES) RestrictToOwner(__iniSysConfig__);
  _userType = read_user_type();
  GetPrivateProfileStringW(u"remote", u"servicephone", u"", _servicePhone,
                           static_cast<DWORD>(std::size(_servicePhone)), __iniSysConfig__);
  const std::u16string title = vexo::format(u"%s %s", _productTitleTable[_userType], u"V1.0");
  std::memcpy(_productTitle, title.c_str(), (title.size() + 1) * sizeof(WCHAR));
  return true;
}
