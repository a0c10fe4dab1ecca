// Fuzz target of LoadStyleZipMemory: a zip image is outside input (archive headers, the
// description, pictures, cursors, the numbers of every style item). A skin that loads is walked
// (templates, every resource, every style group drawn and grey-drawn, every region built) and
// released.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/dc.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_rgn.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/exports.h"

namespace {

// A 64 x 48 section to draw the style groups on.
class Canvas {
 public:
  Canvas() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }

 private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

void walk(duWindowManager* skin) {
  skin->FindWindowTemplate(u"main");
  duResManager* resources = skin->GetResManager();
  for (int i = 0; i < resources->GetResObjCount(DU_RES_IMAGE); ++i) {
    auto* image = static_cast<duImage*>(resources->GetResObjByIndex(i, DU_RES_IMAGE));
    if (image->PrepareRecolor()) image->Recolor(20, -10, 10);
  }
  Canvas canvas;
  const RECT rect{2, 3, 60, 45};
  for (int i = 0; i < resources->GetResObjCount(DU_RES_STYLEGROUP); ++i) {
    auto* group = static_cast<duStyleGroup*>(resources->GetResObjByIndex(i, DU_RES_STYLEGROUP));
    group->Draw(canvas.dc(), &rect, 0x3D1F, u"Ok 确定", 255);
    group->DrawGray(canvas.dc(), &rect, 0x3D1F, u"Ok", 128);
  }
  for (int i = 0; i < resources->GetResObjCount(DU_RES_RGN); ++i) {
    auto* rgn = static_cast<duRgn*>(resources->GetResObjByIndex(i, DU_RES_RGN));
    if (HRGN region = rgn->GetRegion(120, 90)) DeleteObject(region);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (size_t{1} << 20)) return 0;
  if (duWindowManager* skin = LoadStyleZipMemory(data, static_cast<int>(size))) {
    walk(skin);
    ReleaseStyle(skin);
  }
  return 0;
}
