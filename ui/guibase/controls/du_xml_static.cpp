/*
 * Turns the element's markup into drawn, clickable text in three steps: parsing builds segments,
 * measuring gives each its size, and wrapping places them on lines as pieces that refer back to
 * segments by index. The steps run again on new text, a new size or initialization, and drawing
 * and hit testing reuse the stored result. Both walk the same piece rectangles, so what is clicked
 * matches what is seen. The mouse handlers share the hot piece: a move sets it, and the press, the
 * cursor choice and the underline read it.
 */
#include "ui/guibase/controls/du_xml_static.h"

#include <tinyxml2.h>

#include <algorithm>

#include "platform/gdi/icon.h"
#include "platform/user/input.h"
#include "platform/text/text.h"
#include "ui/guibase/controls/text_break.h"
#include "ui/guibase/core/draw_text_alpha.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/internal/ascii.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_xml_static() { return new duXmlStatic; }

const PluginClassRegistrar kXmlStatic({"xmlstatic", create_xml_static, nullptr, nullptr});

// FillLines has already cut the text to the width, so each piece is drawn as one line and must not
// be broken again.
constexpr UINT kSingleLine = 0x20;

std::u16string utf16(const char* utf8) {
  return vexo::utf8_to_u16(utf8 != nullptr ? utf8 : "", vexo::OnInvalid::replace).value_or(std::u16string());
}

// The text-node children of a styled element, joined.
std::u16string direct_text(const tinyxml2::XMLElement* element) {
  std::u16string text;
  for (const tinyxml2::XMLNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling()) {
    // Nested elements are passed over together with their text: a, then an element holding b, then
    // c gives ac.
    if (node->ToText() != nullptr) text += utf16(node->Value());
  }
  return text;
}

// A font resource's font with underline set, owned by the caller (Destroy): the hot link's look.
duFont* underlined_copy(duFont* font) {
  auto* copy = new duFont;
  // Everything but the underline is taken over, so the hot text still suits the rectangles
  // measured with the original font.
  copy->SetHeight(font->GetHeight());
  copy->SetWeight(font->GetWeight());
  copy->SetItalic(font->GetItalic());
  copy->SetStrikeout(font->GetStrikeout());
  copy->SetFace(font->GetFace());
  copy->SetUnderline(1);
  copy->CreateHFont();
  return copy;
}

}  // namespace

void duXmlStatic::Destroy() { delete this; }

LPCWSTR duXmlStatic::GetType() { return u"duXmlStatic"; }

void duXmlStatic::SetText(LPCWSTR text) {
  // The base call comes first because Layout reads the markup back through GetText.
  duPlugin::SetText(text);
  Layout();
}

void duXmlStatic::Resize(const RECT* parent_rect) {
  // The base call comes first because FillLines takes its width from GetRect.
  duPlugin::Resize(parent_rect);
  Layout();
}

void duXmlStatic::OnCreate() {}

void duXmlStatic::OnInit() { Layout(); }

void duXmlStatic::Layout() {
  const std::optional<std::string> markup = vexo::u16_to_utf8(GetText());
  if (!markup) return;
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (document.Parse(markup->c_str(), markup->size()) != tinyxml2::XML_SUCCESS) return;
  tinyxml2::XMLElement* paragraph = document.FirstChildElement("text");
  if (paragraph == nullptr) return;
  // The returns above keep the old layout; from here it is given up. Segments, lines and hot_ are
  // reset together because hot_ indexes lines_ and pieces index segments_, with no range check
  // later.
  segments_.clear();
  lines_.clear();
  hot_ = {-1, -1};
  paragraph_space_ = XmlGetInt(paragraph, "ParagraphSpace");
  // Emptied first so that a font name from earlier markup cannot linger if the reader writes
  // nothing.
  font_[0] = 0;
  XmlGetString(paragraph, "Font", font_, DU_NAME_SIZE);
  color_ = XmlGetColor(paragraph, "Color");
  for (tinyxml2::XMLNode* node = paragraph->FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (node->ToText() != nullptr) {
      segments_.push_back({kPlain, utf16(node->Value()), 0, 0, {}, color_, {}});
      continue;
    }
    tinyxml2::XMLElement* element = node->ToElement();
    if (element == nullptr) continue;
    if (ascii_iequal(element->Name(), "br")) {
      segments_.push_back({kBreak, {}, 0, 0, {}, color_, {}});
    } else if (ascii_iequal(element->Name(), "text")) {
      std::u16string text = direct_text(element);
      if (text.empty()) continue;
      segments_.push_back({kStyled, std::move(text), 0, 0, XmlGetWString(element, "Font"),
                           XmlGetColor(element, "Color"), XmlGetWString(element, "href")});
    }
  }
  ScreenTextDc screen(GetHwnd(), nullptr);
  // Without a DC the segments stay unmeasured and lines_ stays empty, so no text is drawn or hit
  // until a later Layout.
  if (screen.dc() == nullptr) return;
  for (Segment& segment : segments_) {
    screen.Select(SegmentFont(segment));
    // A break has no characters, so the digit 1 in the paragraph font lends it a height. Two
    // breaks in a row thus leave a blank line as high as a line of text.
    const SIZE size = measure_line(screen.dc(), segment.kind == kBreak ? u"1" : std::u16string_view(segment.text));
    segment.width = segment.kind == kBreak ? 0 : size.cx;
    segment.height = size.cy;
  }
  FillLines();
}

// Picks the font name by the same rule as DrawObject, so that measured and drawn widths agree. A
// name that finds no resource gives null.
HFONT duXmlStatic::SegmentFont(const Segment& segment) {
  LPCWSTR name = segment.kind == kStyled ? segment.font.c_str() : font_;
  auto* font = static_cast<duFont*>(GetResObj(name, DU_RES_FONT));
  return font != nullptr ? font->GetHFont() : nullptr;
}

// Fills lines greedily. With width 100 and runs 60 and 70 wide, the first goes whole on line one.
// The second would reach 130, so the part that fits in the remaining 40 pixels closes that line
// and the rest starts the next, where a following run may continue.
void duXmlStatic::FillLines() {
  RECT rect;
  GetRect(&rect);
  const int64_t width = int64_t{rect.right} - rect.left;
  ScreenTextDc screen(GetHwnd(), nullptr);
  if (screen.dc() == nullptr) return;
  int64_t x = 0;       // width used on the current line
  int height = 0;      // running height of the current line
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t line = kNone;  // index of the current line
  auto current = [&]() -> Line& {
    // A line is created only when something goes on it, so no empty line trails the text. Its
    // index is kept rather than a reference, because push_back may move the lines.
    if (line == kNone) {
      lines_.push_back({0, {}});
      line = lines_.size() - 1;
    }
    return lines_[line];
  };
  auto close = [&](int line_height) {
    current().height = line_height;
    line = kNone;
  };
  for (size_t i = 0; i < segments_.size(); ++i) {
    const Segment& segment = segments_[i];
    height = std::max(height, segment.height);
    if (segment.kind == kBreak) {
      current().pieces.push_back({i, 0, 0, 0, 0, segment.height});
      close(height);
      x = 0;
      height = 0;  // the line after a break has its own height
      continue;
    }
    const std::u16string_view text = segment.text;
    const int64_t used = x;
    x += segment.width;
    if (x <= width) {
      current().pieces.push_back({i, 0, text.size(), 0, segment.width, segment.height});
      continue;
    }
    screen.Select(SegmentFont(segment));
    // What fits after the runs already on the line closes it; nothing that fits at the start
    // of a line makes no empty line.
    size_t pos = fitting_prefix(screen.dc(), text, width - used);
    int offset = 0;
    if (pos > 0 || line != kNone) {
      // When not even one character fits, the open line still ends, with a zero-length piece that
      // PieceAt cannot hit and DrawObject skips.
      offset = pos > 0 ? measure_line(screen.dc(), text.substr(0, pos)).cx : 0;
      current().pieces.push_back({i, 0, pos, 0, offset, segment.height});
      close(height);
    }
    height = 0;
    // The rest starts a fresh line, so its own width replaces the running x. No line is open at
    // this point, which lets the loop below push whole lines directly.
    x = measure_line(screen.dc(), text.substr(pos)).cx;
    // Whole lines of the rest, at least one character each, each measured anew.
    while (pos < text.size() && x > width) {
      const std::u16string_view rest = text.substr(pos);
      size_t count = fitting_prefix(screen.dc(), rest, width);
      // In an element narrower than one character, taking one anyway keeps pos moving; otherwise
      // the loop would never end.
      if (count == 0) count = next_char_end(rest, 0);
      const SIZE piece = measure_line(screen.dc(), rest.substr(0, count));
      lines_.push_back({piece.cy, {{i, pos, count, offset, piece.cx, piece.cy}}});
      offset += piece.cx;
      pos += count;
      x = pos < text.size() ? measure_line(screen.dc(), text.substr(pos)).cx : 0;
    }
    if (pos < text.size()) {
      current().pieces.push_back({i, pos, text.size() - pos, offset, clamp_to_int(x), segment.height});
      height = segment.height;
    } else {
      x = 0;
    }
  }
  // Lines ended by a break or a wrap already have their height; the last one, still open, gets it
  // here.
  if (line != kNone && lines_[line].height == 0) lines_[line].height = height;
}

template <class Visit>
void duXmlStatic::ForEachPiece(Visit visit) const {
  int64_t y = 0;
  for (size_t l = 0; l < lines_.size(); ++l) {
    const Line& line = lines_[l];
    int64_t x = 0;
    for (size_t p = 0; p < line.pieces.size(); ++p) {
      const Piece& piece = line.pieces[p];
      const RECT area{clamp_to_int(x), clamp_to_int(y + line.height - piece.height), clamp_to_int(x + piece.width),
                      clamp_to_int(y + line.height)};
      if (visit(static_cast<int>(l), static_cast<int>(p), area)) return;
      x += piece.width;
    }
    y += int64_t{line.height} + paragraph_space_;
  }
}

std::pair<int, int> duXmlStatic::PieceAt(int x, int y) const {
  std::pair<int, int> found{-1, -1};
  ForEachPiece([&](int l, int p, const RECT& area) {
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return false;
    found = {l, p};
    return true;
  });
  return found;
}

bool duXmlStatic::IsLink(std::pair<int, int> piece) const {
  // Testing the line index is enough: both halves are set together, to -1 or to an existing piece,
  // and Layout resets hot_ when it rebuilds lines_.
  if (piece.first < 0) return false;
  const Segment& segment = segments_[lines_[static_cast<size_t>(piece.first)].pieces[static_cast<size_t>(piece.second)].segment];
  return segment.kind == kStyled && !segment.href.empty();
}

int64_t duXmlStatic::HotLinkSegment() const {
  if (!IsLink(hot_)) return -1;
  return static_cast<int64_t>(lines_[static_cast<size_t>(hot_.first)].pieces[static_cast<size_t>(hot_.second)].segment);
}

void duXmlStatic::OnMouseMove(int x, int y) {
  RECT rect;
  GetRect(&rect);
  const std::pair<int, int> piece = PieceAt(x - rect.left, y - rect.top);
  if (piece == hot_) return;
  // Both pieces are tested because the old one may lose its underline and the new one may gain it.
  // Moves between pieces that are not links cost no repaint.
  const bool repaint = IsLink(hot_) || IsLink(piece);
  hot_ = piece;
  if (repaint) Plugin_Redraw(this, 1);
}

void duXmlStatic::OnMouseLeave(int, int) {
  const bool was_link = IsLink(hot_);
  hot_ = {-1, -1};
  if (was_link) Plugin_Redraw(this, 1);
}

void duXmlStatic::OnMouseLDown(int, int) {
  // The press is judged by hot_ from the last move, not by the coordinates passed in. After a new
  // layout hot_ is empty, so a press does nothing until the pointer moves again.
  if (!IsLink(hot_)) {
    DebugPrint(u"IsHrefSegment false\n");
    return;
  }
  DebugPrint(u"IsHrefSegment true\n");
  // A copy: the host may set new markup while it handles the click.
  const std::u16string href = segments_[static_cast<size_t>(HotLinkSegment())].href;
  NotifyUser(DUM_XMLSTATICHREFCLICK, reinterpret_cast<intptr_t>(href.c_str()), 0);
  // The handler may have destroyed this element, so its validity is checked before it is used
  // again.
  if (Plugin_IsValid(this) != 0) Plugin_Redraw(this, 1);
}

int duXmlStatic::OnSetCursor() {
  if (IsLink(hot_)) return duPlugin::OnSetCursor();
  ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return 1;
}

void duXmlStatic::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const RECT own{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  if (auto* group = static_cast<duStyleGroup*>(GetResObj(GetStyle(), DU_RES_STYLEGROUP))) {
    group->DrawNoText(dc, &own, static_cast<UINT>(GetState()), nullptr, GetAlpha());
  }
  auto* paragraph_font = static_cast<duFont*>(GetResObj(font_, DU_RES_FONT));
  const int64_t hot_segment = HotLinkSegment();
  // The hot link's pieces take an underlined copy of its font; a link without a font resource
  // keeps the default GUI font as it is.
  duFont* underlined = nullptr;
  if (hot_segment >= 0) {
    auto* font = static_cast<duFont*>(GetResObj(segments_[static_cast<size_t>(hot_segment)].font.c_str(), DU_RES_FONT));
    if (font != nullptr) underlined = underlined_copy(font);
  }
  ForEachPiece([&](int l, int p, const RECT& area) {
    const Piece& piece = lines_[static_cast<size_t>(l)].pieces[static_cast<size_t>(p)];
    const Segment& segment = segments_[piece.segment];
    if (segment.kind == kBreak || piece.count == 0) return false;
    duFont* font = paragraph_font;
    COLORREF color = color_;
    if (segment.kind == kStyled) {
      font = static_cast<int64_t>(piece.segment) == hot_segment
                 ? underlined
                 : static_cast<duFont*>(GetResObj(segment.font.c_str(), DU_RES_FONT));
      color = segment.color;
    }
    DrawTextAlpha(dc, font, color, segment.text.c_str() + piece.start, static_cast<int>(piece.count), &area,
                  kSingleLine, 255);
    return false;
  });
  // The copy serves this one draw and may go only after ForEachPiece has finished with it.
  if (underlined != nullptr) underlined->Destroy();
}
