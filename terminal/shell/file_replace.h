// Whole-file reads and replacing writes of the shell's files: a replacement goes through the
// platform's whole-file writer (a temporary file of its own beside the target, flushed and renamed
// over it under the folder's write lock), so a failure or a crash leaves the old file whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file's bytes; an empty string when it does not exist, nullopt when it exists but cannot be
// read or is larger than `limit` bytes.
std::optional<std::string> ReadWholeFile(const std::u16string& path, size_t limit);

// Replaces (or creates) the file with `bytes`; with `executable` the file then gets mode 0755
// (else an existing file keeps its mode). False (the old file untouched, nothing left behind)
// when it cannot.
bool ReplaceFile(const std::u16string& path, std::string_view bytes, bool executable = false);
