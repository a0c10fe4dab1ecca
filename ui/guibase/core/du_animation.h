// duAnimation (type keyword "animation"): plays a strip of equally wide frames laid side by side
// in one image resource ("animation", "frame" frames, one cycle in "time" ms). A worker thread
// paces it: once per frame period it moves the current frame on and posts
// WM_VEXO_ANIMATION_FRAME (element, 0) to the host window; the element, hooked to its window's
// messages, redraws itself when that message arrives while it is visible.
//
// Threads: the element lives on the thread that owns its window. The worker touches only what
// Start hands it (the host window, the element's address as the message's parameter, which it
// never follows, the frame count and the period taken at Start) and the shared run state: the
// current frame (atomic) and the stop event it waits on. That state is shared between the
// element and the worker, so a worker still running when Stop gives up waiting keeps it alive
// and ends at its next wake-up. Stop and Destroy end the worker at once (it waits on the stop
// event with the period as time-out).
//
// Hosts call the virtual operations directly: duPlugin's, then the ones below in this order.
#pragma once

#include <memory>

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duAnimation : public duPlugin {
 public:
  duAnimation() = default;

  // Stops the worker, leaves the hook set, then frees the element.
  void Destroy() override;
  LPCWSTR GetType() override;
  // WM_VEXO_ANIMATION_FRAME for this element, while it and its ancestors are visible: redraw.
  // Always 0.
  LRESULT OnWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) override;
  // Registers "frame" (int), "animation" (text), "time" (int).
  void OnCreate() override;
  // Joins the window's hook set; does not start (the host calls Start).
  void OnInit() override;
  // The current frame's piece of the strip at the element's top-left with its alpha; nothing
  // without the image or with frame below 1.
  void DrawObject(HDC dc) override;

  // Stops a running worker and starts a new one with the frame count and the period
  // max(time / frame, 10 ms) taken now: its thread handle (owned by the element), or null when
  // the image does not exist, frame is below 1, or the thread cannot start.
  virtual HANDLE Start();
  // Ends the worker (at once), shows frame 0 again and invalidates the host window.
  virtual void Stop();
  virtual LPCWSTR GetAnimation();
  // At most 127 characters; null empties.
  virtual void SetAnimation(LPCWSTR name);
  virtual int GetReserved();
  virtual void SetReserved(int value);
  // The setters store only: a running worker keeps what Start gave it.
  virtual int GetFrame();
  virtual void SetFrame(int frame);
  virtual int GetTime();
  virtual void SetTime(int time);

  // The frame shown (0 to frame - 1 while running).
  int GetCurrentFrame() const;

  // What the element and its worker share (defined in the source).
  struct Run;

 protected:
  ~duAnimation() override = default;

 private:
  // Ends the worker, if any, and lets go of its run state.
  void EndWorker();

  WCHAR animation_[DU_NAME_SIZE] = {};
  int reserved_ = 0;
  int frame_ = 0;
  int time_ = 1000;
  HANDLE worker_ = nullptr;
  std::shared_ptr<Run> run_;  // the running worker's state, or null
};
