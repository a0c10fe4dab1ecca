/*
 * Applies the packages waiting in the home folder's update/ and then advances the version number.
 * UpdateRunner starts the worker on a thread; it stops the product, applies each package in name
 * order and writes the version only when all of them have applied. Both sides share one
 * UpdateShared: Stop clears `running` and sets the event, and the worker checks the flag before
 * each item and after its pause. Unless it was stopped, the worker ends by posting IDCANCEL to the
 * window in `notify`. Starting the product again is a separate call, RestartProduct, left to the
 * caller.
 */
#include "deploy/autoupdate/update_worker.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "deploy/archive/zip_archive.h"
#include "platform/com/com.h"
#include "platform/config/profile.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/kernel/process.h"
#include "platform/shell/signature.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
#include "platform/window/window.h"

namespace vexo::autoupdate {
namespace {

using namespace vexo::deploy;

void log_line(const std::u16string& text) { OutputDebugStringW((u"vexoAutoUpdate: " + text).c_str()); }

std::string utf8(const std::u16string& text) { return u16_to_utf8(text, OnInvalid::replace).value_or(""); }

// The new system version of "<home>update/tmp" (at most 9 bytes of decimal digits), or -1 when
// the file is missing or holds no number. The file is deleted once read.
int32_t read_new_version(const std::u16string& home) {
  const std::u16string path = home + u"update/tmp";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  // One byte more than is read, so strtol always finds a terminating zero. Nine digits give at
  // most 999999999, which fits int32_t.
  char bytes[10] = {};
  DWORD read = 0;
  ReadFile(file, bytes, 9, &read, nullptr);
  CloseHandle(file);
  // Deleted before the content is checked, so an invalid file is used up as well.
  DeleteFileW(path.c_str());
  size_t digits = 0;
  while (digits < read && bytes[digits] >= '0' && bytes[digits] <= '9') ++digits;
  size_t end = digits;
  while (end < read && (bytes[end] == '\r' || bytes[end] == '\n' || bytes[end] == ' ')) ++end;
  // Only line ends and spaces may follow the digits: "12" with CR LF has end 4 of 4 bytes and is
  // taken, while "12x" stops at 2 of 3 and is refused.
  if (digits == 0 || end != read) {
    log_line(u"update/tmp holds no version number; the version stays");
    return -1;
  }
  return static_cast<int32_t>(std::strtol(bytes, nullptr, 10));
}

// The first wait of the run that writes something: one second, ended early by the stop.
void pause_once(UpdateShared& shared, bool& paused) {
  // The caller keeps the flag for the whole run, so the pause comes once and not once per package.
  if (paused) return;
  paused = true;
  WaitForSingleObject(shared.stop.get(), 1000);
}

void report_failure(const std::u16string& name) {
  MessageBoxW(nullptr, format(u"升级错误: %s", name.c_str()).c_str(), u"错误", MB_OK);
}

// Only `applied` deletes the package and lets the run go on; `failed` has already shown its
// message, and `stopped` shows none.
enum class PackageResult { applied, failed, stopped };

// One package: verified whole, then each item that differs from its file written in place.
PackageResult apply_package(UpdateShared& shared, const std::u16string& name, bool& paused) {
  const std::u16string path = shared.home + u"update/" + name;
  // Comes before the archive is opened, so the zip code never parses a package whose signature
  // does not verify.
  if (!verify_file_signature(path)) {
    log_line(u"package " + name + u": the signature does not verify");
    report_failure(name);
    return PackageResult::failed;
  }
  ZipHandle* zip = ZipOpenArchive(path.c_str());
  if (zip == nullptr) {
    log_line(u"package " + name + u": cannot be opened");
    report_failure(name);
    return PackageResult::failed;
  }
  ZipSetBaseDir(zip, shared.home.c_str());
  ZipItem count{};
  // Index -1 asks for the archive as a whole; count.index then holds the number of items.
  ZipResult result = ZipGetItem(zip, count, -1);
  std::u16string failed_item = name;
  PackageResult outcome = result == ZipOk ? PackageResult::applied : PackageResult::failed;
  for (int32_t i = 0; outcome == PackageResult::applied && i < count.index; ++i) {
    // Called before the flag is read, so a stop made inside the hook takes effect ahead of this
    // very item.
    if (shared.before_item) shared.before_item(name, i);
    if (!shared.running) {
      outcome = PackageResult::stopped;
      break;
    }
    ZipItem item{};
    result = ZipGetItem(zip, item, i);
    if (result == ZipOk && !IsSameFile(zip, (shared.home + item.name).c_str(), item)) {
      pause_once(shared, paused);
      // The pause may have been ended by the stop, so the flag is read again before anything is
      // written.
      if (!shared.running) {
        outcome = PackageResult::stopped;
        break;
      }
      result = ZipExtractItem(zip, item.name, i);
    }
    if (result != ZipOk) {
      // When the item's name could not be read, the message names the package instead.
      failed_item = item.name[0] != 0 ? std::u16string(item.name) : name;
      log_line(format(u"package %s: item %d failed with code 0x%x", name.c_str(), i, static_cast<unsigned>(result)));
      outcome = PackageResult::failed;
    }
  }
  // Closed before the package is deleted below, since the archive is still in use until then.
  ZipCloseArchive(zip);
  if (outcome == PackageResult::failed) report_failure(failed_item);
  // A failed or stopped package stays for the next run, which skips the items already written
  // because IsSameFile finds them unchanged.
  if (outcome == PackageResult::applied) {
    DeleteFileW(path.c_str());
    DeleteFileW((path + u".sig").c_str());
  }
  return outcome;
}

DWORD worker_entry(LPVOID parameter) {
  // Takes over the shared_ptr that Start allocated. The thread thus holds its own share of the
  // state, even if the runner stops waiting and goes away.
  std::unique_ptr<std::shared_ptr<UpdateShared>> shared(static_cast<std::shared_ptr<UpdateShared>*>(parameter));
  return UpdateWorker(*shared);
}

}  // namespace

std::u16string FindProductExe(const std::u16string& home) {
  // The order of kProductPrograms decides: the first name that can be opened wins when several are
  // installed.
  for (const char16_t* name : kProductPrograms) {
    HANDLE file = CreateFileW((home + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    CloseHandle(file);
    return name;
  }
  return {};
}

void ListFiles(const std::u16string& folder, std::map<std::u16string, std::vector<std::u16string>>& found,
               const std::u16string& pattern) {
  std::vector<std::u16string>& names = found[folder];
  names.clear();
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(path_join(folder, pattern).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  // Compares UTF-8 bytes and not numbers, so 10.zip comes before 2.zip; package names must be
  // chosen with that in mind.
  std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) { return utf8(a) < utf8(b); });
}

bool WriteVersionCache(const std::u16string& home, int32_t value) {
  const std::u16string path = home + u"update/version.cache";
  const std::u16string copy = path + u".new";
  // A copy left by an interrupted run would otherwise bring its old values back when there is no
  // version.cache to copy over it.
  DeleteFileW(copy.c_str());
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && !CopyFileW(path.c_str(), copy.c_str(), FALSE)) {
    return false;
  }
  // The change is made in the copy, which then replaces the original in one move, so a failure up
  // to there leaves version.cache as it was and its other values are kept.
  if (!WritePrivateProfileStringW(u"version", u"system", format(u"%d", value).c_str(), copy.c_str()) ||
      !MoveFileExW(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(copy.c_str());
    return false;
  }
  return true;
}

bool StopProductProcesses(const std::u16string& program, HANDLE stop, DWORD wait_ms) {
  const auto running = [&] {
    std::vector<pid_t> pids;
    for (const ProcessEntry& process : list_processes()) {
      // Needs the same user and the full path, so another installation's program of the same name
      // is left alone.
      if (process.uid == ::getuid() && process.exe_path == program) pids.push_back(process.pid);
    }
    return pids;
  };
  for (pid_t pid : running()) terminate_process(pid);
  // Looks every 50 ms: with wait_ms 100 it checks at 0, 50 and 100 and then gives up. A stop ends
  // the wait early, also with false.
  for (DWORD waited = 0;; waited += 50) {
    if (running().empty()) return true;
    if (waited >= wait_ms || WaitForSingleObject(stop, 50) == WAIT_OBJECT_0) return false;
  }
}

bool RestartProduct(const std::u16string& home) {
  const std::u16string product = FindProductExe(home);
  if (product.empty()) return false;
  if (start_process(home + product, {}) != 0) return true;
  log_line(u"the product cannot be started: " + home + product);
  return false;
}

DWORD UpdateWorker(std::shared_ptr<UpdateShared> shared) {
  CoInitialize(nullptr);
  const std::u16string product = FindProductExe(shared->home);
  bool ok = product.empty() || StopProductProcesses(shared->home + product, shared->stop.get(), shared->product_stop_ms);
  if (!ok) log_line(u"the product still runs; its files may not be written");
  // A product that would not stop is only logged; from here on `ok` speaks for the packages alone.
  ok = true;
  std::map<std::u16string, std::vector<std::u16string>> found;
  const std::u16string folder = shared->home + u"update";
  ListFiles(folder, found, u"*.zip");
  bool paused = false;
  for (const std::u16string& name : found[folder]) {
    if (!shared->running) break;
    const PackageResult result = apply_package(*shared, name, paused);
    if (result != PackageResult::applied) {
      ok = false;
      // Later packages are left alone, so the next run begins again at the failed one and the
      // order holds.
      break;
    }
  }
  // Also reached when there were no packages, so a version number alone in update/tmp is still
  // taken over.
  if (ok && shared->running) {
    const int32_t version = read_new_version(shared->home);
    if (version >= 0 && !WriteVersionCache(shared->home, version)) log_line(u"version.cache cannot be written");
    shared->finished = true;
  }
  // Posted after a failure too, so the dialog closes either way. After a stop it is left out,
  // because whoever stopped the worker is not waiting for it.
  if (shared->running) PostMessageW(shared->notify, WM_COMMAND, IDCANCEL, 0);
  CoUninitialize();
  return 0;
}

UpdateRunner::~UpdateRunner() { Stop(); }

bool UpdateRunner::Start() {
  if (thread_ != nullptr) return false;
  auto* parameter = new std::shared_ptr<UpdateShared>(shared_);
  thread_ = CreateThread(nullptr, 0, worker_entry, parameter, 0, nullptr);
  // worker_entry will not run, so nobody else would free the parameter.
  if (thread_ == nullptr) {
    delete parameter;
    return false;
  }
  return true;
}

bool UpdateRunner::Stop(DWORD wait_ms) {
  // Cleared before the event is set: a worker woken from its pause reads the flag at once and must
  // already find it false.
  shared_->running = false;
  if (thread_ == nullptr) return true;
  const bool ended = stop_thread(thread_, shared_->stop.get(), wait_ms, "update worker");
  CloseHandle(thread_);
  // Lets Stop be called again, as the destructor does; the second call finds no thread and returns
  // true.
  thread_ = nullptr;
  return ended;
}

}  // namespace vexo::autoupdate
