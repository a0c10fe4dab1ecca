// Loading pictures into a duImage: from the skin (OnCreate), a file, memory or a stream.
#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "platform/gdi/image.h"
#include "platform/text/text.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/internal/read_file.h"
#include "ui/guibase/core/internal/skin_archive.h"
#include "ui/guibase/core/xml_readers.h"

namespace {

// Pictures larger than this on a side, or with more pixel bytes over all frames, are refused.
constexpr int kMaxSide = 16384;
constexpr uint64_t kMaxPixelBytes = uint64_t{256} << 20;

// A frame that carries no delay is shown for this long.
constexpr int kDefaultFrameDelayMs = 100;

}  // namespace

int duImage::LoadFromStream(duMemoryStream* stream) {
  std::string reason;
  return Decode(stream, &reason);
}

int duImage::Decode(const duMemoryStream* stream, std::string* reason) {
  Clear();
  if (stream == nullptr || stream->data == nullptr || stream->size == 0) {
    *reason = "no picture data";
    return 0;
  }
  vexo::Image picture;
  if (!vexo::decode_image(stream->data, stream->data + stream->size, &picture, reason)) return 0;
  const uint64_t pixel_bytes = uint64_t{4} * static_cast<uint64_t>(picture.width) *
                               static_cast<uint64_t>(picture.height) * picture.frames.size();
  if (picture.width > kMaxSide || picture.height > kMaxSide || pixel_bytes > kMaxPixelBytes) {
    *reason = vexo::format_a("picture of %d x %d in %zu frames is too large", picture.width,
                             picture.height, picture.frames.size());
    return 0;
  }
  const size_t frame_bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  const size_t frames = picture.frames.size() < 2 ? 1 : picture.frames.size();
  for (const vexo::ImageFrame& frame : picture.frames) {
    if (frame.pixels.size() != frame_bytes) {
      *reason = "decoder gave a frame of the wrong size";
      return 0;
    }
  }
  for (size_t i = 0; i < frames; ++i) {
    BYTE* bits = nullptr;
    HBITMAP section = make_section(picture.width, picture.height, &bits);
    if (section == nullptr) {
      Clear();
      *reason = "no section for the picture";
      return 0;
    }
    std::memcpy(bits, picture.frames[i].pixels.data(), frame_bytes);
    const int delay = picture.frames[i].delay_ms;
    if (frames >= 2) {
      frame_bitmaps_.push_back(section);
      frame_bits_.push_back(bits);
      frame_delays_.push_back(delay > 0 ? delay : kDefaultFrameDelayMs);
      frame_count_ = static_cast<int>(frame_bitmaps_.size());
    } else {
      frame_count_ = 1;
    }
    if (i == 0) {
      bitmap_ = section;
      bits_ = bits;
      width_ = picture.width;
      height_ = picture.height;
    }
  }
  return 1;
}

int duImage::LoadFromMemory(const void* data, int size) {
  Clear();
  if (data == nullptr || size <= 0) return 0;
  duMemoryStream stream{static_cast<const BYTE*>(data), static_cast<size_t>(size)};
  return LoadFromStream(&stream);
}

int duImage::LoadFromFile(LPCWSTR path) {
  Clear();
  if (path == nullptr || path[0] == 0) return 0;
  std::vector<BYTE> bytes;
  std::string reason;
  if (!vexo::guibase::read_whole_file(path, vexo::guibase::kMaxSkinFileSize, &bytes, &reason)) return 0;
  duMemoryStream stream{bytes.data(), bytes.size()};
  return LoadFromStream(&stream);
}

int duImage::OnCreate(tinyxml2::XMLElement* element) {
  if (element == nullptr) return 0;
  file_name_[0] = 0;
  XmlGetString(element, "value", file_name_, DU_NAME_SIZE);
  duWindowManager* window_manager = GetResManager() != nullptr ? GetResManager()->GetWindowManager() : nullptr;
  std::string reason = "no skin to read it from";
  bool loaded = false;
  if (window_manager != nullptr) {
    duMemoryBlock* block = nullptr;
    duMemoryStream* stream = nullptr;
    if (window_manager->LoadSkinFile(file_name_, &block, &stream) != nullptr) {
      loaded = Decode(stream, &reason) != 0;
      window_manager->FreeSkinFile(block, stream);
    } else {
      reason = window_manager->GetLastSkinFileError();
    }
  }
  if (!loaded) DebugPrint(u"failed to loading image[%s]: %S\n", file_name_, reason.c_str());
  return 1;
}
