// The upgrade download of the log-on dialog: files fetched chunk by chunk over the link, checked
// against their signatures and put in place, and the package list walked.
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/kernel/process.h"
#include "platform/shell/signature.h"
#include "platform/text/text.h"
#include "shared/command_codes.h"
#include "terminal/shell/dlg_login.h"
#include "terminal/shell/file_replace.h"
#include "terminal/shell/terminal_globals.h"
#include "terminal/shell/upgrade_packets.h"
#include "terminal/shell/version_files.h"

using namespace vexo::shell;

namespace {

constexpr size_t kFileNameBytes = 128;
constexpr char kUpdaterName[] = "vexoAutoUpdate";

std::u16string wide(std::string_view gbk) { return vexo::gbk_to_u16(gbk, vexo::OnInvalid::replace).value_or(u""); }

}  // namespace

// Fetches one file as a conversation: the first send names the file, and each further send carries
// command 0 without data and brings the next chunk, until TakeDownloadChunk reports done or
// failed. `bytes` is assigned only after the last chunk, so a failed download leaves the caller's
// string as it was.
bool CDlgLogin::DownloadServerFile(const std::string& name, size_t limit, std::string& bytes) {
  // At most 127 bytes of name fit, which leaves at least one zero byte at the end of the
  // zero-filled request.
  if (name.empty() || name.size() >= kFileNameBytes) return false;
  char request[kFileNameBytes] = {};
  std::memcpy(request, name.data(), name.size());
  DownloadProgress progress;
  unsigned long command = cmd_filedown, length = 0;
  const char* answer = _mySocket.send_command(command, request, kFileNameBytes, kChunkHeaderBytes + 1, length, nullptr);
  for (;;) {
    if (answer == nullptr) {
      write_log(u"download of %S: no answer", name.c_str());
      return false;
    }
    const ChunkResult result = TakeDownloadChunk(std::string_view(answer, length), limit, progress);
    if (result == ChunkResult::failed) {
      write_log(u"download of %S: a chunk refused (status, total, offset or length)", name.c_str());
      return false;
    }
    if (result == ChunkResult::done) break;
    command = 0;
    answer = _mySocket.send_command(command, nullptr, 0, kChunkHeaderBytes + 1, length, nullptr);
  }
  bytes = std::move(progress.bytes);
  return true;
}

// Fetches the file and its signature completely before touching the disk, then writes both under
// staged names, checks them there and only then moves them over the target. For the target "a.zip"
// the staged pair is "a.zip.new" and "a.zip.new.sig".
bool CDlgLogin::DownloadVerified(const std::string& name, size_t limit, const std::u16string& target, bool executable) {
  std::string bytes, signature;
  if (!DownloadServerFile(name, limit, bytes) || !DownloadServerFile(name + ".sig", vexo::kSignatureBytes, signature)) {
    return false;
  }
  const std::u16string staged = target + u".new";
  // The order matters: the check is given only the staged path, so the signature has to lie beside
  // the file before it runs.
  const bool verified = ReplaceFile(staged, bytes, executable) && ReplaceFile(staged + u".sig", signature) &&
                        vexo::verify_file_signature(staged);
  const bool placed = verified && MoveFileExW((staged + u".sig").c_str(), (target + u".sig").c_str(), MOVEFILE_REPLACE_EXISTING) &&
                      MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!placed) {
    DeleteFileW(staged.c_str());
    DeleteFileW((staged + u".sig").c_str());
    write_log(u"download of %S: %s", name.c_str(), verified ? u"cannot be put in place" : u"the signature does not verify");
  }
  return placed;
}

// Brings the updater up to date first, then each listed package whose version differs from the
// recorded one; 1 means everything is in place and recorded, 0 that something failed. Packages
// fetched before a failure stay in the update folder, but the list is not written, so the next run
// fetches them again.
int CDlgLogin::DownloadUpgrade(int32_t system_version, int32_t updater_version) {
  (void)system_version;
  AddPercent(10);
  const std::u16string home(__main_home__);
  // Any difference triggers the download, so a server that names a lower version also has its
  // updater installed.
  if (updater_version != _localUpdateVersion.load()) {
    SetStatusText(vexo::format(u"正在下载升级包:%s...", u"升级程序"));
    if (!DownloadVerified(kUpdaterName, kUpdaterLimit, home + wide(kUpdaterName), true)) return 0;
    // Set only after the new updater is in place, so a failed download is tried again on the next
    // run.
    _localUpdateVersion = updater_version;
    WriteVersionNumber(kVersionUpdate, updater_version);
  }
  const int32_t zero = 0;
  unsigned long command = cmd_packagelist, length = 0;
  const char* answer = _mySocket.send_command(command, const_cast<int32_t*>(&zero), 4, 5, length, nullptr);
  const std::optional<std::vector<std::string>> entries =
      answer == nullptr ? std::nullopt : ParsePackageList(std::string_view(answer, length));
  // A text of nothing but separators, such as ";;", parses to an empty list and is refused as
  // well.
  if (!entries || entries->empty()) {
    write_log(u"upgrade: no usable package list");
    return 0;
  }
  // Starting from the recorded list keeps the rows of packages the server does not mention.
  VersionFileList list = ReadVersionFileList();
  for (const std::string& text : *entries) {
    // The bar stops short of the end however many packages there are: a step from 85 gives 95, and
    // above 85 none is added.
    if (Percent() <= 85) AddPercent(10);
    const std::optional<PackageEntry> entry = text.size() <= 999 ? ParsePackageEntry(text) : std::nullopt;
    if (!entry) {
      write_log(u"upgrade: a package entry without four usable fields is skipped");
      continue;
    }
    SetStatusText(vexo::format(u"正在下载升级包:%s...", entry->display.c_str()));
    const std::u16string name = wide(entry->name), version = wide(entry->version);
    // The count test must come first: operator[] would insert an empty version for an unknown
    // package, and an entry with an empty version field would then pass for installed.
    if (list.count(name) != 0 && list[name] == version) continue;
    // The first test looks at the bytes as sent, the second at the converted text that goes into
    // the path. Unlike a malformed entry, a refused name ends the whole upgrade.
    if (!PackageFileNameSafe(entry->file) || !vexo::is_safe_component(wide(entry->file))) {
      write_log(u"upgrade: the package file name %S is refused", entry->file.c_str());
      return 0;
    }
    if (!DownloadVerified(entry->file, kPackageLimit, vexo::format(u"%supdate\\%s", home.c_str(), wide(entry->file).c_str()),
                          false)) {
      return 0;
    }
    list[name] = version;
  }
  return WriteVersionFileList(list) ? 1 : 0;
}

bool CDlgLogin::StartUpdater(int32_t system_version) {
  const std::u16string home(__main_home__);
  const std::u16string updater = home + wide(kUpdaterName);
  // Checked again at the moment of starting, because DownloadUpgrade leaves an updater of the
  // right version on disk without looking at it.
  if (!vexo::verify_file_signature(updater)) {
    write_log(u"upgrade: the updater's signature does not verify; it is not started");
    return false;
  }
  const std::u16string tmp = vexo::format(u"%supdate\\tmp", home.c_str());
  // Holds the new system version as decimal text, and is written before the start so that it
  // exists when the updater runs.
  if (!ReplaceFile(tmp, std::to_string(system_version))) return false;
  if (vexo::start_process(updater, {}) == 0) {
    DeleteFileW(tmp.c_str());
    write_log(u"upgrade: the updater cannot be started");
    return false;
  }
  return true;
}
