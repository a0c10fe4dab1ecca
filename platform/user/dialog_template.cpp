// Dialog template tables: the checks every template passes, the reader of the ".dlg" text and
// the loader of a module's template by id.
#include "platform/user/dialog_template.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

#include "platform/files/whole_file.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "platform/user/commctrl.h"
#include "platform/user/controls.h"

namespace vexo {
namespace {

// The style names a table may use.
const std::map<std::string_view, DWORD>& style_names() {
  // The map is built once, on first use, and is never deleted, so no destructor runs on it at
  // exit. Its string_view keys point at string literals and so stay valid as long as it does.
  static const auto* names = new std::map<std::string_view, DWORD>{
      {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
      {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED}, {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
      {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER},
      {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL},
      {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP},
      {"WS_TABSTOP", WS_TABSTOP}, {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
      {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW}, {"WS_POPUPWINDOW", WS_POPUPWINDOW},
      {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"WS_EX_TOPMOST", WS_EX_TOPMOST},
      {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW}, {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
      {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
      {"DS_3DLOOK", DS_3DLOOK}, {"DS_FIXEDSYS", DS_FIXEDSYS}, {"DS_SETFONT", DS_SETFONT},
      {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_CONTROL", DS_CONTROL}, {"DS_CENTER", DS_CENTER},
      {"DS_SHELLFONT", DS_SHELLFONT},
      {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_NOPREFIX", SS_NOPREFIX}, {"SS_NOTIFY", SS_NOTIFY},
      {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
      {"ES_LEFT", ES_LEFT}, {"ES_MULTILINE", ES_MULTILINE}, {"ES_PASSWORD", ES_PASSWORD},
      {"ES_AUTOVSCROLL", ES_AUTOVSCROLL}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_NOHIDESEL", ES_NOHIDESEL},
      {"ES_READONLY", ES_READONLY}, {"ES_WANTRETURN", ES_WANTRETURN},
      {"TVS_HASBUTTONS", TVS_HASBUTTONS}, {"TVS_HASLINES", TVS_HASLINES}, {"TVS_LINESATROOT", TVS_LINESATROOT},
      {"TVS_SHOWSELALWAYS", TVS_SHOWSELALWAYS}, {"TVS_CHECKBOXES", TVS_CHECKBOXES},
      {"TVS_FULLROWSELECT", TVS_FULLROWSELECT}, {"TVS_NOHSCROLL", TVS_NOHSCROLL},
      {"TTS_ALWAYSTIP", TTS_ALWAYSTIP}, {"TTS_NOPREFIX", TTS_NOPREFIX},
  };
  return *names;
}

// Returns false in every case, so a parser can store the reason and leave in one statement. A null
// why drops the reason.
bool fail(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

// Takes off a leading '-', then a 0x prefix, and requires the rest to be a number down to its last
// character. "-0x10" becomes base 16 and "10", so 16, then -16. That fits a short but is refused
// for a DWORD, whose minimum is 0. *out is written only on success.
template <class Int>
bool parse_int(std::string_view s, Int* out) {
  int base = 10;
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  // More than two characters are required, so a bare "0x" stays decimal and is then refused,
  // because the conversion stops at the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // from_chars is content with a valid beginning, so the end pointer has to be compared as well:
  // "12a" would otherwise pass as 12.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return false;
  if (negative) v = -v;
  // The check is made in long long, before narrowing. "40000" for a short is refused here, where a
  // plain cast would turn it into -25536.
  if (v < static_cast<long long>(std::numeric_limits<Int>::min()) ||
      v > static_cast<long long>(std::numeric_limits<Int>::max())) {
    return false;
  }
  *out = static_cast<Int>(v);
  return true;
}

// ORs the parts together, each looked up as a name first and read as a number second:
// "WS_CHILD|0x3" gives the bits of WS_CHILD plus 3. An empty string gives 0. On failure *out keeps
// its old value.
bool parse_style(std::string_view s, DWORD* out, std::string* why) {
  DWORD style = 0;
  while (!s.empty()) {
    const size_t bar = s.find('|');
    // Without a bar, find returns npos and substr takes the whole rest, which makes it the last
    // part.
    const std::string_view part = s.substr(0, bar);
    s = bar == std::string_view::npos ? std::string_view() : s.substr(bar + 1);
    auto it = style_names().find(part);
    uint32_t number = 0;
    if (it != style_names().end()) {
      style |= it->second;
    } else if (parse_int(part, &number)) {
      style |= number;
    } else {
      return fail(why, "unknown style \"" + std::string(part) + "\"");
    }
  }
  *out = style;
  return true;
}

// Fills v[0] to v[3] in the order x, y, width, height, so v must have room for four. Numbers read
// before a failure stay in v. Negative sizes pass here and are refused by check_dialog_template.
bool parse_rect(std::string_view s, short* v, std::string* why) {
  for (int i = 0; i < 4; ++i) {
    const size_t comma = s.find(',');
    // A comma must follow the first three numbers and must not follow the fourth. "0,0,137" fails
    // at i = 2 for want of a comma, and "1,2,3,4,5" fails at i = 3 because there is one.
    if ((comma == std::string_view::npos) != (i == 3) || !parse_int(s.substr(0, comma), &v[i])) {
      return fail(why, "rect must be four numbers x,y,width,height within 16 bits");
    }
    if (comma != std::string_view::npos) s.remove_prefix(comma + 1);
  }
  return true;
}

// The limit counts UTF-16 units after the conversion, not bytes: a three-byte character such as
// "筛" counts as 1, and a character outside the basic plane as 2.
bool parse_text(std::string_view utf8, size_t limit, std::u16string* out, std::string* why) {
  std::optional<std::u16string> text = utf8_to_u16(utf8);
  if (!text) return fail(why, "text is not UTF-8");
  if (text->size() > limit) return fail(why, "text longer than " + std::to_string(limit) + " units");
  *out = std::move(*text);
  return true;
}

// Splits a record into its keyword and key=value fields (quoted values unescaped).
bool split_fields(std::string_view line, std::string* keyword, std::map<std::string, std::string>* fields,
                  std::string* why) {
  size_t i = 0;
  // '\r' counts as a blank, so files with CRLF line ends read the same as those with LF.
  auto skip_blanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  };
  skip_blanks();
  while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') keyword->push_back(line[i++]);
  // Blanks are skipped before the first field and again after each one, so trailing blanks end the
  // loop instead of being taken for a field without '='.
  for (skip_blanks(); i < line.size(); skip_blanks()) {
    const size_t eq = line.find('=', i);
    if (eq == std::string_view::npos) return fail(why, "a field without '='");
    // The key is everything up to the next '=', blanks included. A stray word as in "foo id=1"
    // therefore gives the key "foo id", which take_known_fields refuses.
    std::string key(line.substr(i, eq - i));
    std::string value;
    i = eq + 1;
    if (i < line.size() && line[i] == '"') {
      // The loop stops with i on the closing quote, and the step after it moves past that quote.
      // Blanks and '=' inside the quotes are plain text.
      for (++i;; ++i) {
        if (i >= line.size()) return fail(why, "a text without its closing quote");
        if (line[i] == '"') break;
        if (line[i] == '\\') {
          if (++i >= line.size()) return fail(why, "a text ends in '\\'");
          // The two strings are parallel: the character at position k of kFrom stands for the one
          // at position k of kTo. For \n, k is 2, which gives a line feed. Both must keep the same
          // order when an escape is added.
          static const std::string_view kFrom = "\"\\nrt", kTo = "\"\\\n\r\t";
          const size_t k = kFrom.find(line[i]);
          if (k == std::string_view::npos) return fail(why, "unknown escape");
          value.push_back(kTo[k]);
        } else {
          value.push_back(line[i]);
        }
      }
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') value.push_back(line[i++]);
    }
    // emplace does not overwrite an existing key, so its false result reveals a repeated field.
    if (!fields->emplace(std::move(key), std::move(value)).second) return fail(why, "a field given twice");
  }
  return true;
}

// Refuses a misspelt key such as "exstlye", which would otherwise be ignored without a word. A new
// field must be added to the caller's list as well as read there.
bool take_known_fields(const std::map<std::string, std::string>& fields, std::initializer_list<std::string_view> known,
                       std::string* why) {
  for (const auto& [key, value] : fields) {
    if (std::find(known.begin(), known.end(), key) == known.end()) return fail(why, "unknown field \"" + key + "\"");
  }
  return true;
}

// Returns a pointer into the map, valid while the entry exists. Null means the field is absent,
// which differs from a field given with an empty value.
const std::string* field(const std::map<std::string, std::string>& fields, const char* key) {
  auto it = fields.find(key);
  return it == fields.end() ? nullptr : &it->second;
}

// Writes into *t as it goes, so a failure can leave it half filled; parse_dialog_template then
// returns no template at all.
bool parse_dialog_record(const std::map<std::string, std::string>& f, DialogTemplate* t, std::string* why) {
  if (!take_known_fields(f, {"id", "rect", "style", "exstyle", "caption", "font", "size"}, why)) return false;
  const std::string* id = field(f, "id");
  const std::string* rect = field(f, "rect");
  const std::string* style = field(f, "style");
  if (!id || !rect || !style) return fail(why, "a dialog needs id, rect and style");
  short r[4];
  if (!parse_int(*id, &t->id)) return fail(why, "bad dialog id");
  if (!parse_rect(*rect, r, why) || !parse_style(*style, &t->style, why)) return false;
  t->x = r[0];
  t->y = r[1];
  t->cx = r[2];
  t->cy = r[3];
  if (const std::string* ex = field(f, "exstyle"); ex && !parse_style(*ex, &t->ex_style, why)) return false;
  if (const std::string* c = field(f, "caption"); c && !parse_text(*c, kMaxDialogText, &t->caption, why)) return false;
  const std::string* font = field(f, "font");
  const std::string* size = field(f, "size");
  // The two negations turn the pointers into booleans, so this is true when exactly one of the
  // fields is given.
  if (!font != !size) return fail(why, "font and size go together");
  if (font) {
    if (!parse_text(*font, kMaxDialogFace, &t->font_face, why)) return false;
    // Only the WORD range is enforced here. The limit of 1 to 72 points is applied by
    // check_dialog_template, and only with DS_SETFONT.
    if (!parse_int(*size, &t->font_size)) return fail(why, "bad font size");
  }
  return true;
}

bool parse_control_record(const std::map<std::string, std::string>& f, DialogItemTemplate* item, std::string* why) {
  if (!take_known_fields(f, {"class", "id", "rect", "style", "exstyle", "text", "visible"}, why)) return false;
  const std::string* cls = field(f, "class");
  const std::string* rect = field(f, "rect");
  if (!cls || !rect) return fail(why, "a control needs class and rect");
  if (!parse_text(*cls, kMaxDialogClassName, &item->class_name, why)) return false;
  short r[4];
  if (!parse_rect(*rect, r, why)) return false;
  item->x = r[0];
  item->y = r[1];
  item->cx = r[2];
  item->cy = r[3];
  if (const std::string* id = field(f, "id")) {
    // The id is read as an int because a WORD would refuse -1. The cast below then turns -1 into
    // 0xFFFF, the same value as 65535 written out.
    int value = 0;
    if (!parse_int(*id, &value) || value < -1 || value > 0xFFFF) return fail(why, "bad control id");
    item->id = static_cast<WORD>(value);
  }
  if (const std::string* s = field(f, "style"); s && !parse_style(*s, &item->style, why)) return false;
  if (const std::string* ex = field(f, "exstyle"); ex && !parse_style(*ex, &item->ex_style, why)) return false;
  if (const std::string* text = field(f, "text"); text && !parse_text(*text, kMaxDialogText, &item->text, why)) {
    return false;
  }
  // This has to follow the style field, which overwrites item->style. visible=0 is applied later
  // still, so it wins even when the style itself names WS_VISIBLE.
  item->style |= WS_CHILD | WS_VISIBLE;
  if (const std::string* visible = field(f, "visible")) {
    if (*visible == "0") {
      item->style &= ~WS_VISIBLE;
    } else if (*visible != "1") {
      return fail(why, "visible must be 0 or 1");
    }
  }
  return true;
}

}  // namespace

// Stops at the first broken rule and reports that one. It works on the finished structure, so it
// also suits templates that were not read from text. A size of zero is accepted, and a class name
// is checked for length only, not for being registered.
bool check_dialog_template(const DialogTemplate& t, std::string* why) {
  if (t.cx < 0 || t.cy < 0) return fail(why, "a dialog of negative size");
  if (t.caption.size() > kMaxDialogText) return fail(why, "caption too long");
  if (t.font_face.size() > kMaxDialogFace) return fail(why, "font face too long");
  if ((t.style & DS_SETFONT) && (t.font_face.empty() || t.font_size == 0 || t.font_size > 72)) {
    return fail(why, "DS_SETFONT needs a font face and a size of 1 to 72 points");
  }
  if (t.items.size() > kMaxDialogItems) return fail(why, "more than " + std::to_string(kMaxDialogItems) + " controls");
  for (size_t i = 0; i < t.items.size(); ++i) {
    const DialogItemTemplate& item = t.items[i];
    // Controls are numbered from 1 in the message: items[0] is "control 1".
    const std::string which = "control " + std::to_string(i + 1) + ": ";
    if (item.class_name.empty() || item.class_name.size() > kMaxDialogClassName) return fail(why, which + "bad class name");
    if (item.text.size() > kMaxDialogText) return fail(why, which + "text too long");
    if (item.cx < 0 || item.cy < 0) return fail(why, which + "negative size");
  }
  return true;
}

// Consumes the text line by line, hands each record to its parser, and checks the finished
// template as a whole at the end. The first error ends the reading, so no partly read template
// gets out.
std::optional<DialogTemplate> parse_dialog_template(std::string_view text, std::string* why) {
  DialogTemplate t;
  bool have_dialog = false;
  int line_no = 0;
  std::string reason;
  // Prefixes the reason with the current line number. That is 0 when the size check fails before
  // the first line, and the last line read for the checks made after the loop.
  auto failed = [&](const std::string& r) {
    if (why) *why = "line " + std::to_string(line_no) + ": " + r;
    return std::nullopt;
  };
  if (text.size() > kMaxDialogFile) return failed("file too large");
  while (!text.empty()) {
    // Blank lines and comments are counted too, so the number agrees with what a text editor
    // shows.
    ++line_no;
    const size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') continue;
    std::string keyword;
    std::map<std::string, std::string> fields;
    if (!split_fields(line, &keyword, &fields, &reason)) return failed(reason);
    if (keyword == "dialog") {
      if (have_dialog) return failed("a second dialog record");
      if (!parse_dialog_record(fields, &t, &reason)) return failed(reason);
      have_dialog = true;
    } else if (keyword == "control") {
      if (!have_dialog) return failed("a control before the dialog record");
      // Tested before the record is parsed, so the list never grows past the limit.
      if (t.items.size() == kMaxDialogItems) return failed("more than " + std::to_string(kMaxDialogItems) + " controls");
      DialogItemTemplate item;
      if (!parse_control_record(fields, &item, &reason)) return failed(reason);
      t.items.push_back(std::move(item));
    } else {
      return failed("unknown record \"" + keyword + "\"");
    }
  }
  if (!have_dialog) return failed("no dialog record");
  // Catches what the record parsers let through, such as negative sizes, an empty class name or
  // DS_SETFONT without a font.
  if (!check_dialog_template(t, &reason)) return failed(reason);
  return t;
}

std::optional<DialogTemplate> load_dialog_template(HINSTANCE instance, LPCWSTR name) {
  std::optional<std::u16string> path = resource_path(instance, name, u".dlg");
  // Captures path by reference and copes with its absence by showing "?", so it can also report
  // that the path itself was not found.
  auto report = [&](const std::string& reason) {
    std::string shown = path ? u16_to_utf8(*path, OnInvalid::replace).value_or("?") : std::string("?");
    debug_output("dialog template " + shown + ": " + reason + "\n");
    return std::nullopt;
  };
  if (!path) return report("no resource folder");
  std::optional<std::string> bytes = read_file_bytes(*path, kMaxDialogFile);
  if (!bytes) return report("cannot be read");
  std::string why;
  std::optional<DialogTemplate> t = parse_dialog_template(*bytes, &why);
  if (!t) return report(why);
  // The number inside the file must agree with the number asked for: a request for 6011 that finds
  // id=6012 is refused as "holds dialog 6012". A name that is not a number has nothing to compare
  // with.
  if (IS_INTRESOURCE(name) && t->id != static_cast<WORD>(reinterpret_cast<uintptr_t>(name))) {
    return report("holds dialog " + std::to_string(t->id));
  }
  return t;
}

}  // namespace vexo
