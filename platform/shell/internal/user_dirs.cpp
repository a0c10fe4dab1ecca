#include "platform/shell/internal/user_dirs.h"

namespace vexo::shell_internal {

namespace {

// The folder of one quoted value, or nullopt.
std::optional<std::string> folder_of(std::string_view quoted, const std::string& home) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  quoted = quoted.substr(1, quoted.size() - 2);
  std::string value;
  for (size_t i = 0; i < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '\\' && i + 1 < quoted.size()) c = quoted[++i];
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    value += c;
  }
  std::string folder;
  if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
    folder = home + value.substr(5);
  } else if (!value.empty() && value[0] == '/') {
    folder = value;
  } else {
    return std::nullopt;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::optional<std::string> user_dir(std::string_view file_text, std::string_view key, const std::string& home) {
  std::optional<std::string> found;
  while (!file_text.empty()) {
    size_t end = file_text.find('\n');
    std::string_view line = file_text.substr(0, end);
    file_text.remove_prefix(end == std::string_view::npos ? file_text.size() : end + 1);
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] == '#') continue;
    line.remove_prefix(start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=') continue;
    if (std::optional<std::string> folder = folder_of(line.substr(key.size() + 1), home)) found = std::move(folder);
  }
  return found;
}

}  // namespace vexo::shell_internal
