// The signal point file of the strategy chart: SignalPointStore::SaveToFile and LoadFromFile,
// a headerless array of 38-byte tagSignalPoint records in the order they were added.
#include <cstring>
#include <string>

#include "base/memoryfactory/vexo_log.h"
#include "platform/files/whole_file.h"
#include "platform/kernel/errors.h"
#include "ui/windowbase/chart/signal_points.h"

namespace {

// The largest signal file read: 1,000,000 records.
constexpr size_t kMaxSignalFileBytes = size_t{SignalPointStore::kRecordSize} * 1000000;
// Valid icon numbers end at 12; LoadFromFile turns 13 and above into -1.
constexpr int32_t kSignalIcons = 13;

}  // namespace

// The records are first joined in memory and then handed over in one call, so a store without
// points still replaces the file, with an empty one.
bool SignalPointStore::SaveToFile(const char16_t* fileName) const {
  if (!fileName || !*fileName) return false;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * kRecordSize);
  for (int i = 0; i < count; ++i) bytes.append(reinterpret_cast<const char*>(At(i)), kRecordSize);
  if (vexo::replace_file_contents(fileName, bytes.data(), bytes.size())) return true;
  write_log(u"signal file %s could not be written; it stays as it was", fileName);
  return false;
}

// Clearing comes before any check, so after a failed load the store is empty rather than still
// holding the points of an earlier file.
bool SignalPointStore::LoadFromFile(const char16_t* fileName) {
  Clear();
  if (!fileName || !*fileName) return false;
  const std::optional<std::string> bytes = vexo::read_file_bytes(fileName, kMaxSignalFileBytes);
  if (!bytes) {
    // Only this error is logged; any other failed read returns false silently.
    if (GetLastError() == ERROR_INVALID_DATA) write_log(u"signal file %s is too large or no file; not read", fileName);
    return false;
  }
  // Whole records only: 100 bytes give 2 records and a rest of 24.
  const size_t n = bytes->size() / kRecordSize;
  if (const size_t rest = bytes->size() % kRecordSize; rest != 0) {
    write_log(u"signal file %s ends in a partial record of %d bytes; left out", fileName, static_cast<int>(rest));
  }
  for (size_t i = 0; i < n; ++i) {
    tagSignalPoint point;
    std::memcpy(&point, bytes->data() + i * kRecordSize, kRecordSize);
    if (point.icon >= kSignalIcons) {
      write_log(u"signal file %s: record %d has icon %d; the default is drawn", fileName, static_cast<int>(i),
                point.icon);
      point.icon = -1;
    }
    if (std::memchr(point.name, 0, sizeof point.name) == nullptr) {
      write_log(u"signal file %s: record %d has an unterminated name; cut to its field", fileName,
                static_cast<int>(i));
    }
    // Done for every record, so the name can be read as a zero-terminated string; a name that
    // ended earlier in the field keeps its text.
    point.name[sizeof point.name - 1] = 0;
    Push(&point);
  }
  return true;
}
