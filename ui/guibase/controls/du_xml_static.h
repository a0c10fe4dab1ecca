// duXmlStatic (type keyword "xmlstatic"): a short rich text whose markup is the element's own
// text. The markup is an XML fragment whose top-level element "text" (exact case) holds the
// paragraph ("ParagraphSpace": pixels below every line, "Font": a font resource, "Color":
// "RGB(r,g,b)", white when missing). Its children, in order, are runs: a text node is plain
// text in the paragraph's font and colour; an element "text" (any case) is a styled run in its
// own "Font" and "Color" that is a link when its "href" is not empty; an element "br" (any case)
// breaks the line. Runs wrap between characters (a surrogate pair is one character) at the
// element's width; a link with a font resource is underlined, on every line it spans, while the
// pointer is over it, and a press on it sends DUM_XMLSTATICHREFCLICK with its href (valid during
// the call).
//
// Owned by its window's control manager like every element; it owns its segments and lines.
// Markup that does not parse, or lacks the top-level "text", leaves the element as it was.
// Hosts call the virtual operations of duPlugin directly.
#pragma once

#include <string>
#include <vector>

#include "ui/guibase/core/du_plugin.h"

class duFont;

class VEXO_EXPORT duXmlStatic : public duPlugin {
 public:
  enum SegmentKind : int { kPlain = 1, kStyled = 2, kBreak = 3 };

  // One run of the markup.
  struct Segment {
    int kind;             // SegmentKind
    std::u16string text;  // the run's characters (empty for a break)
    int width;            // measured as one line in its font (0 for a break)
    int height;
    std::u16string font;  // styled runs: their font resource's name
    COLORREF color;       // styled runs: their colour
    std::u16string href;  // styled runs: the link's target, empty for none
  };
  // The part of one segment placed on one line.
  struct Piece {
    size_t segment;  // index into segments()
    size_t start;    // first character (UTF-16 unit) inside the segment's text
    size_t count;    // units
    int offset;      // pixels of the segment's text before `start`
    int width;
    int height;
  };
  struct Line {
    int height;
    std::vector<Piece> pieces;
  };

  duXmlStatic() = default;

  void Destroy() override;
  // "duXmlStatic".
  LPCWSTR GetType() override;
  // Stores the markup, then lays it out.
  void SetText(LPCWSTR text) override;
  // Places the element, then lays the markup out for the new width.
  void Resize(const RECT* parent_rect) override;
  // The piece under the pointer leaves; a link is repainted without underline.
  void OnMouseLeave(int x, int y) override;
  // On a link: DUM_XMLSTATICHREFCLICK with the href, then a repaint.
  void OnMouseLDown(int x, int y) override;
  // Tracks the piece under the pointer, repainting when a link gains or loses it.
  void OnMouseMove(int x, int y) override;
  // Over a link the element's cursor, elsewhere the arrow; 1.
  int OnSetCursor() override;
  // Registers nothing: the markup is the element's text.
  void OnCreate() override;
  // Lays the markup out.
  void OnInit() override;
  // The style group (no text), then each piece in its rectangle, the pieces of a line sharing
  // their bottom edge.
  void DrawObject(HDC dc) override;

  const std::vector<Segment>& segments() const { return segments_; }
  const std::vector<Line>& lines() const { return lines_; }
  int paragraph_space() const { return paragraph_space_; }

 protected:
  ~duXmlStatic() override = default;

 private:
  // Parses the markup and, when it has the paragraph, builds, measures and wraps the segments.
  void Layout();
  // Wraps the measured segments into lines at the element's width.
  void FillLines();
  HFONT SegmentFont(const Segment& segment);
  // The rectangle of each piece in element coordinates, in drawing order; stops when `visit`
  // returns true.
  template <class Visit>
  void ForEachPiece(Visit visit) const;
  // The piece at the element point, as (line, piece) indices, or (-1, -1).
  std::pair<int, int> PieceAt(int x, int y) const;
  bool IsLink(std::pair<int, int> piece) const;
  // The segment of the hot piece when it is a link, else -1.
  int64_t HotLinkSegment() const;

  int paragraph_space_ = 0;
  WCHAR font_[DU_NAME_SIZE] = {};
  COLORREF color_ = 0;
  std::vector<Segment> segments_;
  std::vector<Line> lines_;
  std::pair<int, int> hot_{-1, -1};  // the piece under the pointer (line, piece), or none
};
