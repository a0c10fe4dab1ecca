#include "ui/guibase/core/du_gif_ctrl.h"

#include <algorithm>

#include "platform/gdi/draw.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

namespace {

duPlugin* create_gif_ctrl() { return new duGifCtrl; }

const vexo::guibase::PluginClassRegistrar kGifCtrl({"gifctrl", create_gif_ctrl, nullptr, nullptr});

// A frame's delay as a timer period (the picture's delays are never negative or zero, but a
// period must be positive).
UINT period_of(duImage* image, int frame) { return static_cast<UINT>(std::max(1, image->GetFrameDelay(frame))); }

}  // namespace

void duGifCtrl::Destroy() { delete this; }
LPCWSTR duGifCtrl::GetType() { return u"duGifCtrl"; }

void duGifCtrl::OnCreate() { AddProperty(u"gif", DU_PROPERTY_STRING, gif_); }

void duGifCtrl::OnInit() {
  timer_id_ = static_cast<UINT>(AllocTimerId());
  Play();
}

duImage* duGifCtrl::Picture() { return static_cast<duImage*>(GetResObj(gif_, DU_RES_IMAGE)); }

void duGifCtrl::Play() {
  Plugin_KillTimer(this, timer_id_);
  duImage* image = Picture();
  if (image == nullptr || image->GetFrameCount() < 2) return;
  current_frame_ = 0;
  Plugin_SetTimer(this, timer_id_, period_of(image, 0));
}

void duGifCtrl::Stop() {
  Plugin_KillTimer(this, timer_id_);
  current_frame_ = 0;
  Plugin_Redraw(this, 1);
}

void duGifCtrl::OnTimer(UINT id) {
  if (id != timer_id_ || !vexo::guibase::visible_with_ancestors(this)) return;
  Plugin_KillTimer(this, timer_id_);
  duImage* image = Picture();
  if (image == nullptr || image->GetFrameCount() < 2) return;
  const int count = image->GetFrameCount();
  current_frame_ %= count;
  Plugin_SetTimer(this, timer_id_, period_of(image, current_frame_));
  Plugin_Redraw(this, 1);
  current_frame_ = (current_frame_ + 1) % count;
}

void duGifCtrl::DrawObject(HDC dc) {
  duImage* image = Picture();
  if (image == nullptr) return;
  const int count = image->GetFrameCount();
  HBITMAP bitmap = count >= 2 ? image->GetFrameBitmap(current_frame_ % count) : image->GetHBitmap();
  if (bitmap == nullptr) return;
  HDC source = CreateCompatibleDC(dc);
  if (source == nullptr) return;
  HGDIOBJ old = SelectObject(source, bitmap);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(GetAlpha(), 0, 255)), AC_SRC_ALPHA};
  AlphaBlend(dc, 0, 0, image->GetWidth(), image->GetHeight(), source, 0, 0, image->GetWidth(), image->GetHeight(),
             blend);
  SelectObject(source, old);
  DeleteDC(source);
}

void duGifCtrl::OnMouseLDown(int, int) { SetState(DU_STATE_PRESS); }

void duGifCtrl::OnMouseLUp(int, int) {
  if (GetState() != static_cast<int>(DU_STATE_PRESS)) return;
  SetState(DU_STATE_NORMAL);
  NotifyUser(DUM_GIFCLICK, 0, 0);
}

LPCWSTR duGifCtrl::GetGif() { return gif_; }
void duGifCtrl::SetGif(LPCWSTR name) { duCopyName(gif_, DU_NAME_SIZE, name); }
