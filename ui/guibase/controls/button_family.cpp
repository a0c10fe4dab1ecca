#include "ui/guibase/controls/button_family.h"

#include <algorithm>

#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"

namespace vexo::guibase {

namespace {

// An axis of an icon rectangle: `position`, or `centre_or_far` when the position is -1.
LONG icon_start(int position, int64_t centre_or_far) {
  return position == -1 ? clamp_to_int(centre_or_far) : position;
}

}  // namespace

RECT icon_rect(int x, int y, int w, int h, int plugin_w, int plugin_h) {
  const LONG left = icon_start(x, (int64_t{plugin_w} - w) / 2);
  const LONG top = icon_start(y, (int64_t{plugin_h} - h) / 2);
  return RECT{left, top, clamp_to_int(int64_t{left} + w), clamp_to_int(int64_t{top} + h)};
}

RECT status_icon_rect(int x, int y, int w, int h, int plugin_w, int plugin_h) {
  const LONG left = icon_start(x, int64_t{plugin_w} - w);
  const LONG top = icon_start(y, int64_t{plugin_h} - h);
  return RECT{left, top, clamp_to_int(int64_t{left} + w), clamp_to_int(int64_t{top} + h)};
}

duStyleGroup* style_group_of(duPlugin* plugin) { return style_group_named(plugin, plugin->GetStyle()); }

duStyleGroup* style_group_named(duPlugin* plugin, LPCWSTR name) {
  return static_cast<duStyleGroup*>(plugin->GetResObj(name, DU_RES_STYLEGROUP));
}

duImage* image_named(duPlugin* plugin, LPCWSTR name) {
  return static_cast<duImage*>(plugin->GetResObj(name, DU_RES_IMAGE));
}

bool draw_icon(duPlugin* plugin, LPCWSTR name, HDC dc, const RECT& rect, bool gray) {
  duImage* image = image_named(plugin, name);
  if (image == nullptr) return false;
  duImage* drawn = gray ? image->CreateGrayCopy() : image;
  if (drawn == nullptr) return true;
  DrawImageStretch(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, drawn, 0, 0,
                   drawn->GetWidth(), drawn->GetHeight(), plugin->GetAlpha());
  if (drawn != image) drawn->Destroy();
  return true;
}

void auto_size(duPlugin* plugin, int fixleft, int fixright, LPCWSTR text) {
  duStyleGroup* group = style_group_of(plugin);
  if (group == nullptr) return;
  SIZE size{0, 0};
  group->GetTextSize(static_cast<UINT>(plugin->GetState()), text, &size);
  plugin->SetWidth(clamp_to_int(int64_t{fixleft} + fixright + size.cx));
  Plugin_Resize(plugin, nullptr);
}

void show_tooltip(duPlugin* plugin, LPCWSTR text) {
  duCtrlManager* manager = GetCtrlManager(plugin->GetHwnd());
  if (manager != nullptr && text != nullptr && text[0] != 0) manager->ShowToolTip(text);
}

void hide_tooltip(duPlugin* plugin) {
  duCtrlManager* manager = GetCtrlManager(plugin->GetHwnd());
  if (manager != nullptr) manager->HideToolTip();
}

void ButtonFade::Init(int* fade_in_speed, int* fade_out_speed) {
  if (*fade_in_speed == 0) *fade_in_speed = kDefaultFadeInSpeed;
  if (*fade_out_speed == 0) *fade_out_speed = kDefaultFadeOutSpeed;
  timer_id = AllocTimerId();
}

void ButtonFade::Start(duPlugin* plugin, UINT to, UINT from) {
  new_state = to;
  old_state = from;
  fading = 1;
  new_alpha = 0;
  old_alpha = plugin->GetAlpha();
  Plugin_KillTimer(plugin, static_cast<UINT_PTR>(timer_id));
  Plugin_SetTimer(plugin, static_cast<UINT_PTR>(timer_id), kFadeTickMs);
}

void ButtonFade::Tick(duPlugin* plugin, UINT id, int fade, int fade_in_speed, int fade_out_speed) {
  if (fade == 0 || fading == 0) {
    Plugin_KillTimer(plugin, id);
    return;
  }
  if (id != static_cast<UINT>(timer_id)) return;
  const int64_t in = int64_t{new_alpha} + fade_in_speed;
  const int64_t out = int64_t{old_alpha} - fade_out_speed;
  // Speeds are the skin's: the alphas stay within 0..255 whatever they are.
  new_alpha = in > 254 ? 255 : static_cast<int>(std::max<int64_t>(in, 0));
  old_alpha = out <= 0 ? 0 : static_cast<int>(std::min<int64_t>(out, 255));
  Plugin_Redraw(plugin, 0);
  if (new_alpha == 255 && old_alpha == 0) Stop(plugin);
}

void ButtonFade::Stop(duPlugin* plugin) {
  fading = 0;
  Plugin_KillTimer(plugin, static_cast<UINT_PTR>(timer_id));
}

void ButtonFade::DrawLooks(duStyleGroup* group, HDC dc, const RECT& rect, LPCWSTR text, int alpha) const {
  group->DrawNoText(dc, &rect, old_state, nullptr, old_alpha);
  group->DrawNoText(dc, &rect, new_state, nullptr, new_alpha);
  group->DrawTextOnly(dc, &rect, new_state, text, alpha);
}

}  // namespace vexo::guibase
