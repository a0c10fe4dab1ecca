// Installing a display back end: the window manager's port and, for a back end that pumps its
// own events, the message wait of every thread.
#include "platform/display/display.h"

#include <mutex>
#include <string_view>

#include "platform/display/headless.h"
#include "platform/window/internal/window_internal.h"
#include "platform/window/messagebox.h"

namespace vexo::display {
namespace {

// Lets a back end that pumps its own events do the waiting of the UI thread's message loops
// (the thread that installed it); other threads wait on their queues as usual.
class PumpingWait : public MessageWait {
 public:
  explicit PumpingWait(std::shared_ptr<Backend> backend)
      : backend_(std::move(backend)), ui_thread_(GetCurrentThreadId()) {}
  void wait(ThreadQueue& q, DWORD timeout_ms) override {
    if (q.thread_id == ui_thread_) {
      backend_->wait_for_events([&q] { return q.wake.is_signaled(); }, timeout_ms);
      return;
    }
    Waitable* objects[] = {&q.wake};
    wait_for_objects(objects, 1, false, timeout_ms);
  }
  void woken(ThreadQueue& q) override {
    if (q.thread_id == ui_thread_) backend_->wake();
  }

 private:
  std::shared_ptr<Backend> backend_;
  const DWORD ui_thread_;
};

struct Installed {
  std::mutex mu;
  std::shared_ptr<Backend> backend;            // guarded by mu
  std::unique_ptr<PumpingWait> wait;           // guarded by mu; kept until replaced
  // Replaced back ends and waits: a thread may still be inside one of them.
  std::vector<std::shared_ptr<Backend>> retired_backends;
  std::vector<std::unique_ptr<PumpingWait>> retired_waits;
};

Installed& installed() {
  static Installed* i = new Installed;  // used by threads during exit, never destroyed
  return *i;
}

// The back end a process gets unless it installs another: headless (a back end with real
// windows joins here, chosen when $DISPLAY is set).
std::shared_ptr<Backend> default_backend() { return make_headless(); }

[[maybe_unused]] const bool default_installed = (install(nullptr), true);

}  // namespace

void Backend::wait_for_events(const std::function<bool()>&, DWORD) {}

void install(std::shared_ptr<Backend> backend) {
  if (!backend) backend = default_backend();
  Installed& i = installed();
  std::lock_guard<std::mutex> lock(i.mu);
  if (i.wait) i.retired_waits.push_back(std::move(i.wait));
  if (i.backend) i.retired_backends.push_back(i.backend);
  i.backend = backend;
  if (backend->pumps_events()) i.wait = std::make_unique<PumpingWait>(backend);
  set_message_wait(i.wait.get());
  set_display_port(backend.get());
  set_message_boxes_shown(std::string_view(backend->name()) != "headless");  // headless: never wait on a box
}

std::shared_ptr<Backend> current() {
  Installed& i = installed();
  std::lock_guard<std::mutex> lock(i.mu);
  return i.backend;
}

std::shared_ptr<Backend> make_headless() { return std::make_shared<HeadlessDisplay>(); }

}  // namespace vexo::display
