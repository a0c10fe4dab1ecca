// The process's daily log: one UTF-16LE text file per local calendar day in one log folder,
// named by the date ("20240102.txt"), to which every library appends time-stamped lines:
//
//   "HH:MM:SS.mmm message\r\n"
//
// The file has no byte-order mark, is only ever appended to and is opened and closed for each
// line, shared for reading and writing, so a viewer may read it while it grows. The time comes
// from the platform clock (GetLocalTime), read before the line takes the log lock, so two lines
// written at the same moment by two threads may stand out of time order.
//
// Threads: any thread of any library may call write_log; the log lock keeps lines whole.
#pragma once

#include "platform/types.h"
#include "shared/export.h"

// Sets the log folder: base/sub/log when `sub` is given and not empty (base/sub is created
// first), else base/log; then creates the log folder. Existing folders are fine; a folder that
// cannot be created is not reported (its lines are then lost). A null or empty base, or a folder
// longer than 2,047 characters, leaves the setting unchanged. Lines written before the first
// set_logdir (at most 256) are kept in memory and written to the new folder's files.
// Called once at start-up, before the logging starts.
VEXO_EXPORT void set_logdir(LPCWSTR base, LPCWSTR sub);

// The format of a log line: a text of the program itself. The constructor runs only at compile
// time, so a format can only be a literal (or another constant) and outside text can never
// become one; outside text is passed as an argument: write_log(u"login failed: %s", name).
class vexo_log_format {
 public:
  consteval vexo_log_format(LPCWSTR text) : text_(text) {}
  LPCWSTR text() const { return text_; }

 private:
  LPCWSTR text_;
};

// Appends one line: the local time, a blank, the message formatted from `format` and the
// arguments (the wide printf conversions of platform/text.h: %s is a wide text, %S a GBK text),
// and CR LF. A message longer than 2,032 characters is cut there. Reports no failure: a line
// that cannot be written is lost and the caller goes on.
VEXO_EXPORT void write_log(vexo_log_format format, ...);
