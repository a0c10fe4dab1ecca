#include "platform/files/internal/share_locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/files/files.h"
#include "platform/kernel/errors.h"

namespace vexo::files_internal {
namespace {

enum Marker : int { kAccessRead, kAccessWrite, kAccessDelete, kDenyRead, kDenyWrite, kDenyDelete };

struct flock marker_lock(short type, Marker marker) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + marker;
  lock.l_len = 1;
  lock.l_pid = 0;  // required by the OFD commands
  return lock;
}

// fcntl with a lock, again when a signal interrupts it.
int lock_command(int fd, int command, struct flock& lock) {
  int r;
  do {
    r = ::fcntl(fd, command, &lock);
  } while (r != 0 && errno == EINTR);
  return r;
}

bool set_marker(int fd, Marker marker) {
  struct flock lock = marker_lock(F_RDLCK, marker);
  return lock_command(fd, F_OFD_SETLK, lock) == 0;
}

// True when another open file description holds `marker`.
bool marker_held_elsewhere(int fd, Marker marker) {
  struct flock lock = marker_lock(F_WRLCK, marker);
  return lock_command(fd, F_OFD_GETLK, lock) == 0 && lock.l_type != F_UNLCK;
}

}  // namespace

bool take_share(int fd, bool fd_readable, const ShareRequest& request) {
  if (!request.read && !request.write && !request.del) return true;
  struct Kind {
    bool asked;        // the open asks for this access
    bool denied;       // the open refuses it to others
    Marker access, deny;
  };
  const Kind kinds[] = {
      {request.read, !(request.share & FILE_SHARE_READ), kAccessRead, kDenyRead},
      {request.write, !(request.share & FILE_SHARE_WRITE), kAccessWrite, kDenyWrite},
      {request.del, !(request.share & FILE_SHARE_DELETE), kAccessDelete, kDenyDelete},
  };
  if (fd_readable) {
    for (const Kind& k : kinds) {
      // Markers are shared locks that nothing holds exclusively, so a refusal means the file
      // system keeps no locks: the file is then opened without share modes, as before them.
      if ((k.asked && !set_marker(fd, k.access)) || (k.denied && !set_marker(fd, k.deny))) return true;
    }
  }
  for (const Kind& k : kinds) {
    if ((k.asked && marker_held_elsewhere(fd, k.deny)) ||
        (k.denied && marker_held_elsewhere(fd, k.access))) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return false;
    }
  }
  return true;
}

bool delete_refused(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool refused = marker_held_elsewhere(fd, kDenyDelete);
  ::close(fd);
  return refused;
}

}  // namespace vexo::files_internal
