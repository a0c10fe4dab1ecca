// duFlash (type keyword "flash"): plays a Flash movie inside a skin window. It creates the
// Shockwave Flash control in place ("ShockwaveFlash.ShockwaveFlash"), places the control's own
// window over the element as every hosted window is placed (duHwndObj), and drives the video
// player movie in it with XML requests through the control's CallFunction: load a media address,
// play, pause, stop, ask for the state. A load asked for before the movie has reported
// "playerReady" waits and goes out on that event. Media addresses are escaped for XML, so an
// address cannot change the request it is put into.
//
// Without the control (none registered, or its creation failed) the element stays empty: it
// draws nothing, GetState gives 1 and every other operation 0 or nothing.
//
// Ownership: the element owns one reference to the player interface, one to the control's site
// and one to each event sink it connected (each sink forgets the element when it goes). It
// never destroys the control's window itself: closing the control does. All calls come on the
// thread of the host window, which must have initialised COM. Hosts call the virtual operations
// directly: duHwndObj's, then the ones below in this order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/ole.h"
#include "ui/guibase/core/du_hwnd_obj.h"

class duFlashEventSink;

// GetState's values.
enum duFlashState : int {
  DU_FLASH_NOSTATE = 1,
  DU_FLASH_IDLE = 2,
  DU_FLASH_BUFFERING = 3,
  DU_FLASH_PLAYING = 4,
  DU_FLASH_PAUSED = 5,
};

// Characters kept of the movie and the media address (terminator excluded).
inline constexpr int DU_FLASH_URL_MAX = 1023;

class VEXO_EXPORT duFlash : public duHwndObj {
 public:
  duFlash() = default;

  // Closes the control and lets go of the player, the site and the sinks.
  void Destroy() override;
  // "duFlash".
  LPCWSTR GetType() override;
  // The hosted-window placement, then the element's rectangle to the control (position and
  // clip).
  void Resize(const RECT* parent_rect) override;
  // Registers "url" (at most 127 characters from the skin).
  void OnCreate() override;
  // Creates the control, connects a sink to each of its event interfaces, gives it the movie
  // and full-screen permission, and attaches its window.
  void OnInit() override;

  virtual LPCWSTR GetUrl();
  // Stores at most 1023 characters (null empties) and gives the movie to the control.
  virtual void SetUrl(LPCWSTR url);
  // Not add-referenced.
  virtual IShockwaveFlash* GetPlayer();
  virtual IUnknown* GetSite();
  // 0 without a player. An address is kept (at most 1023 characters) and loaded at once when the
  // player is ready, else on its ready event; null plays when ready and not playing. 1.
  virtual int Load(LPCWSTR media);
  // Sends the stop request; 1, or 0 without a player.
  virtual int Stop();
  // DU_FLASH_*: the player's answer to the state request (any letter case); 1 without a player
  // or an answer.
  int GetState() override;
  // Sends the pause request while playing.
  virtual void Pause();
  virtual LPCWSTR GetPendingUrl();
  // 1 when the control's full-screen permission reads "true" (any case), else 0.
  virtual int GetAllowFullScreen();
  virtual void SetAllowFullScreen(int allow);

  // The movie reported "playerReady" (from an event sink): ready, and the waiting address goes
  // out.
  void OnPlayerReady();
  int IsReady() const { return ready_; }

  // The load request for a media address, the address escaped for XML (& < > ").
  static std::u16string LoadRequest(const char16_t* media);

 protected:
  ~duFlash() override = default;

 private:
  // Sends a request; the answer, or nothing when the call fails or gives no text.
  std::optional<std::u16string> Call(const char16_t* request);
  // Connects a sink to every connection point of the control.
  void Subscribe(IUnknown* control);

  WCHAR url_[DU_FLASH_URL_MAX + 1] = {};
  WCHAR pending_[DU_FLASH_URL_MAX + 1] = {};
  IShockwaveFlash* player_ = nullptr;
  IUnknown* site_ = nullptr;
  int ready_ = 0;
  std::vector<duFlashEventSink*> sinks_;
};
