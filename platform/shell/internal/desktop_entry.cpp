#include "platform/shell/internal/desktop_entry.h"

namespace vexo::shell_internal {

namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Characters that oblige an Exec argument to be quoted.
bool is_reserved(char16_t c) {
  return std::u16string_view(u" \t\n\"'\\><~|&;$*?#()`").find(c) != std::u16string_view::npos;
}

}  // namespace

std::vector<std::u16string> split_command_line(std::u16string_view arguments) {
  std::vector<std::u16string> argv;
  std::u16string current;
  bool in_argument = false;
  bool quoted = false;
  size_t i = 0;
  while (i < arguments.size()) {
    char16_t c = arguments[i];
    if (c == u'\\') {
      size_t run = 0;
      for (; i < arguments.size() && arguments[i] == u'\\'; ++i) ++run;
      bool before_quote = i < arguments.size() && arguments[i] == u'"';
      current.append(before_quote ? run / 2 : run, u'\\');
      if (before_quote && run % 2 == 1) {
        current += u'"';
        ++i;
      }
      in_argument = true;
    } else if (c == u'"') {
      if (quoted && i + 1 < arguments.size() && arguments[i + 1] == u'"') {
        current += u'"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      in_argument = true;
    } else if (is_blank(c) && !quoted) {
      if (in_argument) argv.push_back(std::move(current));
      current.clear();
      in_argument = false;
      ++i;
    } else {
      current += c;
      in_argument = true;
      ++i;
    }
  }
  if (in_argument) argv.push_back(std::move(current));
  return argv;
}

std::u16string exec_argument(std::u16string_view argument) {
  bool quote = argument.empty();
  for (char16_t c : argument) quote = quote || is_reserved(c);
  std::u16string out;
  if (quote) out += u'"';
  for (char16_t c : argument) {
    if (c == u'%') {
      out += u"%%";
      continue;
    }
    if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) out += u'\\';
    out += c;
  }
  if (quote) out += u'"';
  return out;
}

std::u16string escape_value(std::u16string_view value) {
  std::u16string out;
  bool leading = true;
  for (char16_t c : value) {
    if (leading && c == u' ') {
      out += u"\\s";
      continue;
    }
    leading = false;
    if (c == u'\\') out += u'\\';
    out += c;
  }
  return out;
}

std::u16string desktop_entry_text(const DesktopEntry& entry) {
  std::u16string exec;
  for (const std::u16string& argument : entry.argv) {
    if (!exec.empty()) exec += u' ';
    exec += exec_argument(argument);
  }
  std::u16string text = u"[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += u"Name=" + escape_value(entry.name) + u"\n";
  if (!entry.comment.empty()) text += u"Comment=" + escape_value(entry.comment) + u"\n";
  text += u"Exec=" + escape_value(exec) + u"\n";
  if (!entry.working_folder.empty()) text += u"Path=" + escape_value(entry.working_folder) + u"\n";
  text += u"Terminal=false\n";
  return text;
}

}  // namespace vexo::shell_internal
