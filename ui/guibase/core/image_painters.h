// The image painters: draw part of a duImage into a rectangle of a DC in the ways the skin's
// paint modes name, by AlphaBlend (source over, premultiplied per-pixel alpha times the constant
// alpha 0-255). Each returns 1 when it drew and 0 when it did not; every one draws nothing for a
// null image or one without pixels.
//
// Source rectangles come from the skin and are outside input: each piece is cut to the image
// (its destination cut in proportion), and a piece wholly outside the image draws nothing.
#pragma once

#include "platform/gdi/dc.h"

class duImage;

// One piece: destination (x, y, w, h) from source (srcX, srcY, w, h), unscaled. 0 when w or h is
// not positive.
int DrawImageNormal(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY, int alpha);

// One piece: destination (x, y, w, h) from source (srcX, srcY, srcW, srcH), scaled.
int DrawImageStretch(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY,
                     int srcW, int srcH, int alpha);

// The source piece (srcX, srcY, srcW, srcH) repeated unscaled from (x, y): w / srcW + 1 columns
// and h / srcH + 1 rows, the last ones cut at x + w and y + h (showing the piece's top-left part).
int DrawImageTile(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY, int srcW,
                  int srcH, int alpha);

// Three bands stacked vertically, each stretched across from srcW to w: the source's top `top`
// rows, its middle, its bottom `bottom` rows. Lower than top: one band from the source's first h
// rows; lower than top + bottom: the top band and the middle squeezed into the rest. 0 also for
// a negative top or bottom.
int DrawImageStretchVert(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY,
                         int srcW, int srcH, int top, int bottom, int alpha);

// The same across: left band, middle, right band, each stretched from srcH to h.
int DrawImageStretchHorz(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY,
                         int srcW, int srcH, int left, int right, int alpha);

// Nine pieces: corners unscaled, edges scaled along one axis, the centre along both. 0 also for
// a negative part.
int DrawImageStretchPartAll(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY,
                            int srcW, int srcH, int left, int right, int top, int bottom, int alpha);
