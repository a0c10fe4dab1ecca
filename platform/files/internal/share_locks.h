// Internal to libvexoplatform: the share modes of CreateFileW across threads and processes, kept
// as open-file-description locks (fcntl F_OFD_SETLK) on six marker bytes at the very end of the
// file's byte range, where no data ever lies:
//
//   kMarkerBase + 0   an open with read access        + 3   an open without FILE_SHARE_READ
//               + 1   an open with write access       + 4   an open without FILE_SHARE_WRITE
//               + 2   an open with delete access      + 5   an open without FILE_SHARE_DELETE
//
// Each open handle holds a shared (read) lock on the markers of its access and of what it denies;
// the locks belong to its own open file description, so they end with the handle (and with the
// process, killed or not). An open fails with ERROR_SHARING_VIOLATION when another description
// holds the "denies" marker of an access it asks for, or the access marker of one it denies.
// Markers are set first and tested after, so of two conflicting opens racing each other at least
// one sees the other (both may fail; neither succeeds wrongly). The locks are advisory: only
// openers that go through CreateFileW take part, which every opener of this program does. On a
// file system that keeps no locks, files open without share modes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace vexo::files_internal {

// The first marker byte.
inline constexpr off_t kMarkerBase = INT64_MAX - 63;
// The byte the writer of a whole-file temporary file locks (temp_file.h); apart from the
// markers, since the file keeps the writer's lock for a moment after it was renamed into place.
inline constexpr off_t kWriterByte = kMarkerBase - 1;

// What an open asks for and what it lets others do.
struct ShareRequest {
  bool read = false;
  bool write = false;
  bool del = false;
  DWORD share = 0;  // FILE_SHARE_* bits
};

// Marks `fd` (a new open file description of the file) with the request and tests it against
// every other open of the file. False when they conflict (ERROR_SHARING_VIOLATION is then set;
// the caller closes `fd`, which drops its markers). A request without read, write or delete
// access neither marks nor tests, as on Windows. Markers need a readable `fd`; a write-only one
// is tested but cannot mark, so later opens do not see it.
bool take_share(int fd, bool fd_readable, const ShareRequest& request);

// True when an open handle of the file at `path` (a Linux path) refuses delete access: deleting or
// renaming the file must then fail with ERROR_SHARING_VIOLATION. A symbolic link, a folder, or a
// file this process cannot read is never refused (nothing there can be tested).
bool delete_refused(const std::string& path);

}  // namespace vexo::files_internal
