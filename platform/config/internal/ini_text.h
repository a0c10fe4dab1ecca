// The text model of profile (INI) files, shared by the profile functions and the registry store
// inside the platform layer (not exported).
//
// A file is a list of lines. "[name]" lines open sections; "key=value" lines belong to the
// section above them; lines starting with ';' are comments. Names compare without regard to
// ASCII case. Files are read as UTF-16LE after an FF FE mark, else as GBK, and written back in
// the same encoding through a temporary file and a rename. A writer holds the file's
// vexo::FileWriteLock from before it loads the file until it has saved it; readers take no lock
// (a file is only ever replaced whole).
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::ini {

// Lines read from the file are views into the text as read; lines set or added since are kept
// by the object too, so every view stays valid for its lifetime (also when it is moved). Not
// copyable: the views would point into the original.
class IniText {
 public:
  IniText() = default;
  IniText(IniText&&) = default;
  IniText& operator=(IniText&&) = default;
  IniText(const IniText&) = delete;
  IniText& operator=(const IniText&) = delete;

  // Makes `text` the file's text and its lines the lines.
  void set_text(std::u16string text);
  // Replaces line `i` / inserts a line before line `at` (at == lines.size(): at the end).
  void set_line(size_t i, std::u16string line);
  void insert_line(size_t at, std::u16string line);

  bool exists = false;                      // the file could be opened
  bool unreadable = false;                  // the file is there but could not be read whole: a
                                            // writer must not replace it (last error set by load)
  bool utf16 = false;                       // the file starts (or will start) with FF FE
  std::vector<std::u16string_view> lines;   // without their line ends; erase lines directly

 private:
  std::unique_ptr<std::u16string> text_;    // the text as read (on the heap: moves keep it put)
  std::list<std::u16string> added_;         // lines set or inserted since
};

// Lines [header, end) of one section; `header` is the "[name]" line.
struct Range {
  size_t header, end;
};

// Reads a file; a missing file gives exists = false and no lines, one that cannot be opened or
// read whole sets `unreadable` (and gives no lines). Bytes GBK does not define read as U+FFFD;
// an odd last byte of a UTF-16 file is ignored.
IniText load(const std::string& path);
// Writes the lines with CR LF to a temporary file beside `path`, then renames it over `path`
// (vexo::replace_file_contents, which takes the folder's FileWriteLock). False (last error set,
// old file untouched) when the text cannot be encoded or written.
bool save(const std::string& path, const IniText& ini);

// Space and tab: the blanks trimmed around names and values.
bool is_blank(char16_t c);
std::u16string_view trim(std::u16string_view s);
// Names compare as _wcsicmp compares them: ASCII letters without case.
bool same_name(std::u16string_view a, std::u16string_view b);
// The name of a section header line, or nullopt for other lines.
std::optional<std::u16string_view> section_name(std::u16string_view line);
// Splits a key line into its trimmed name and trimmed raw value (views into `line`); false for
// blank lines and comments.
bool key_line(std::u16string_view line, std::u16string_view& key, std::u16string_view& value);
// The first section called `name`.
std::optional<Range> find_section(const IniText& ini, std::u16string_view name);

}  // namespace vexo::ini
