// The install thread: embedded files into the work folder, the archives unpacked, desktop
// entries, fonts and the uninstall entry, with its progress posted to the frame.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "deploy/archive/extract_items.h"
#include "deploy/install/install_names.h"
#include "deploy/install/installer.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/gdi/data_resource.h"
#include "platform/shell/known_folders.h"
#include "platform/text/text.h"
#include "platform/window/window.h"

namespace vexo::deploy {
namespace {

void log_line(const std::u16string& text) { OutputDebugStringW((u"install: " + text).c_str()); }

// Posting returns without waiting for the frame to handle the message, so the install thread is
// not held up by the UI thread.
void post(const InstallShared& shared, UINT msg, WPARAM w) { PostMessageW(shared.notify, msg, w, 0); }

// Writes bytes as `path` through a temporary file beside it, with `mode`.
bool write_work_file(const std::u16string& path, const void* bytes, DWORD size, mode_t mode) {
  const std::optional<std::string> native = native_path(path);
  if (!native) return false;
  // The temporary file lies in the same folder as the target, so the rename stays on one file
  // system and replaces the old file in one step.
  const std::string temp = *native + ".part";
  // O_TRUNC empties a leftover from an earlier run, and O_NOFOLLOW makes the open fail if the
  // temporary name is a symbolic link. The file is private to the user until fchmod sets the final
  // mode.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  // write may take fewer bytes than asked: of 10000 bytes a first call may write 4096, and the
  // next then starts at offset 4096 with 5904 left. A result of zero or less ends the loop as a
  // failure.
  for (DWORD done = 0; ok && done < size;) {
    const ssize_t n = ::write(fd, static_cast<const char*>(bytes) + done, size - done);
    ok = n > 0;
    if (ok) done += static_cast<DWORD>(n);
  }
  // fchmod sets exactly `mode`, whereas a mode given to open would be reduced by the umask. With
  // `ok` on the right, both fchmod and close run even after a failed write.
  ok = ::fchmod(fd, mode) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), native->c_str()) == 0;
  // On failure only the temporary file is removed; a file already at `path` keeps its old content.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// Step 2: the three embedded files into the work folder. False when one is missing or cannot be
// written (the installation cannot go on).
bool write_embedded_files(const InstallShared& shared) {
  // Resource number and file name advance together: with a base of 130, i = 2 loads 132 and writes
  // "uninstall". A stop also ends the loop and still returns true; InstallThreadProc notices it
  // later by checking `running`.
  for (int i = 0; i < 3 && shared.running; ++i) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(shared.resource_base + i)), u"CUSTOM");
    HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(nullptr, found);
    const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    if (bytes == nullptr) {
      log_line(u"embedded file missing: " + std::u16string(kEmbeddedFiles[i]));
      return false;
    }
    // The third file is a program and needs the execute bits.
    const mode_t mode = i == 2 ? 0755 : 0644;
    if (!write_work_file(path_join(shared.work_folder, kEmbeddedFiles[i]), bytes, SizeofResource(nullptr, found), mode)) {
      log_line(u"cannot write the work file " + std::u16string(kEmbeddedFiles[i]));
      return false;
    }
  }
  return true;
}

// The list of what the application archive put into the install folder, for the uninstaller.
void record_installed_files(const InstallShared& shared, const std::vector<std::u16string>& names) {
  std::u16string text;
  for (const std::u16string& name : names) text += name + u"\n";
  const std::optional<std::string> utf8 = u16_to_utf8(text, OnInvalid::replace);
  // IsUsableInstallFolder accepts a non-empty folder by the presence of this file. An empty list
  // still produces an empty file.
  if (!write_work_file(path_join(shared.install_folder, kInstalledFilesList), utf8->data(),
                       static_cast<DWORD>(utf8->size()), 0644)) {
    log_line(u"cannot write the list of installed files");
  }
}

// Step 5: the archives of the work folder. False when the application archive is missing or did
// not unpack whole.
bool unpack_archives(const InstallShared& shared, bool* fonts_present) {
  std::map<std::u16string, std::vector<std::u16string>> found;
  FindZipFiles(shared.work_folder.c_str(), found);
  ExtractRun run;
  // The extraction gets a pointer to the shared flag, not a copy, so a stop set by the owner is
  // visible while items are being unpacked.
  run.running = &shared.running;
  run.wake = shared.stop.get();
  bool application = false;
  // Looked up with the same folder string that was searched; if nothing was stored there,
  // operator[] yields an empty list and the result is false.
  for (const std::u16string& name : found[shared.work_folder]) {
    const bool is_application = name == kEmbeddedFiles[0];
    const bool is_fonts = name == kEmbeddedFiles[1];
    if (!is_application && !is_fonts) continue;  // an archive of someone else's: left alone
    const std::u16string archive = path_join(shared.work_folder, name);
    ZipHandle* zip = ZipOpenArchive(archive.c_str());
    if (zip == nullptr) {
      log_line(u"cannot open " + name);
      continue;
    }
    if (is_fonts && CInstaller::AreFontsRegistered()) {
      *fonts_present = true;
      ZipCloseArchive(zip);
      continue;
    }
    const std::u16string target = is_application ? shared.install_folder : font_folder();
    std::vector<std::u16string> in_place;
    const ZipResult result = ExtractArchiveItems(zip, target, run, &in_place);
    ZipCloseArchive(zip);
    // Tested before the delete and before `result` is judged, so a stopped run is not taken for a
    // damaged archive.
    if (!shared.running) return false;  // stopped: the archive stays for the next run
    // Deleted even when unpacking failed, as write_embedded_files writes the archive again on the
    // next run.
    DeleteFileW(archive.c_str());
    if (result != ZipOk) log_line(u"archive " + name + u" did not unpack whole");
    if (is_application) {
      // Only the application archive decides the return value; a font archive that fails is just
      // logged.
      application = result == ZipOk;
      // The list is written after a partial unpack too, from the names the extraction put into
      // `in_place`.
      record_installed_files(shared, in_place);
    }
  }
  return application;
}

void make_shortcuts(const InstallShared& shared) {
  const std::u16string terminal = path_join(shared.install_folder, u"vexoTrader");
  bool ok = true;
  if (shared.desktop_shortcut) {
    CreateDirectoryW(shared.desktop_folder.c_str(), nullptr);
    ok = CInstaller::CreateShortcut(terminal, path_join(shared.desktop_folder, std::u16string(kProductName) + u".lnk"),
                                    u"", kProductName) && ok;
  }
  const std::u16string menu = path_join(shared.programs_folder, kProductName);
  // CreateDirectoryW makes one level only, so the parent comes first. Its result is ignored
  // because an existing folder also counts as a failure.
  CreateDirectoryW(shared.programs_folder.c_str(), nullptr);
  CreateDirectoryW(menu.c_str(), nullptr);
  ok = CInstaller::CreateShortcut(terminal, path_join(menu, std::u16string(kProductName) + u".lnk"), u"", kProductName) && ok;
  ok = CInstaller::CreateShortcut(path_join(shared.work_folder, u"uninstall"),
                                  path_join(menu, std::u16string(kUninstallShortcutName) + u".lnk"), u"--uninstall",
                                  kUninstallShortcutName) && ok;
  if (!ok) log_line(u"a desktop entry could not be written");
}

}  // namespace

// The shared_ptr is taken by value, so the shared data lives at least as long as this thread's
// work, even if the owner lets go of it earlier.
DWORD CInstaller::InstallThreadProc(std::shared_ptr<InstallShared> shared) {
  post(*shared, WM_INSTALL_PROGRESS, 0);
  if (!write_embedded_files(*shared)) {
    post(*shared, WM_INSTALL_FINISHED, 0);
    return 0;
  }
  post(*shared, WM_INSTALL_PROGRESS, 30);
  bool fonts_present = false;
  const bool application = unpack_archives(*shared, &fonts_present);
  // Must come before the test of `application`: a stopped unpack returns false as well, and a stop
  // ends without posting WM_INSTALL_FINISHED.
  if (!shared->running) return 0;
  if (!application) {
    post(*shared, WM_INSTALL_FINISHED, 0);
    return 0;
  }
  post(*shared, WM_INSTALL_PROGRESS, 80);
  post(*shared, WM_INSTALL_PROGRESS, 90);
  make_shortcuts(*shared);
  // From here on the program files are in place, so a failed font value, desktop entry or
  // uninstall entry is only logged and the run still reports 1.
  if (!fonts_present && !RegisterFonts()) log_line(u"the font values could not be written");
  if (!WriteUninstallEntry(*shared)) log_line(u"the uninstall entry could not be written");
  post(*shared, WM_INSTALL_PROGRESS, 100);
  post(*shared, WM_INSTALL_FINISHED, 1);
  return 0;
}

}  // namespace vexo::deploy
