// duScroll (type keyword "scrollbar"): a windowless scroll bar drawn from three style groups (up
// arrow, down arrow, thumb) over its own style. It scrolls nothing itself: it keeps a position in
// 0 .. maxpos - page, turns mouse input into position changes and reports each change to its
// parent element's OnVScroll (vertical bar) or OnHScroll (horizontal bar) with a DUSB code and
// the new position; the wheel is also reported to the host (DUM_VSCROLL / DUM_HSCROLL).
//
// For a horizontal bar read left for up, right for down, widths for heights and x for y.
// The bar owns only its fields; its parent is not owned. Setters store (and recompute the part
// rectangles) but never redraw. Hosts call the virtual operations directly: duPlugin's, then
// the ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

// Scroll codes passed to OnVScroll / OnHScroll and with the wheel notifications. Receivers also
// take DUSB_RESET (offset back to 0), which the bar itself never sends.
enum DUSB : int {
  DUSB_RESET = 0,
  DUSB_LINEUP = 1,
  DUSB_LINEDOWN = 2,
  DUSB_THUMBTRACK = 3,
  DUSB_PAGEUP = 4,
  DUSB_PAGEDOWN = 5,
  DUSB_WHEELUP = 6,
  DUSB_WHEELDOWN = 7,
};

// The parts of a bar, as the hit test names them.
enum duScrollPart : int {
  DU_SCROLL_NONE = 0,
  DU_SCROLL_UPARROW = 1,
  DU_SCROLL_PAGEUP = 2,
  DU_SCROLL_THUMB = 3,
  DU_SCROLL_PAGEDOWN = 4,
  DU_SCROLL_DOWNARROW = 5,
};

// The five part rectangles of a bar, plugin-relative; an empty part is all zero.
struct duScrollRects {
  RECT up;
  RECT down;
  RECT page_up;
  RECT page_down;
  RECT thumb;
};

namespace vexo::guibase {

// The part rectangles of a bar of `width` x `height` (vertical) or the mirror (horizontal).
// Without a range (maxpos 0) or with page >= maxpos only the arrows are there. The thumb is
// page / maxpos of the track (the bar less its arrows, never below 0) long, at least
// `min_thumb`, placed by pos / (maxpos - page) along the free track and pushed back so that it
// ends at the down arrow at the latest. Any values are taken: the arithmetic is done in 64 bits
// and floating point and each coordinate is cut to int32.
VEXO_EXPORT duScrollRects scroll_rects(int width, int height, bool vert, int maxpos, int page, int pos,
                                       int arrow, int min_thumb);

}  // namespace vexo::guibase

class VEXO_EXPORT duScroll : public duPlugin {
 public:
  duScroll() = default;

  void Destroy() override;
  // "duScroll".
  LPCWSTR GetType() override;
  // The base placement, then UpdateRects.
  void Resize(const RECT* parent_rect) override;
  // The repeat stops; unless dragging the parts go back to normal and the bar redraws.
  void OnMouseLeave(int x, int y) override;
  // By the part under the pointer: a line or page move (repeated every 100 ms while held) with
  // its code to the parent, or the start of a thumb drag (capture taken). Nothing while page >=
  // maxpos, outside the bar or while dragging.
  void OnMouseLDown(int x, int y) override;
  // Stops the repeat; ends a drag (capture released, thumb normal, redraw) or turns the pressed
  // part back to over.
  void OnMouseLUp(int x, int y) override;
  // A drag tracks the thumb (code 3 to the parent, redraw); otherwise the page under the
  // pointer and the hot part follow the pointer (redraw when the hot part changes).
  void OnMouseMove(int x, int y) override;
  // |delta / 120| steps up (delta > 0, code 6) or down (code 7); the parent and the host
  // (DUM_VSCROLL / DUM_HSCROLL) are told even when no whole step was turned.
  void OnMouseWheel(int keys, int delta, int x, int y) override;
  // The repeat timer: the held part's move again.
  void OnTimer(UINT id) override;
  // Registers maxpos, pos, page, arrowheight, upstyle, downstyle, thumbstyle, vert, step and
  // minthumbsize.
  void OnCreate() override;
  // The rectangles, the repeat timer's id, and minthumbsize 0 read as 10.
  void OnInit() override;
  // The bar's style, then the arrows and the thumb by their states (no text).
  void DrawObject(HDC dc) override;

  // Recomputes the five part rectangles from the bar's rectangle; no redraw.
  virtual void UpdateRects();
  virtual int GetMaxPos();
  // Negative values are ignored; each setter of a geometry value recomputes the rectangles.
  virtual void SetMaxPos(int maxpos);
  virtual int GetPos();
  // Stored as given (not clamped to maxpos - page).
  virtual void SetPos(int pos);
  virtual int GetPage();
  virtual void SetPage(int page);
  virtual int GetArrowHeight();
  virtual void SetArrowHeight(int arrow);
  virtual int IsVert();
  // Any value is stored.
  virtual void SetVert(int vert);
  virtual int GetStep();
  // Negative values are ignored; nothing is recomputed.
  virtual void SetStep(int step);
  // Style-group names (at most 127 characters); null clears.
  virtual LPCWSTR GetUpStyle();
  virtual void SetUpStyle(LPCWSTR style);
  virtual LPCWSTR GetDownStyle();
  virtual void SetDownStyle(LPCWSTR style);
  virtual LPCWSTR GetThumbStyle();
  virtual void SetThumbStyle(LPCWSTR style);

  // --- Inspection (not part of the virtual interface) ---
  // The rectangle of a part (plugin-relative; all zero when empty or for DU_SCROLL_NONE).
  RECT GetPartRect(int part) const;
  int GetHotPart() const { return hot_part_; }
  // The state of the up arrow, down arrow or thumb (1 normal, 2 over, 4 press).
  int GetPartState(int part) const;

 protected:
  ~duScroll() override = default;

 private:
  // The part under a plugin-relative point.
  int HitTest(int x, int y) const;
  // The coordinate along the bar of a plugin-relative point.
  int Along(int x, int y) const { return vert_ != 0 ? y : x; }
  // Track length T and proportional thumb length L as the geometry holds them (32-bit floats).
  float TrackLength();
  float ThumbLength();
  // The largest position, maxpos - page (never below 0).
  int MaxScroll() const;
  // The move of a part (line or page) from the current position; the code it reports.
  int MoveFor(int part);
  // Stores pos, recomputes, tells the parent.
  void ApplyMove(int pos, int code);
  void TellParent(int code);
  void TrackThumb(int along);
  void StartRepeat();
  void StopRepeat();

  int maxpos_ = 0;
  int pos_ = 0;
  int page_ = 0;
  int arrow_ = 0;
  WCHAR up_style_[DU_NAME_SIZE] = {};
  WCHAR down_style_[DU_NAME_SIZE] = {};
  WCHAR thumb_style_[DU_NAME_SIZE] = {};
  int vert_ = 1;
  int step_ = 1;
  int min_thumb_ = 0;

  duScrollRects rects_ = {};
  int dragging_ = 0;
  POINT drag_start_ = {0, 0};  // plugin-relative pointer at the press on the thumb
  int drag_start_pos_ = 0;
  int up_state_ = 1;
  int down_state_ = 1;
  int thumb_state_ = 1;
  int hot_part_ = DU_SCROLL_NONE;
  int page_index_ = 0;          // k: the page in which the pointer lies
  UINT timer_id_ = 0;
};
