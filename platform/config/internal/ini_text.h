// The text model of profile (INI) files, shared by the profile functions and the registry store
// inside the platform layer (not exported).
//
// A file is a list of lines. "[name]" lines open sections; "key=value" lines belong to the
// section above them; lines starting with ';' are comments. Names compare without regard to
// ASCII case. Files are read as UTF-16LE after an FF FE mark, else as GBK, and written back in
// the same encoding through a temporary file and a rename.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vexo::ini {

struct IniText {
  bool exists = false;                // the file could be opened
  bool utf16 = false;                 // the file starts (or will start) with FF FE
  std::vector<std::u16string> lines;  // without their line ends
};

// Lines [header, end) of one section; `header` is the "[name]" line.
struct Range {
  size_t header, end;
};

// Serialises every access of this process to profile and registry files.
std::mutex& file_mutex();

// Reads a file; a missing or unreadable file gives exists = false and no lines. Bytes GBK does
// not define read as U+FFFD; an odd last byte of a UTF-16 file is ignored.
IniText load(const std::string& path);
// Writes the lines with CR LF to a temporary file beside `path`, then renames it over `path`.
// False (last error set, old file untouched) when the text cannot be encoded or written.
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
