#include "ui/guibase/core/du_rgn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/region.h"
#include "platform/text/text.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_image_style.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/xml_readers.h"

using vexo::guibase::clamp_to_int;

namespace vexo::guibase {

namespace {

// A region from a list of rectangles (any order; they are joined).
HRGN region_from_rects(const std::vector<RECT>& rects) {
  std::vector<BYTE> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(rects.size());
  header->nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  if (!rects.empty()) std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

// The rectangles of a region.
std::vector<RECT> rects_of(HRGN region) {
  const DWORD size = GetRegionData(region, 0, nullptr);
  if (size < sizeof(RGNDATAHEADER)) return {};
  std::vector<BYTE> data(size);
  if (GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) != size) return {};
  const auto* header = reinterpret_cast<const RGNDATAHEADER*>(data.data());
  std::vector<RECT> rects(header->nCount);
  if (!rects.empty()) std::memcpy(rects.data(), data.data() + header->dwSize, rects.size() * sizeof(RECT));
  return rects;
}

}  // namespace

HRGN region_from_alpha(const BYTE* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return nullptr;
  std::vector<RECT> runs;
  for (int y = 0; y < height; ++y) {
    const BYTE* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int x = 0; x < width;) {
      if (row[x * 4 + 3] == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && row[x * 4 + 3] != 0) ++x;
      runs.push_back(RECT{start, y, x, y + 1});
    }
  }
  return region_from_rects(runs);
}

LONG map_band_coordinate(LONG v, int a, int b, int size, int target) {
  if (v <= a) return v;
  if (v >= int64_t{size} - b) return clamp_to_int(int64_t{v} + target - size);
  const double k = static_cast<double>(int64_t{target} - b - a) / static_cast<double>(int64_t{size} - b - a);
  const double mapped = a + (static_cast<double>(v) - a) * k;
  return clamp_to_int(static_cast<int64_t>(std::trunc(std::clamp(mapped, -4e9, 4e9))));
}

}  // namespace vexo::guibase

using vexo::guibase::map_band_coordinate;

void duRgn::Destroy() { delete this; }

duRgn::~duRgn() {
  if (mask_ != nullptr) DeleteObject(mask_);
}

LPCWSTR duRgn::GetType() { return u"duRgn"; }

int duRgn::GetResType() { return DU_RES_RGN; }

int duRgn::OnCreate(tinyxml2::XMLElement* element) {
  if (element == nullptr) return 0;
  round_x_ = XmlGetInt(element, "roundx");
  round_y_ = XmlGetInt(element, "roundy");
  XmlGetString(element, "type", shape_, DU_NAME_SIZE);
  XmlGetString(element, "style", style_, DU_NAME_SIZE);
  return 1;
}

LPCWSTR duRgn::GetShape() { return shape_; }
void duRgn::SetShape(LPCWSTR shape) { duCopyName(shape_, DU_NAME_SIZE, shape); }
int duRgn::GetRoundX() { return round_x_; }
void duRgn::SetRoundX(int round_x) { round_x_ = round_x; }
int duRgn::GetRoundY() { return round_y_; }
void duRgn::SetRoundY(int round_y) { round_y_ = round_y; }
LPCWSTR duRgn::GetStyle() { return style_; }
void duRgn::SetStyle(LPCWSTR style) { duCopyName(style_, DU_NAME_SIZE, style); }

HRGN duRgn::GetRegion(int width, int height) {
  const int w1 = clamp_to_int(int64_t{width} + 1);
  const int h1 = clamp_to_int(int64_t{height} + 1);
  if (_wcsicmp(shape_, u"roundrect") == 0) return CreateRoundRectRgn(0, 0, w1, h1, round_x_, round_y_);
  if (_wcsicmp(shape_, u"style") == 0) return StyleRegion(width, height);
  if (_wcsicmp(shape_, u"halfroundrect") != 0) return nullptr;
  HRGN region = CreateRoundRectRgn(0, 0, w1, h1, round_x_, round_y_);
  HRGN left = CreateRectRgn(0, clamp_to_int(int64_t{h1} - round_y_), round_x_, h1);
  HRGN right = CreateRectRgn(clamp_to_int(int64_t{w1} - round_x_), clamp_to_int(int64_t{h1} - round_y_), w1, h1);
  bool ok = region != nullptr && left != nullptr && right != nullptr;
  if (ok) {
    const int joined = CombineRgn(region, region, left, RGN_OR);
    ok = joined != ERROR && joined != NULLREGION;
  }
  if (ok) {
    const int joined = CombineRgn(region, region, right, RGN_OR);
    ok = joined != ERROR && joined != NULLREGION;
  }
  if (left != nullptr) DeleteObject(left);
  if (right != nullptr) DeleteObject(right);
  if (!ok && region != nullptr) {
    DeleteObject(region);
    region = nullptr;
  }
  return region;
}

HRGN duRgn::StyleRegion(int width, int height) {
  duResManager* manager = GetResManager();
  if (manager == nullptr) return nullptr;
  auto* group = static_cast<duStyleGroup*>(manager->GetResObj(style_, DU_RES_STYLEGROUP));
  if (group == nullptr) return nullptr;
  duImageStyle* item = nullptr;
  for (int i = 0; i < group->GetCount() && item == nullptr; ++i) {
    duStyleBase* candidate = group->GetStyle(i);
    if (candidate->GetStyleType() == DU_STYLE_IMAGE && (candidate->GetState() & DU_STATE_NORMAL) != 0) {
      item = static_cast<duImageStyle*>(candidate);
    }
  }
  auto* image = item != nullptr ? static_cast<duImage*>(manager->GetResObj(item->GetPicFile(), DU_RES_IMAGE))
                                : nullptr;
  if (image == nullptr || image->GetBits() == nullptr) return nullptr;
  if (mask_ == nullptr || GetObjectType(mask_) != OBJ_REGION) {
    mask_ = vexo::guibase::region_from_alpha(static_cast<const BYTE*>(image->GetBits()), image->GetWidth(),
                                             image->GetHeight());
    mask_width_ = image->GetWidth();
    mask_height_ = image->GetHeight();
  }
  if (mask_ == nullptr) return nullptr;

  const LPCWSTR mode = item->GetPaintMode();
  const bool vert = _wcsicmp(mode, u"stretchvert") == 0 || _wcsicmp(mode, u"stretchpartall") == 0;
  const bool horz = _wcsicmp(mode, u"stretchhorz") == 0 || _wcsicmp(mode, u"stretchpartall") == 0;
  if (_wcsicmp(mode, u"normal") == 0) {
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    if (copy != nullptr) CombineRgn(copy, mask_, nullptr, RGN_COPY);
    return copy;
  }
  if (_wcsicmp(mode, u"stretch") == 0) {
    const DWORD size = GetRegionData(mask_, 0, nullptr);
    std::vector<BYTE> data(size);
    if (size == 0 || GetRegionData(mask_, size, reinterpret_cast<RGNDATA*>(data.data())) != size) return nullptr;
    const XFORM scale{static_cast<float>(width) / static_cast<float>(mask_width_), 0, 0,
                      static_cast<float>(height) / static_cast<float>(mask_height_), 0, 0};
    return ExtCreateRegion(&scale, size, reinterpret_cast<const RGNDATA*>(data.data()));
  }
  if (!vert && !horz) return nullptr;
  std::vector<RECT> rects = vexo::guibase::rects_of(mask_);
  for (RECT& r : rects) {
    if (vert) {
      r.top = map_band_coordinate(r.top, item->GetTopPart(), item->GetBottomPart(), mask_height_, height);
      r.bottom = map_band_coordinate(r.bottom, item->GetTopPart(), item->GetBottomPart(), mask_height_, height);
    }
    if (horz) {
      r.left = map_band_coordinate(r.left, item->GetLeftPart(), item->GetRightPart(), mask_width_, width);
      r.right = map_band_coordinate(r.right, item->GetLeftPart(), item->GetRightPart(), mask_width_, width);
    }
  }
  return vexo::guibase::region_from_rects(rects);
}
