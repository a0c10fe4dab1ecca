// duImage: the image resource of a skin. A picture decoded once into 32-bit top-down sections
// (bytes blue, green, red, alpha, colours premultiplied by alpha, as AlphaBlend takes them);
// an animated GIF keeps one section per frame with its delay. The image can recolour itself in
// hue, saturation and lightness from a cache of the colours as loaded, and make grey and scaled
// copies.
//
// Ownership: the image owns its sections, frame arrays and recolour cache; copies it makes
// belong to the caller. Hosts call the virtual operations directly, in this order. Only the
// thread that owns the skin's windows uses an image.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "ui/guibase/core/du_res_base.h"
#include "ui/guibase/core/skin_file.h"

class VEXO_EXPORT duImage final : public duResBase {
 public:
  duImage() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  int GetResType() override;
  // Reads "value" (the picture's file name in the skin), reads the file through the window
  // manager and decodes it; a failure leaves the image empty with the debug line
  // "failed to loading image[name]: reason\n". Returns 1 (0 for a null element).
  int OnCreate(tinyxml2::XMLElement* element) override;

  // Clears the image and makes a zeroed section of width x height. 0 when a size is not
  // positive or the section cannot be made.
  virtual int CreateBlank(int width, int height);
  // Clears the image and decodes the file at `path` (at most 64 MiB). 0 for a null or empty
  // path, a file that cannot be read, an empty file or a failed decode.
  virtual int LoadFromFile(LPCWSTR path);
  // Clears the image and decodes `size` bytes at `data` (the caller's; not kept). 0 for null data
  // or a size that is not positive.
  virtual int LoadFromMemory(const void* data, int size);
  // Clears the image and decodes the stream: PNG, GIF (every frame), BMP, ICO or CUR. 0 for a
  // null stream or a picture that does not decode or passes the size limits (a side above
  // 16384, or more than 256 MiB of pixels over all frames).
  virtual int LoadFromStream(duMemoryStream* stream);
  // The pixels and section of the current picture (frame 0 of an animation).
  virtual void* GetBits();
  virtual HBITMAP GetHBitmap();
  virtual int GetWidth();
  virtual int GetHeight();
  // 0 before a load, 1 for a still picture, 2 or more for an animation.
  virtual int GetFrameCount();
  // Frame `index` of an animation; null (0 for the delay) for a still picture or an index
  // outside 0..count-1. Delays are in milliseconds; a frame without a delay reads as 100.
  virtual HBITMAP GetFrameBitmap(int index);
  virtual void* GetFrameBits(int index);
  virtual int GetFrameDelay(int index);
  // Builds the cache of each pixel's hue, saturation and lightness (0-255 each) from the current
  // pixels when there is none; 1 when the cache exists afterwards, 0 without pixels.
  virtual int PrepareRecolor();
  // Rewrites the current pixels from the cache with the three shifts (so calls never
  // accumulate); 0 without a cache. Colours stay within each pixel's alpha; alpha is unchanged.
  virtual int Recolor(int hue, int saturation, int lightness);
  virtual void Reserved();
  // The "value" attribute.
  virtual LPCWSTR GetFileName();
  // Stores at most 127 characters (null empties); loads nothing.
  virtual void SetFileName(LPCWSTR name);
  // A new image of the same size whose colours are each pixel's grey (306 red + 601 green +
  // 117 blue) >> 10, alpha kept; named by MakeRandomName, made by this image's manager, not
  // stored. Null without a manager or pixels.
  virtual duImage* CreateGrayCopy();
  // A new image of width x height holding this picture scaled smoothly (premultiplied); named
  // and made as CreateGrayCopy. Null for a size that is not positive, no manager or no pixels.
  virtual duImage* CreateScaledCopy(int width, int height);
  // Clears the image and takes the icon's colour bitmap with its alpha. 0 for a null or bad
  // handle or when the blank image cannot be made.
  virtual int LoadFromIcon(HICON icon);

 private:
  ~duImage();
  // Deletes every section, the frame arrays and the cache; size back to 0.
  void Clear();
  // Clears the image and decodes the stream; 0 with *reason set on failure.
  int Decode(const duMemoryStream* stream, std::string* reason);
  // A zeroed top-down 32-bit section; null when it cannot be made.
  static HBITMAP make_section(int width, int height, BYTE** bits);

  HBITMAP bitmap_ = nullptr;  // the current picture (frame 0 of an animation)
  BYTE* bits_ = nullptr;      // its pixels
  int width_ = 0;
  int height_ = 0;
  WCHAR file_name_[DU_NAME_SIZE] = {};
  int frame_count_ = 0;
  std::vector<HBITMAP> frame_bitmaps_;  // one per frame when frame_count_ >= 2
  std::vector<BYTE*> frame_bits_;
  std::vector<int> frame_delays_;       // milliseconds
  std::vector<BYTE> recolor_cache_;     // hue, saturation, lightness per pixel, row by row
};
