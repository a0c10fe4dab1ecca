// Folders below an extraction base, made and opened without following links.
#pragma once

#include <string_view>

namespace vexo::deploy {

// Creates the caller's own folder `path` and its missing parents (like `mkdir -p`, links
// followed: the path is trusted) and opens it. A file descriptor, or -1.
int open_trusted_folder(std::u16string_view path);

// Below the open folder `base_fd`, creates and enters each component of `relative` ('/' or '\'
// between them; empty and "." components skipped) with mkdirat and openat(O_NOFOLLOW), so a
// link or a file on the way fails. A ".." component fails. A new descriptor of the last folder
// (base_fd itself is left open), or -1.
int open_folder_below(int base_fd, std::u16string_view relative);

}  // namespace vexo::deploy
