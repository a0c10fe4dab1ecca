#include "platform/config/internal/ini_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>

#include "platform/files/internal/temp_file.h"
#include "platform/kernel/errors.h"
#include "platform/text/text.h"

namespace vexo::ini {
namespace {

// Whether every unit is below 0x80, where GBK and Unicode agree, so the text needs no converter.
template <class Unit>
bool is_ascii(const Unit* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (static_cast<std::make_unsigned_t<Unit>>(text[i]) >= 0x80) return false;
  }
  return true;
}

// The lines of `text` (ended by CR LF, LF or CR; the last may have no end), as views into it.
std::vector<std::u16string_view> split_lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  const char16_t* p = text.data();
  const size_t n = text.size();
  size_t breaks = 0;
  for (size_t i = 0; i < n; ++i) breaks += p[i] == u'\n' || p[i] == u'\r';
  lines.reserve(breaks + 1);
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == u'\n' || p[i] == u'\r') {
      lines.emplace_back(p + start, i - start);
      if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  if (start < n) lines.emplace_back(p + start, n - start);
  return lines;
}

// The whole file, or std::nullopt (errno set) when it cannot be opened or read.
std::optional<std::string> read_file(const std::string& path, bool& opened) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  opened = fd >= 0;
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string bytes;
  if (fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      close(fd);
      errno = err;
      return std::nullopt;
    }
  }
  close(fd);
  return bytes;
}

}  // namespace

void IniText::set_text(std::u16string text) {
  text_ = std::make_unique<std::u16string>(std::move(text));
  lines = split_lines(*text_);
}

void IniText::set_line(size_t i, std::u16string line) {
  lines[i] = added_.emplace_back(std::move(line));
}

void IniText::insert_line(size_t at, std::u16string line) {
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added_.emplace_back(std::move(line)));
}

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool same_name(std::u16string_view a, std::u16string_view b) {
  // As _wcsicmp: ASCII letters fold, and a NUL (or the end) ends a name.
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (size_t i = 0;; ++i) {
    const char16_t ca = i < a.size() ? a[i] : u'\0';
    const char16_t cb = i < b.size() ? b[i] : u'\0';
    if (lower(ca) != lower(cb)) return false;
    if (ca == u'\0') return true;
  }
}

IniText load(const std::string& path) {
  IniText ini;
  bool opened = false;
  std::optional<std::string> bytes = read_file(path, opened);
  if (!bytes) {
    // A missing file (or folder) is an empty profile; anything else must not be overwritten.
    ini.exists = opened;
    ini.unreadable = opened || (errno != ENOENT && errno != ENOTDIR);
    if (ini.unreadable) vexo::set_last_error_from_errno();
    return ini;
  }
  ini.exists = true;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes->data());
  const size_t size = bytes->size();
  std::u16string text;
  if (size >= 2 && in[0] == 0xFF && in[1] == 0xFE) {
    ini.utf16 = true;
    text.resize((size - 2) / 2);  // an odd last byte is a cut-off unit: ignored
    char16_t* out = text.data();
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char16_t>(in[2 + 2 * i] | in[3 + 2 * i] << 8);
  } else if (is_ascii(in, size)) {
    text.resize(size);
    char16_t* out = text.data();
    for (size_t i = 0; i < size; ++i) out[i] = in[i];
  } else {
    text = vexo::gbk_to_u16(*bytes, vexo::OnInvalid::replace).value_or(std::u16string());
  }
  ini.set_text(std::move(text));
  return ini;
}

bool save(const std::string& path, const IniText& ini) {
  size_t units = 0;
  bool ascii = true;
  for (std::u16string_view line : ini.lines) {
    units += line.size() + 2;
    ascii = ascii && is_ascii(line.data(), line.size());
  }
  std::string bytes;
  if (ini.utf16 || ascii) {
    const size_t width = ini.utf16 ? 2 : 1;
    bytes.resize((ini.utf16 ? 2 : 0) + units * width);
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    if (ini.utf16) {
      *out++ = 0xFF;
      *out++ = 0xFE;
    }
    const auto put = [&](char16_t c) {
      *out++ = static_cast<unsigned char>(c & 0xFF);
      if (width == 2) *out++ = static_cast<unsigned char>(c >> 8);
    };
    for (std::u16string_view line : ini.lines) {
      for (char16_t c : line) put(c);
      put(u'\r');
      put(u'\n');
    }
  } else {
    std::u16string text;
    text.reserve(units);
    for (std::u16string_view line : ini.lines) {
      text += line;
      text += u"\r\n";
    }
    std::optional<std::string> gbk = vexo::u16_to_gbk(text, vexo::OnInvalid::fail);
    if (!gbk) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return false;
    }
    bytes = std::move(*gbk);
  }
  // A profile is rewritten whole for every key written, thousands of times when a window saves its
  // settings key by key: a flush to the disk each time (some 5 ms) froze the window for seconds.
  // The rename still keeps the file whole whatever happens to the writer.
  return vexo::files_internal::replace_contents(path, bytes.data(), bytes.size(),
                                                vexo::files_internal::Flush::to_cache);
}

std::optional<std::u16string_view> section_name(std::u16string_view line) {
  const std::u16string_view t = trim(line);
  if (t.empty() || t[0] != u'[') return std::nullopt;
  const size_t close = t.find(u']');
  return trim(t.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
}

bool key_line(std::u16string_view line, std::u16string_view& key, std::u16string_view& value) {
  const std::u16string_view t = trim(line);
  if (!t.empty() && t[0] == u';') return false;  // a comment
  const size_t eq = line.find(u'=');
  key = trim(line.substr(0, eq));
  value = eq == std::u16string_view::npos ? std::u16string_view() : trim(line.substr(eq + 1));
  return !key.empty() || eq != std::u16string_view::npos;
}

std::optional<Range> find_section(const IniText& ini, std::u16string_view name) {
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    const auto s = section_name(ini.lines[i]);
    if (s && same_name(*s, name)) {
      size_t end = i + 1;
      while (end < ini.lines.size() && !section_name(ini.lines[end])) ++end;
      return Range{i, end};
    }
  }
  return std::nullopt;
}

}  // namespace vexo::ini
