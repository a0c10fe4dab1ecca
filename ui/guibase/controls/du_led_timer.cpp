/*
 * Shows the local time as a row of glyphs cut from one image strip. OnInit starts a one-second
 * timer, each accepted tick stores the formatted time as the element's text and asks for a
 * repaint, and DrawObject maps that text to glyphs. The text is the only link between clock and
 * drawing, so a text set from elsewhere is drawn until the next accepted tick replaces it.
 */
#include "ui/guibase/controls/du_led_timer.h"

#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

namespace {

duPlugin* create_led_timer() { return new duLEDTimer; }

const vexo::guibase::PluginClassRegistrar kLedTimer({"ledtimer", create_led_timer, nullptr, nullptr});

// A character's position here is its cell number in the strip; kGlyphCount leaves out the
// terminator.
constexpr char16_t kGlyphs[] = u"1234567890:-";
constexpr int kGlyphCount = 12;
constexpr UINT kPeriodMs = 1000;

}  // namespace

void duLEDTimer::Destroy() {
  Plugin_KillTimer(this, static_cast<UINT_PTR>(timer_id_));
  delete this;
}

LPCWSTR duLEDTimer::GetType() { return u"duLEDTimer"; }

int duLEDTimer::GlyphIndex(char16_t c) {
  for (int i = 0; i < kGlyphCount; ++i) {
    if (kGlyphs[i] == c) return i;
  }
  return 0;
}

void duLEDTimer::OnCreate() { AddProperty(u"imagefont", DU_PROPERTY_IMAGE, imagefont_); }

void duLEDTimer::OnInit() {
  timer_id_ = AllocTimerId();
  Plugin_SetTimer(this, static_cast<UINT_PTR>(timer_id_), kPeriodMs);
}

void duLEDTimer::OnTimer(UINT id) {
  if (id != static_cast<UINT>(timer_id_) || Plugin_IsVisible(this) == 0) return;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  SetText(vexo::format(u"%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond).c_str());
  Plugin_Redraw(this, 1);
}

void duLEDTimer::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const RECT own{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  DrawByStyle(this, GetStyle(), dc, &own, static_cast<UINT>(GetState()), nullptr, GetAlpha());
  auto* strip = static_cast<duImage*>(GetResObj(imagefont_, DU_RES_IMAGE));
  if (strip == nullptr) return;
  // Rounds down: a strip 125 pixels wide gives cells of 10 and its last 5 pixels stay unused,
  // while one under 12 pixels gives 0 and draws nothing.
  const int glyph_width = strip->GetWidth() / kGlyphCount;
  if (glyph_width <= 0) return;
  int x = 0;
  for (LPCWSTR c = GetText(); *c != 0 && x < own.right; ++c) {
    DrawImageNormal(dc, x, 0, glyph_width, strip->GetHeight(), strip, GlyphIndex(*c) * glyph_width, 0, GetAlpha());
    x += glyph_width;
  }
}

LPCWSTR duLEDTimer::GetImageFont() { return imagefont_; }
void duLEDTimer::SetImageFont(LPCWSTR image) { duCopyName(imagefont_, DU_NAME_SIZE, image); }
