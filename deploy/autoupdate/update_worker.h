// The updater's work: the packages the terminal downloaded into "<home>update" are checked
// against the publisher's signature and unpacked into the home folder in name order, the new
// program version goes to "update/version.cache", and the product is started again. The worker
// runs on its own thread (UpdateRunner); the dialog (UI thread) starts it and, on "取 消" or at
// the worker's end, stops it with vexo::stop_thread before it starts the product.
//
// A package is verified whole (vexo::verify_file_signature: "<package>.sig" beside it) before
// its first item is written, and items are written through a temporary file and a rename (the
// archive layer), so a stop between items leaves every file old or new, never half written. The
// first package that does not verify, cannot be opened or has an item that fails stops the run:
// it and the later packages stay in "update", the version is not written.
//
// Threads: UpdateShared is shared by the owner and the worker (std::shared_ptr), so a worker
// still running after the bounded stop keeps all it uses alive; `running` and the stop event are
// the only fields the owner changes once the worker runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/types.h"

namespace vexo::autoupdate {

// The product programs, looked for in the home folder in this order.
inline constexpr const char16_t* kProductPrograms[] = {u"vexoStudio", u"dorlamp", u"vexoTrader", u"vexoFeskoMonitor",
                                                        u"vexoFeskoManager"};

// What the owner and the worker share.
struct UpdateShared {
  std::u16string home;               // the home folder, ending with '/'
  std::atomic<bool> running{true};   // cleared by the stop; the worker ends at the next item
  SharedHandle stop;                 // set by the stop; ends the worker's waits
  HWND notify = nullptr;             // gets WM_COMMAND IDCANCEL when the worker has finished
  DWORD product_stop_ms = 5000;      // how long the worker waits for the product to end
  // Called by the worker before each item (the package's name and the item's number); tests stop
  // the run there.
  std::function<void(const std::u16string& package, int32_t item)> before_item;
  // What the worker did, for the owner: true once every package applied and the version written.
  std::atomic<bool> finished{false};
};

// The product's file name in `home` (the first of kProductPrograms whose file can be opened for
// reading), or empty.
std::u16string FindProductExe(const std::u16string& home);

// The files of `folder` matching `pattern` (wildcards of FindFirstFileW; folders left out), sorted
// by name, stored as found[folder].
void ListFiles(const std::u16string& folder, std::map<std::u16string, std::vector<std::u16string>>& found,
               const std::u16string& pattern);

// [version] system = `value` in "<home>update/version.cache" through the profile functions (the
// file's own encoding, GBK for a new file), rewritten through a copy and a rename. False when the
// file cannot be written (unchanged).
bool WriteVersionCache(const std::u16string& home, int32_t value);

// Ends the calling user's processes whose executable is exactly `program` (an absolute path) and
// waits up to `wait_ms` (on the stop event) until none is left. False when some still run.
bool StopProductProcesses(const std::u16string& program, HANDLE stop, DWORD wait_ms);

// Starts the product of `home` by its absolute path without an argument; false when there is no
// product file or it cannot be started.
bool RestartProduct(const std::u16string& home);

// The worker's body (also called directly by tests): stops the product, applies the packages and
// writes the version; posts WM_COMMAND IDCANCEL to `notify` at its end unless it was stopped.
// Returns 0.
DWORD UpdateWorker(std::shared_ptr<UpdateShared> shared);

// The worker's thread, owned by the dialog.
class UpdateRunner {
 public:
  explicit UpdateRunner(std::shared_ptr<UpdateShared> shared) : shared_(std::move(shared)) {}
  // Stops a running worker.
  ~UpdateRunner();
  UpdateRunner(const UpdateRunner&) = delete;
  UpdateRunner& operator=(const UpdateRunner&) = delete;

  // Starts the worker; false when it runs already or cannot start.
  bool Start();
  // Asks the worker to stop at the next item and waits (bounded) for it; true when it has ended
  // (or never ran).
  bool Stop(DWORD wait_ms = 10000);
  UpdateShared& shared() { return *shared_; }

 private:
  std::shared_ptr<UpdateShared> shared_;
  HANDLE thread_ = nullptr;
};

}  // namespace vexo::autoupdate
