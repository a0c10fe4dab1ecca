// ListScrollBar: the window-less scroll bar a grid list draws into its own paint bitmap and feeds
// with its mouse and timer messages.
//
// The bar keeps the range and position it was last given (Update), draws track, two arrow buttons
// and a proportional thumb from gradient faces (Draw), and posts every position the user asks for
// to its owner as WM_VEXO_LIST_SCROLLBAR (wParam = horizontal, lParam = position); the owner clamps
// and applies it and hands the new position back at its next paint. Arrow auto-repeat runs on the
// owner's timer 392 (horizontal bars) or 393 (vertical bars), every 400 ms.
//
// A bar whose range is empty, that is no longer than its two arrows, or whose thumb fills the
// track moves nothing: its thumb stays at the start and track clicks and drags request nothing.
//
// Ownership: the bar owns the bitmaps and pens it makes (Release frees them). Threads: the
// owner's UI thread only.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"
#include "shared/export.h"

inline constexpr UINT_PTR kListHorzScrollTimer = 392;
inline constexpr UINT_PTR kListVertScrollTimer = 393;
inline constexpr UINT kListScrollRepeatMs = 400;

class VEXO_EXPORT ListScrollBar {
 public:
  enum Part { kNone = -1, kTrack = 0, kFirstArrow = 1, kSecondArrow = 2, kThumb = 3 };

  ListScrollBar();
  ~ListScrollBar();
  ListScrollBar(const ListScrollBar&) = delete;
  ListScrollBar& operator=(const ListScrollBar&) = delete;

  // Stores the range (the old position into lastPosition). 0 when disabled; else 1 when the bar
  // is needed: unless position <= minimum and position + page >= total.
  int Update(int total, int minimum, int position, int page);
  // Draws the bar at (x, y) of `dc`, width x height; offset = the bar's start along its axis as
  // the owner counts it (the vertical list bar passes its top).
  void Draw(HDC dc, int x, int y, int width, int height, int offset);

  // Mouse and timer input in owner client coordinates; see the class comment.
  int OnLButtonDown(POINT point);
  int OnLButtonUp(POINT point);
  int OnMouseMove(POINT point);
  int OnTimer(UINT_PTR id);

  // Deletes every bitmap and pen the bar made and clears the thumb length.
  void Release();

  void SetTrackFrameColor(COLORREF normal, COLORREF hot);
  void SetTrackColor(COLORREF fromNormal, COLORREF fromHot, COLORREF toNormal, COLORREF toHot);
  void SetPartFrameColor(COLORREF c0, COLORREF c1, COLORREF c2);
  void SetPartColor(COLORREF from0, COLORREF from1, COLORREF from2, COLORREF to0, COLORREF to1, COLORREF to2);
  void SetArrowColor(COLORREF c0, COLORREF c1, COLORREF c2);
  // The light colour set of a grid's List_SetScrollbarStyle(1).
  void SetLightColors();

  // The timer id of this bar's auto-repeat.
  UINT_PTR timer_id() const { return horizontal ? kListHorzScrollTimer : kListVertScrollTimer; }
  // Whether the range and size allow any movement (see the class comment).
  bool movable() const;

  // --- Fields (the owner may read and write them) ------------------------------------------
  HWND owner = nullptr;
  int32_t disabled = 0;
  int32_t horizontal = 0;
  int32_t dragging = 0;
  int32_t thickness = 18;
  int32_t hotPart = kNone;
  int32_t total = 0, minimum = 0, position = 0, page = 0;
  int32_t width = 0, height = 0, offset = 0;
  RECT barRect = {}, firstArrowRect = {}, secondArrowRect = {}, thumbRect = {};
  int32_t thumbLength = 0;
  POINT reserved = {0, 0};
  uint8_t alpha[2] = {255, 255};
  HBITMAP trackBitmap[2] = {};
  COLORREF trackFrame[2];
  COLORREF trackFrom[2], trackTo[2];
  HBITMAP arrowBitmap[3] = {}, arrowBitmap2[3] = {};
  HBITMAP thumbBitmap[3] = {};
  COLORREF partFrame[3];
  COLORREF partFrom[3], partTo[3];
  HPEN arrowPen[3] = {};
  COLORREF arrowColor[3];
  POINT glyph[3] = {};
  double pixelsPerUnit = 0;
  POINT dragStart = {0, 0};
  POINT dragThumb = {0, 0};
  int32_t dragPosition = 0;
  int32_t lastPosition = 0;
  POINT lastDragPoint = {0, 0};
  int32_t dragDelta = 0;

 private:
  int track_length() const;
  int part_state(int part) const;
  void build_faces();
  void build_thumb_faces();
  void place_thumb(int x, int y);
  void request(int new_position) const;
  void post(UINT msg, WPARAM w, LPARAM l) const;
  void draw_glyph(HDC dc, int state, const POINT points[3]);
  int part_at(POINT point) const;
};
