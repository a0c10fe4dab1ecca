#include "base/memoryfactory/physical_pages.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace vexo::memoryfactory {
namespace {

// Frames the store can ever hand out (1 GiB of 4 KiB pages); far above any lock limit a
// process is given without privilege.
constexpr uint32_t kMaxFrames = 1u << 18;

struct FrameTable {
  std::mutex mu;
  int fd = -1;                     // the memfd, kMaxFrames pages long, sparse
  uint8_t* view = nullptr;         // shared mapping of the whole file, through which frames lock
  int setup_error = 0;             // errno of a failed set-up, 0 when set up or not yet tried
  bool set_up = false;
  std::vector<bool> allocated;     // per frame
  std::vector<uint32_t> free;      // frames freed and ready for reuse
  uint32_t next_unused = 0;        // frames below were handed out at least once
  size_t locked_bytes = 0;         // bytes of frames allocated now
};

FrameTable& Table() {
  static FrameTable* table = new FrameTable;  // never destroyed: the frames outlive exit work
  return *table;
}

// Creates the file and the view at first use. Require: table.mu held.
bool SetUp(FrameTable& t, int* error) {
  if (t.set_up) return true;
  if (t.setup_error != 0) {
    *error = t.setup_error;
    return false;
  }
  const size_t bytes = size_t{kMaxFrames} * PhysicalPages::PageSize();
  int fd = memfd_create("vexo-physical-pages", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    t.setup_error = errno;
    if (fd >= 0) close(fd);
    *error = t.setup_error;
    return false;
  }
  void* view = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, fd, 0);
  if (view == MAP_FAILED) {
    t.setup_error = errno;
    close(fd);
    *error = t.setup_error;
    return false;
  }
  t.fd = fd;
  t.view = static_cast<uint8_t*>(view);
  t.allocated.assign(kMaxFrames, false);
  t.set_up = true;
  return true;
}

// The soft RLIMIT_MEMLOCK in bytes (SIZE_MAX when unlimited).
size_t LockLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<size_t>(limit.rlim_cur);
}

uint8_t* FrameAddress(FrameTable& t, uint32_t frame) { return t.view + size_t{frame} * PhysicalPages::PageSize(); }

// True when every frame of the list is allocated. Require: table.mu held.
bool AllAllocated(FrameTable& t, const uint32_t* frames, uint32_t count) {
  if (count > 0 && (frames == nullptr || !t.set_up)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (frames[i] >= kMaxFrames || !t.allocated[frames[i]]) return false;
  }
  return true;
}

// Unlocks a frame, drops its page from the file and makes it free. Require: table.mu held.
void FreeFrame(FrameTable& t, uint32_t frame) {
  const size_t page = PhysicalPages::PageSize();
  munlock(FrameAddress(t, frame), page);
  fallocate(t.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(size_t{frame} * page),
            static_cast<off_t>(page));
  t.allocated[frame] = false;
  t.free.push_back(frame);
  t.locked_bytes -= page;
}

}  // namespace

PhysicalPages& PhysicalPages::Instance() {
  static PhysicalPages* pages = new PhysicalPages;
  return *pages;
}

size_t PhysicalPages::PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

uint32_t PhysicalPages::Allocate(uint32_t count, uint32_t* frames, int* error) {
  FrameTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  *error = 0;
  const size_t limit = LockLimit();
  if (limit == 0) {
    *error = EPERM;
    return 0;
  }
  if (!SetUp(t, error)) return 0;
  const size_t page = PageSize();
  uint32_t taken = 0;
  while (taken < count) {
    if (t.locked_bytes + page > limit) {
      *error = ENOMEM;
      break;
    }
    uint32_t frame;
    if (!t.free.empty()) {
      frame = t.free.back();
      t.free.pop_back();
    } else if (t.next_unused < kMaxFrames) {
      frame = t.next_unused++;
    } else {
      *error = ENOMEM;
      break;
    }
    if (mlock(FrameAddress(t, frame), page) != 0) {
      *error = errno == EAGAIN ? ENOMEM : errno;  // EAGAIN: the system could not lock the page
      t.free.push_back(frame);
      break;
    }
    t.allocated[frame] = true;
    t.locked_bytes += page;
    frames[taken++] = frame;
  }
  return taken;
}

bool PhysicalPages::Owns(const uint32_t* frames, uint32_t count) {
  FrameTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  return AllAllocated(t, frames, count);
}

bool PhysicalPages::Free(const uint32_t* frames, uint32_t count, int* error) {
  FrameTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  if (!AllAllocated(t, frames, count)) {
    *error = EINVAL;
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) FreeFrame(t, frames[i]);
  return true;
}

bool PhysicalPages::Map(const uint32_t* frames, uint32_t count, void* base, int* error) {
  FrameTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  if (!AllAllocated(t, frames, count)) {
    *error = EINVAL;
    return false;
  }
  const size_t page = PageSize();
  auto* at = static_cast<uint8_t*>(base);
  uint32_t i = 0;
  while (i < count) {
    // One mapping per run of consecutive frames.
    uint32_t run = 1;
    while (i + run < count && frames[i + run] == frames[i] + run) ++run;
    void* got = mmap(at + size_t{i} * page, size_t{run} * page, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED,
                     t.fd, static_cast<off_t>(size_t{frames[i]} * page));
    if (got == MAP_FAILED) {
      *error = errno;
      Rereserve(base, size_t{count} * page);
      return false;
    }
    i += run;
  }
  return true;
}

size_t PhysicalPages::LockedBytes() {
  FrameTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  return t.locked_bytes;
}

void* PhysicalPages::Reserve(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool PhysicalPages::Rereserve(void* base, size_t bytes) {
  return mmap(base, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) != MAP_FAILED;
}

void PhysicalPages::Unreserve(void* base, size_t bytes) { munmap(base, bytes); }

}  // namespace vexo::memoryfactory
