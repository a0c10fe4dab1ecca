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

#include <optional>
#include <string>
#include <vector>

namespace vexo::ini {

struct IniText {
  bool exists = false;                // the file could be opened
  bool unreadable = false;            // the file is there but could not be read whole: a writer
                                      // must not replace it (last error set by load)
  bool utf16 = false;                 // the file starts (or will start) with FF FE
  std::vector<std::u16string> lines;  // without their line ends
};

// Lines [header, end) of one section; `header` is the "[name]" line.
struct Range {
  size_t header, end;
};

// Reads a file; a missing file gives exists = false and no lines, one that cannot be opened or
// read whole sets `unreadable` (readers take what was read). Bytes GBK does not define read as
// U+FFFD; an odd last byte of a UTF-16 file is ignored.
IniText load(const std::string& path);
// Writes the lines with CR LF to a temporary file beside `path`, then renames it over `path`
// (vexo::replace_file_contents, which takes the folder's FileWriteLock). False (last error set,
// old file untouched) when the text cannot be encoded or written.
bool save(const std::string& path, const IniText& ini);

// Space and tab: the blanks trimmed around names and values.
bool is_blank(char16_t c);
std::u16string trim(std::u16string_view s);
bool same_name(const std::u16string& a, const std::u16string& b);
// The name of a section header line, or nullopt for other lines.
std::optional<std::u16string> section_name(const std::u16string& line);
// Splits a key line into its trimmed name and trimmed raw value; false for blank lines and
// comments.
bool key_line(const std::u16string& line, std::u16string& key, std::u16string& value);
// The first section called `name`.
std::optional<Range> find_section(const IniText& ini, const std::u16string& name);

}  // namespace vexo::ini
