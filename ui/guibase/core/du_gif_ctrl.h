// duGifCtrl (type keyword "gifctrl"): plays the frames of an animated image resource ("gif")
// with a window timer, each frame for its own delay, and reports a left click (press and
// release over it) with DUM_GIFCLICK. A picture of one frame is drawn still. Runs entirely on
// the thread that owns its window; owned by its window's control manager like every element.
// Hosts call the virtual operations directly: duPlugin's, then the ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class duImage;

class VEXO_EXPORT duGifCtrl : public duPlugin {
 public:
  duGifCtrl() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  // State press.
  void OnMouseLDown(int x, int y) override;
  // After a press: state normal and DUM_GIFCLICK.
  void OnMouseLUp(int x, int y) override;
  // The element's timer while it is visible: the next frame shows and the timer runs again for
  // the current frame's delay. A tick while hidden is ignored (the timer keeps running).
  void OnTimer(UINT id) override;
  // Registers "gif" (text).
  void OnCreate() override;
  // Takes a timer id and plays.
  void OnInit() override;
  // The current frame unscaled at the element's top-left, blended with its alpha.
  void DrawObject(HDC dc) override;

  // Restarts from frame 0 when the picture has two frames or more (the first tick after frame
  // 0's delay); otherwise no timer runs.
  virtual void Play();
  // Stops the timer and shows frame 0 again.
  virtual void Stop();
  virtual LPCWSTR GetGif();
  // At most 127 characters; null empties. Does not restart the playing.
  virtual void SetGif(LPCWSTR name);

  // The frame shown next.
  int GetCurrentFrame() const { return current_frame_; }

 protected:
  ~duGifCtrl() override = default;

 private:
  duImage* Picture();

  WCHAR gif_[DU_NAME_SIZE] = {};
  UINT timer_id_ = 0;
  int current_frame_ = 0;
};
