/*
 * Turns presses on two buttons into changes of the number held in an edit's text. The text is the
 * source for every step: Step parses it, adds the interval and has ShowValueText write the result
 * back and notify the host, while value_ and fvalue_ hold the last number stored or parsed. A
 * press only marks a button, and the step happens on release over that same button. Rewriting the
 * text or notifying may end the element's life, so is_live is checked before members are used
 * again.
 */
#include "ui/guibase/controls/du_spin.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "shared/skin_events.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_spin() { return new duSpin; }

const PluginClassRegistrar kSpin({"spin", create_spin, nullptr, nullptr});

size_t skip_blanks(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  return i;
}

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

namespace vexo::guibase {

// The result is cut at 399 characters, because snprintf returns the full length even when the
// buffer was too small. The largest double has 309 digits before the point, so it fits with the
// three decimals the spin uses at most.
std::u16string format_decimal(double value, int decimals) {
  char buffer[400];
  const int n = std::snprintf(buffer, sizeof buffer, "%0.*f", decimals, value);
  std::u16string out;
  for (int i = 0; i < n && i < static_cast<int>(sizeof buffer) - 1; ++i) out.push_back(static_cast<char16_t>(buffer[i]));
  return out;
}

// Only the accepted characters reach strtod, so exponents, hex and names such as inf are not read:
// " -1.25abc" gives -1.25, "1.2.3" gives 1.2 and "1e5" gives 1. A lone sign, or a number too large
// for a double, gives 0.
double parse_decimal(std::u16string_view text) {
  size_t i = skip_blanks(text);
  std::string ascii;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ascii.push_back(static_cast<char>(text[i++]));
  bool point = false;
  for (; i < text.size(); ++i) {
    if (is_digit(text[i])) {
      ascii.push_back(static_cast<char>(text[i]));
    } else if (text[i] == u'.' && !point) {
      point = true;
      ascii.push_back('.');
    } else {
      break;
    }
  }
  if (ascii.empty()) return 0;
  const double value = std::strtod(ascii.c_str(), nullptr);
  return std::isfinite(value) ? value : 0;
}

// Rounding removes the error a float interval brings in: 1.25 plus 0.01f is slightly under 1.26,
// scales to just under 126, rounds to 126 and returns 1.26. If scaling overflows, the value comes
// back unchanged.
double decimal_step(double value, double step, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double stepped = std::round((value + step) * scale) / scale;
  return std::isfinite(stepped) ? stepped : value;
}

}  // namespace vexo::guibase

// The hook is removed first, while the pointer it is identified by is still valid.
void duSpin::Destroy() {
  Plugin_UnHookWindowMessage(this);
  delete this;
}

LPCWSTR duSpin::GetType() { return u"duSpin"; }

void duSpin::OnCreate() {
  duEdit::OnCreate();
  AddProperty(u"value", DU_PROPERTY_LONG, &value_);
  AddProperty(u"fvalue", DU_PROPERTY_FLOAT, &fvalue_);
  AddProperty(u"spinleft", DU_PROPERTY_LONG, &spinleft_);
  AddProperty(u"spinwidth", DU_PROPERTY_LONG, &spinwidth_);
  AddProperty(u"spintop", DU_PROPERTY_LONG, &spintop_);
  AddProperty(u"spinbottom", DU_PROPERTY_LONG, &spinbottom_);
  AddProperty(u"upstyle", DU_PROPERTY_STYLEGROUP, upstyle_);
  AddProperty(u"downstyle", DU_PROPERTY_STYLEGROUP, downstyle_);
  AddProperty(u"bfloat", DU_PROPERTY_BOOL, &bfloat_);
  AddProperty(u"interval", DU_PROPERTY_LONG, &interval_);
  AddProperty(u"finterval", DU_PROPERTY_FLOAT, &finterval_);
  AddProperty(u"decimalnums", DU_PROPERTY_LONG, &decimalnums_);
}

int duSpin::Decimals() const { return decimalnums_ == 1 || decimalnums_ == 3 ? decimalnums_ : 2; }

// The text has to be in place before the edit initialises, and a text from the skin wins over
// value and fvalue. The border is widened last, on top of the edit's own, to keep text clear of
// the buttons; running this twice would add spinleft_ twice.
void duSpin::OnInit() {
  SetNumber(1);
  if (duPlugin::GetText()[0] == 0) {
    SetText(bfloat_ != 0 ? format_decimal(fvalue_, Decimals()).c_str() : format_decimal(value_, 0).c_str());
    if (!is_live(this)) return;
  }
  duEdit::OnInit();
  if (!is_live(this)) return;
  SetRightBorder(GetRightBorder() + spinleft_);
}

// spinleft_ is the distance from the element's right edge back to the buttons' left edge. In a 100
// by 25 element with spinleft 20, spinwidth 18 and spintop and spinbottom 2, the up button spans
// 80 to 98 across and 2 to 12 down. DownRect starts at that bottom and ends at 23, so it takes the
// odd pixel.
RECT duSpin::UpRect() {
  RECT rect;
  GetRect(&rect);
  const int64_t width = int64_t{rect.right} - rect.left;
  const int64_t height = int64_t{rect.bottom} - rect.top;
  const int64_t left = width - spinleft_;
  const int64_t top = spintop_;
  const int64_t bottom = top + (height - spinbottom_ - spintop_) / 2;
  return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + spinwidth_),
              static_cast<LONG>(bottom)};
}

RECT duSpin::DownRect() {
  RECT rect;
  GetRect(&rect);
  const RECT up = UpRect();
  return RECT{up.left, up.bottom, up.right, static_cast<LONG>(int64_t{rect.bottom} - rect.top - spinbottom_)};
}

bool duSpin::InButton(const RECT& button, int x, int y) {
  RECT rect;
  GetRect(&rect);
  return duRect(button).PtInRect(x - rect.left, y - rect.top);
}

// The text area is tested first, but a read-only spin skips it and its buttons still respond.
void duSpin::OnMouseLDown(int x, int y) {
  if (!IsReadOnlyMode() && InTextArea(x, y)) {
    PressAt(x, y);
  } else if (InButton(UpRect(), x, y)) {
    up_state_ = 4;
    Plugin_Redraw(this, 0);
  } else if (InButton(DownRect(), x, y)) {
    down_state_ = 4;
    Plugin_Redraw(this, 0);
  }
}

void duSpin::OnMouseLUp(int x, int y) {
  if (InButton(UpRect(), x, y) && up_state_ == 4) {
    // The state is reset before Step, because the element may be gone once Step returns.
    up_state_ = 1;
    Step(1);
  } else if (InButton(DownRect(), x, y) && down_state_ == 4) {
    down_state_ = 1;
    Step(-1);
  }
  if (!is_live(this)) return;
  duEdit::OnMouseLUp(x, y);
}

void duSpin::OnMouseDbClick(int x, int y) {
  if (!IsReadOnlyMode() && InTextArea(x, y)) PressAt(x, y);
}

void duSpin::OnMouseLeave(int, int) {
  if (up_state_ == 1 && down_state_ == 1) return;
  up_state_ = down_state_ = 1;
  Plugin_Redraw(this, 0);
}

void duSpin::Step(int direction) {
  if (bfloat_ != 0) {
    const int decimals = Decimals();
    // The stepped double goes straight to the text. Passing it through SetFValue would narrow it
    // to float, and 1234567.89 would then show as 1234567.88.
    const double stepped = decimal_step(parse_decimal(GetText()), direction * static_cast<double>(finterval_), decimals);
    fvalue_ = static_cast<float>(stepped);
    ShowValueText(format_decimal(stepped, decimals));
    return;
  }
  // The sum is taken in 64 bits and then clamped, so a step up from 2147483647 stays there instead
  // of wrapping; SetValue still notifies.
  const int64_t stepped = int64_t{GetValue()} + int64_t{direction} * interval_;
  SetValue(static_cast<int>(std::clamp<int64_t>(stepped, INT_MIN, INT_MAX)));
}

// SetText, then the whole text replaced by itself without undo or limit, the selection at 0,
// DUM_SPINCHANGE with the integer value.
void duSpin::ShowValueText(const std::u16string& text) {
  SetText(text.c_str());
  if (!is_live(this)) return;
  SetSel(0, -1);
  ReplaceSelection(text, false, false);
  if (!is_live(this)) return;
  SetSel(0, 0);
  // Sent last, so nothing here touches the element after the host has run. A decimal step does not
  // update value_, so it reports the integer stored earlier.
  NotifyUser(DUM_SPINCHANGE, value_, 0);
}

int duSpin::GetValue() {
  const std::u16string_view text = GetText();
  size_t i = skip_blanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t magnitude = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    // Capping at 2147483648 after each digit keeps long input from overflowing, and is one above
    // INT_MAX so that -2147483648 can still be read. The clamp below brings a positive 2147483648
    // down to 2147483647.
    magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - u'0'), int64_t{INT_MAX} + 1);
  }
  value_ = static_cast<int>(std::clamp<int64_t>(negative ? -magnitude : magnitude, INT_MIN, INT_MAX));
  return value_;
}

void duSpin::SetValue(int value) {
  // Stored before the text is shown, because ShowValueText reports value_.
  value_ = value;
  ShowValueText(format_decimal(value, 0));
}

float duSpin::GetFValue() {
  fvalue_ = static_cast<float>(parse_decimal(GetText()));
  return fvalue_;
}

void duSpin::SetFValue(float value) {
  fvalue_ = value;
  ShowValueText(format_decimal(value, Decimals()));
}

int duSpin::GetInterval() { return interval_; }
void duSpin::SetInterval(int interval) { interval_ = interval; }
float duSpin::GetFInterval() { return finterval_; }
void duSpin::SetFInterval(float interval) { finterval_ = interval; }
int duSpin::GetDecimalNums() { return decimalnums_; }
// Stored as given; Decimals maps anything but 1 and 3 to 2, and the text shown is not reformatted
// until the next decimal step or SetFValue.
void duSpin::SetDecimalNums(int decimals) { decimalnums_ = decimals; }

// The buttons are painted over the background and the text comes last, on top of both.
void duSpin::DrawObject(HDC dc) {
  const RECT own = OwnRect();
  DrawByStyle(this, GetStyle(), dc, &own, static_cast<UINT>(GetState()), nullptr, GetAlpha());
  const RECT up = UpRect();
  const RECT down = DownRect();
  DrawByStyle(this, upstyle_, dc, &up, static_cast<UINT>(up_state_), nullptr, GetAlpha());
  DrawByStyle(this, downstyle_, dc, &down, static_cast<UINT>(down_state_), nullptr, GetAlpha());
  DrawText(dc);
}
