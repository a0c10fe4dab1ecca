#include "base/memoryfactory/vexo_log.h"

#include <cstdarg>
#include <deque>
#include <string>

#include "platform/files/files.h"
#include "platform/kernel/kernel.h"
#include "platform/files/path.h"
#include "platform/text/text.h"

namespace {

// Characters of the line buffer, terminator included: a time stamp and blank (13), the message
// and CR LF.
constexpr size_t kLineChars = 2048;
constexpr size_t kMessageChars = kLineChars - 16;  // 2,032
// Longest log folder, in characters.
constexpr size_t kFolderChars = 2047;
// Lines kept while no folder is set; later ones are dropped.
constexpr size_t kPendingLines = 256;

struct PendingLine {
  SYSTEMTIME time;       // when it was written, names its day's file
  std::u16string text;   // the whole line, CR LF included
};

// The log's state. Built when the library is loaded and never destroyed, since threads of other
// libraries may still write lines while the process exits.
struct LogState {
  CRITICAL_SECTION lock{};           // the log lock: folder, pending lines, the files
  std::u16string folder;             // empty until set_logdir
  std::deque<PendingLine> pending;   // lines written before the folder was set

  LogState() { InitializeCriticalSection(&lock); }
};

LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

[[maybe_unused]] const bool log_built_at_load = (State(), true);

// Appends a line to its day's file in `folder`. A file that cannot be opened loses the line.
void AppendLine(const std::u16string& folder, const SYSTEMTIME& time, const std::u16string& line) {
  char16_t name[32];
  vexo::swprintf(name, 32, u"%04d%02d%02d.txt", time.wYear, time.wMonth, time.wDay);
  const std::u16string path = vexo::path_join(folder, name);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LONG high = 0;
  SetFilePointer(file, 0, &high, FILE_END);
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size() * sizeof(char16_t)), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

void set_logdir(LPCWSTR base, LPCWSTR sub) {
  if (base == nullptr || base[0] == 0) return;
  std::u16string folder;
  if (sub != nullptr && sub[0] != 0) {
    const std::u16string parent = vexo::path_join(base, sub);
    CreateDirectoryW(parent.c_str(), nullptr);
    folder = vexo::path_join(parent, u"log");
  } else {
    folder = vexo::path_join(base, u"log");
  }
  if (folder.size() > kFolderChars) return;
  CreateDirectoryW(folder.c_str(), nullptr);

  LogState& log = State();
  vexo::CriticalSectionLock hold(log.lock);
  log.folder = folder;
  for (const PendingLine& line : log.pending) AppendLine(log.folder, line.time, line.text);
  log.pending.clear();
}

void write_log(vexo_log_format format, ...) {
  SYSTEMTIME now{};
  GetLocalTime(&now);

  char16_t buffer[kLineChars];
  int stamp = vexo::swprintf(buffer, kLineChars, u"%02d:%02d:%02d.%03d ", now.wHour, now.wMinute, now.wSecond,
                             now.wMilliseconds);
  va_list args;
  va_start(args, format);
  // Writes at most kMessageChars characters; a longer message is cut (the result is then -1).
  vexo::vswprintf(buffer + stamp, kMessageChars + 1, format.text(), args);
  va_end(args);
  std::u16string line(buffer);
  line += u"\r\n";

  LogState& log = State();
  vexo::CriticalSectionLock hold(log.lock);
  if (!log.folder.empty()) {
    AppendLine(log.folder, now, line);
  } else if (log.pending.size() < kPendingLines) {
    // No folder yet: a file name would start at the root of the file system. Keep the line for
    // the folder set_logdir gives.
    log.pending.push_back(PendingLine{now, std::move(line)});
  }
}
