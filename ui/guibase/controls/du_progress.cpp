/*
 * Paints a bar in two layers: the element's own style over all of it, then a second style over the
 * part that FillRect works out from the position and the four borders. The setters accept any
 * value; odd positions and oversized borders are dealt with at paint time, partly in FillRect and
 * partly in DrawObject's test for an empty fill.
 */
#include "ui/guibase/controls/du_progress.h"

#include "ui/guibase/controls/value_math.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_progress() { return new duProgress; }

const PluginClassRegistrar kProgress({"progress", create_progress, nullptr, nullptr});

}  // namespace

void duProgress::Destroy() { delete this; }

LPCWSTR duProgress::GetType() { return u"duProgress"; }

void duProgress::OnCreate() {
  AddProperty(u"progresspos", DU_PROPERTY_FLOAT, &pos_);
  AddProperty(u"leftborder", DU_PROPERTY_LONG, &leftborder_);
  AddProperty(u"rightborder", DU_PROPERTY_LONG, &rightborder_);
  AddProperty(u"topborder", DU_PROPERTY_LONG, &topborder_);
  AddProperty(u"bottomborder", DU_PROPERTY_LONG, &bottomborder_);
  AddProperty(u"progressstyle", DU_PROPERTY_STRING, progressstyle_);
  AddProperty(u"rightalign", DU_PROPERTY_BOOL, &rightalign_);
}

void duProgress::OnInit() {}

RECT duProgress::FillRect(const RECT& bar, float pos, int left, int right, int top, int bottom, bool right_align) {
  // Beyond 0..100 only the side matters, so the position is brought near that range first.
  const double x = finite_clamp(pos, -1, 101);
  // The sums are done in 64 bits because borders can be any int; results are brought back into int
  // range only when stored in a RECT.
  const int64_t inset_left = int64_t{bar.left} + left;
  const int64_t inset_right = int64_t{bar.right} - right;
  const LONG fill_top = clamp_to_int(int64_t{bar.top} + top);
  const LONG fill_bottom = clamp_to_int(int64_t{bar.bottom} - bottom);
  // The clamp to -1..101 leaves out-of-range positions recognisable here and in the test for more
  // than 100.
  if (x < 0) return RECT{0, 0, 0, 0};
  const double span = static_cast<double>(inset_right - inset_left);
  if (x > 100) return RECT{clamp_to_int(inset_left), fill_top, clamp_to_int(inset_right), fill_bottom};
  if (!right_align) {
    // For a bar 0..200 with side borders of 10, the inset runs 10..190 and the span is 180, so
    // position 50 ends at 10 + 90 = 100.
    int64_t end = truncate_to_int(static_cast<double>(inset_left) + x / 100 * span);
    // In that bar, position 0.1 ends at 10.18, which truncates to 10 and would show nothing; the
    // end moves to 11. Position 0 stays empty.
    if (x != 0 && end == inset_left) end = inset_left + 1;
    return RECT{clamp_to_int(inset_left), fill_top, clamp_to_int(end), fill_bottom};
  }
  // Mirror of the left case: position 50 in the same bar starts at 190 - 90 = 100 and fills up to
  // 190.
  int64_t start = truncate_to_int(static_cast<double>(inset_right) - x / 100 * span);
  if (x != 0 && start == inset_right) start = inset_right - 1;
  return RECT{clamp_to_int(start), fill_top, clamp_to_int(inset_right), fill_bottom};
}

void duProgress::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  // Painting is relative to the element's own corner, so the rectangle is moved to 0,0.
  const RECT own{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  DrawByStyle(this, GetStyle(), dc, &own, DU_STATE_NORMAL, nullptr, GetAlpha());
  const RECT fill = FillRect(own, pos_, leftborder_, rightborder_, topborder_, bottomborder_, rightalign_ != 0);
  // Borders wider than the bar can turn the fill inside out, and a negative position gives an
  // all-zero rectangle; neither is drawn.
  if (fill.right > fill.left && fill.bottom > fill.top) {
    DrawByStyle(this, progressstyle_, dc, &fill, DU_STATE_NORMAL, nullptr, GetAlpha());
  }
}

// Drops the fraction, so 99.9 reads as 99; GetPosF keeps it.
int duProgress::GetPos() { return truncate_to_int(pos_); }
void duProgress::SetPos(int pos) { pos_ = static_cast<float>(pos); }
int duProgress::GetLeftBorder() { return leftborder_; }
void duProgress::SetLeftBorder(int border) { leftborder_ = border; }
int duProgress::GetRightBorder() { return rightborder_; }
void duProgress::SetRightBorder(int border) { rightborder_ = border; }
int duProgress::GetTopBorder() { return topborder_; }
void duProgress::SetTopBorder(int border) { topborder_ = border; }
int duProgress::GetBottomBorder() { return bottomborder_; }
void duProgress::SetBottomBorder(int border) { bottomborder_ = border; }
LPCWSTR duProgress::GetProgressStyle() { return progressstyle_; }
void duProgress::SetProgressStyle(LPCWSTR style) { duCopyName(progressstyle_, DU_NAME_SIZE, style); }
float duProgress::GetPosF() { return pos_; }
void duProgress::SetPosF(float pos) { pos_ = pos; }
