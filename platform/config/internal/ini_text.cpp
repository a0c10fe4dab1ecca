#include "platform/config/internal/ini_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/internal/temp_file.h"
#include "platform/kernel/errors.h"
#include "platform/text/text.h"

namespace vexo::ini {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

bool same_name(const std::u16string& a, const std::u16string& b) {
  return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

static std::vector<std::u16string> split_lines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' || text[i] == u'\r') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

IniText load(const std::string& path) {
  IniText ini;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    ini.unreadable = errno != ENOENT && errno != ENOTDIR;
    if (ini.unreadable) vexo::set_last_error_from_errno();
    return ini;
  }
  std::string bytes;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) != 0) {
    if (n > 0) {
      bytes.append(buf, static_cast<size_t>(n));
    } else if (errno != EINTR) {
      vexo::set_last_error_from_errno();
      ini.unreadable = true;
      break;
    }
  }
  close(fd);
  ini.exists = true;
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    ini.utf16 = true;
    size_t units = (bytes.size() - 2) / 2;  // an odd last byte is a cut-off unit: ignored
    text.resize(units);
    for (size_t i = 0; i < units; ++i) {
      text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                      (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
    }
  } else {
    text = vexo::gbk_to_u16(bytes, vexo::OnInvalid::replace).value_or(std::u16string());
  }
  ini.lines = split_lines(text);
  return ini;
}

bool save(const std::string& path, const IniText& ini) {
  std::u16string text;
  for (const auto& line : ini.lines) {
    text += line;
    text += u"\r\n";
  }
  std::string bytes;
  if (ini.utf16) {
    bytes.reserve(2 + text.size() * 2);
    bytes.push_back(static_cast<char>(0xFF));
    bytes.push_back(static_cast<char>(0xFE));
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
  } else {
    auto gbk = vexo::u16_to_gbk(text, vexo::OnInvalid::fail);
    if (!gbk) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return false;
    }
    bytes = std::move(*gbk);
  }
  return vexo::files_internal::replace_contents(path, bytes.data(), bytes.size());
}

// The name of a section header line ("[name]"), or nullopt for other lines.
std::optional<std::u16string> section_name(const std::u16string& line) {
  std::u16string t = trim(line);
  if (t.empty() || t[0] != u'[') return std::nullopt;
  size_t close = t.find(u']');
  return trim(std::u16string_view(t).substr(1, close == std::u16string::npos ? std::u16string::npos
                                                                               : close - 1));
}

static bool is_comment(const std::u16string& line) {
  std::u16string t = trim(line);
  return !t.empty() && t[0] == u';';
}

// Splits a key line into its name and raw value; false for blank lines and comments.
bool key_line(const std::u16string& line, std::u16string& key, std::u16string& value) {
  if (is_comment(line)) return false;
  size_t eq = line.find(u'=');
  key = trim(std::u16string_view(line).substr(0, eq));
  value = eq == std::u16string::npos ? std::u16string() : trim(std::u16string_view(line).substr(eq + 1));
  return !key.empty() || eq != std::u16string::npos;
}

std::optional<Range> find_section(const IniText& ini, const std::u16string& name) {
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    auto s = section_name(ini.lines[i]);
    if (s && same_name(*s, name)) {
      size_t end = i + 1;
      while (end < ini.lines.size() && !section_name(ini.lines[end])) ++end;
      return Range{i, end};
    }
  }
  return std::nullopt;
}

}  // namespace vexo::ini
