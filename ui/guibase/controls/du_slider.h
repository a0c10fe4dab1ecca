// duSlider (type keyword "slider"): a track with a filled part (the fore) and a draggable thumb,
// horizontal or, with "vert", vertical. A press moves the position to the point, a press on the
// thumb also drags it (with the mouse captured) until the release; every step sends
// DUM_SLIDERCHANGED (position, maxpos). Positions run from 0 to maxpos (a negative maxpos counts
// as 0); the pixel offset along the track is kept as a float.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, then the ones below in this order. The setters store and recompute the
// rectangles, never repaint.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duSlider : public duPlugin {
 public:
  duSlider() = default;

  void Destroy() override;
  // "duSlider".
  LPCWSTR GetType() override;
  // Places the element; the track length follows its size and the position is kept.
  void Resize(const RECT* parent_rect) override;
  // The thumb returns to normal.
  void OnMouseLeave(int x, int y) override;
  // Inside: the position jumps to the point; on the thumb the drag starts.
  void OnMouseLDown(int x, int y) override;
  // Ends a drag: capture released, thumb normal.
  void OnMouseLUp(int x, int y) override;
  // While dragging the position follows the point (clamped to the track); otherwise the thumb
  // shows over while the pointer is on it.
  void OnMouseMove(int x, int y) override;
  // Registers maxpos, pos, thumbwidth, thumbheight (ints), thumbstyle, forestyle (style names)
  // and vert (bool).
  void OnCreate() override;
  // The track length, the offset of pos, the rectangles.
  void OnInit() override;
  // The style group over the element, "forestyle" over the fore, "thumbstyle" over the thumb
  // in the thumb's state.
  void DrawObject(HDC dc) override;

  // The offset as a whole position: offset / track length x maxpos, halves up; 0 without a
  // track.
  virtual int GetPos();
  // Ignored for a position below 0 or above maxpos, or a maxpos of 0 or below.
  virtual void SetPos(int pos);
  virtual int GetMaxPos();
  virtual void SetMaxPos(int maxpos);
  virtual int GetThumbWidth();
  virtual void SetThumbWidth(int width);
  virtual int GetThumbHeight();
  virtual void SetThumbHeight(int height);
  virtual int IsVert();
  virtual void SetVert(int vert);
  virtual LPCWSTR GetForeStyle();
  // At most 127 characters; null clears.
  virtual void SetForeStyle(LPCWSTR style);
  virtual LPCWSTR GetThumbStyle();
  virtual void SetThumbStyle(LPCWSTR style);

  // The fore and thumb rectangles (element coordinates) and the thumb's skin state.
  const RECT& fore_rect() const { return fore_; }
  const RECT& thumb_rect() const { return thumb_; }
  int thumb_state() const { return thumb_state_; }

 protected:
  ~duSlider() override = default;

 private:
  int MaxPos() const;
  void TakeTrackLength();
  void UpdateRects();
  // The position of a window point along the axis, snapped to a whole position and reported.
  void PointToPosition(int x, int y);
  bool Inside(int x, int y);

  int maxpos_ = 0;
  int pos_ = 0;
  int thumbwidth_ = 0;
  int thumbheight_ = 0;
  WCHAR thumbstyle_[DU_NAME_SIZE] = {};
  WCHAR forestyle_[DU_NAME_SIZE] = {};
  int vert_ = 0;
  RECT fore_{0, 0, 0, 0};
  RECT thumb_{0, 0, 0, 0};
  int thumb_state_ = 1;  // skin state: 1 normal, 2 over, 4 press
  float track_ = 0;      // track length in pixels
  float pixel_ = 0;      // offset of the position along the track
  int dragging_ = 0;
};
