/*
 * Paints one percentage as two layers, a full disc and then a clockwise slice over it. DrawObject
 * reads the fields afresh at each paint, so a value stored by a setter shows from the next paint
 * on.
 */
#include "ui/guibase/controls/du_pie.h"

#include "platform/gdi/graphics.h"
#include "ui/guibase/controls/value_math.h"
#include "ui/guibase/core/plugin_factory.h"

namespace {

duPlugin* create_pie() { return new duPie; }

const vexo::guibase::PluginClassRegistrar kPie({"pie", create_pie, nullptr, nullptr});

constexpr float kInset = 3;
constexpr float kTwelveOClock = 270;

// COLORREF keeps red in the low byte and ARGB keeps it in bits 16 to 23, so red and blue swap
// places: 0x0000FF becomes 0xFFFF0000.
vexo::ARGB opaque(COLORREF color) {
  return 0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

}  // namespace

void duPie::OnCreate() {
  AddProperty(u"percent", DU_PROPERTY_FLOAT, &percent_);
  AddProperty(u"colorall", DU_PROPERTY_COLOR, &colorall_);
  AddProperty(u"colorpercent", DU_PROPERTY_COLOR, &colorpercent_);
}

void duPie::OnInit() {}

void duPie::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const float w = static_cast<float>(rect.right - rect.left) - 2 * kInset;
  const float h = static_cast<float>(rect.bottom - rect.top) - 2 * kInset;
  // Clamping comes first, which keeps the sweep within 0..360 degrees; 25 percent gives 90.
  const float sweep = static_cast<float>(vexo::guibase::finite_clamp(percent_, 0, 100) * 360 / 100);
  vexo::Graphics graphics(dc);
  graphics.set_anti_alias(true);
  graphics.fill_pie(opaque(colorall_), kInset, kInset, w, h, sweep + kTwelveOClock, 360);
  // Drawn last because it has to cover part of the disc.
  graphics.fill_pie(opaque(colorpercent_), kInset, kInset, w, h, kTwelveOClock, sweep);
}

float duPie::GetPercent() { return percent_; }
void duPie::SetPercent(float percent) { percent_ = percent; }
COLORREF duPie::GetColorAll() { return colorall_; }
void duPie::SetColorAll(COLORREF color) { colorall_ = color; }
COLORREF duPie::GetColorPercent() { return colorpercent_; }
void duPie::SetColorPercent(COLORREF color) { colorpercent_ = color; }
