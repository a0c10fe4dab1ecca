#include "ui/guibase/core/du_animation.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/gdi/draw.h"
#include "platform/user/paint.h"
#include "shared/messages.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"

namespace {

duPlugin* create_animation() { return new duAnimation; }

const vexo::guibase::PluginClassRegistrar kAnimation({"animation", create_animation, nullptr, nullptr});

// The shortest frame period: the platform's smallest timer period. Shorter waits would only
// flood the window's queue.
constexpr DWORD kMinPeriodMs = USER_TIMER_MINIMUM;
// How long Stop waits for the worker; it wakes at once on the stop event, so this only bounds a
// thread that cannot run.
constexpr DWORD kStopWaitMs = 1000;

}  // namespace

struct duAnimation::Run {
  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run() {
    if (stop_event != nullptr) CloseHandle(stop_event);
  }

  HANDLE stop_event = nullptr;  // manual reset; set to end the worker
  std::atomic<int> current_frame{0};
  HWND hwnd = nullptr;          // where the frame messages go
  WPARAM element = 0;           // the element's address, only passed along
  int frames = 1;               // at least 1
  DWORD period_ms = kMinPeriodMs;
};

namespace {

// Once per period: the next frame, announced to the window. Ends when the stop event is set or
// the window is gone.
DWORD WINAPI animation_worker(LPVOID parameter) {
  const std::unique_ptr<std::shared_ptr<duAnimation::Run>> hold(static_cast<std::shared_ptr<duAnimation::Run>*>(parameter));
  duAnimation::Run& run = **hold;
  while (WaitForSingleObject(run.stop_event, run.period_ms) == WAIT_TIMEOUT) {
    run.current_frame.store((run.current_frame.load() + 1) % run.frames);
    if (!PostMessageW(run.hwnd, WM_VEXO_ANIMATION_FRAME, run.element, 0)) break;
  }
  return 0;
}

}  // namespace

void duAnimation::Destroy() {
  EndWorker();
  Plugin_UnHookWindowMessage(this);
  delete this;
}

LPCWSTR duAnimation::GetType() { return u"duAnimation"; }

void duAnimation::OnCreate() {
  AddProperty(u"frame", DU_PROPERTY_LONG, &frame_);
  AddProperty(u"animation", DU_PROPERTY_STRING, animation_);
  AddProperty(u"time", DU_PROPERTY_LONG, &time_);
}

void duAnimation::OnInit() { Plugin_HookWindowMessage(this); }

LRESULT duAnimation::OnWindowMessage(HWND, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_VEXO_ANIMATION_FRAME && w == reinterpret_cast<WPARAM>(this) && Plugin_IsVisible(this) != 0) {
    Plugin_Redraw(this, 1);
  }
  return 0;
}

int duAnimation::GetCurrentFrame() const { return run_ != nullptr ? run_->current_frame.load() : 0; }

void duAnimation::DrawObject(HDC dc) {
  if (frame_ < 1) return;
  auto* image = static_cast<duImage*>(GetResObj(animation_, DU_RES_IMAGE));
  if (image == nullptr) return;
  const int64_t frame_width = image->GetWidth() / frame_;
  DrawImageNormal(dc, 0, 0, static_cast<int>(frame_width), image->GetHeight(), image,
                  vexo::guibase::clamp_to_int(frame_width * GetCurrentFrame()), 0, GetAlpha());
}

HANDLE duAnimation::Start() {
  if (GetResObj(animation_, DU_RES_IMAGE) == nullptr || frame_ < 1) return nullptr;
  Stop();
  auto run = std::make_shared<Run>();
  run->stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (run->stop_event == nullptr) return nullptr;
  run->hwnd = GetHwnd();
  run->element = reinterpret_cast<WPARAM>(this);
  run->frames = frame_;
  run->period_ms = static_cast<DWORD>(std::max<int64_t>(time_ / frame_, kMinPeriodMs));
  auto* handed = new std::shared_ptr<Run>(run);
  HANDLE thread = CreateThread(nullptr, 0, animation_worker, handed, 0, nullptr);
  if (thread == nullptr) {
    delete handed;
    return nullptr;
  }
  worker_ = thread;
  run_ = std::move(run);
  return worker_;
}

void duAnimation::EndWorker() {
  if (worker_ != nullptr) {
    vexo::stop_thread(worker_, run_->stop_event, kStopWaitMs, "duAnimation");
    CloseHandle(worker_);
    worker_ = nullptr;
  }
  run_.reset();
}

void duAnimation::Stop() {
  EndWorker();
  InvalidateRect(GetHwnd(), nullptr, TRUE);
}

LPCWSTR duAnimation::GetAnimation() { return animation_; }
void duAnimation::SetAnimation(LPCWSTR name) { duCopyName(animation_, DU_NAME_SIZE, name); }
int duAnimation::GetReserved() { return reserved_; }
void duAnimation::SetReserved(int value) { reserved_ = value; }
int duAnimation::GetFrame() { return frame_; }
void duAnimation::SetFrame(int frame) { frame_ = frame; }
int duAnimation::GetTime() { return time_; }
void duAnimation::SetTime(int time) { time_ = time; }
