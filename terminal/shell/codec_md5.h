// The MD5 digest (RFC 1321) written as 32 upper-case hexadecimal digits: the form in which every
// password leaves the terminal or is compared. The digest stands in for the password itself, so
// it is never logged, shown or put on a command line here.
#pragma once

#include <cstddef>

// Writes the MD5 digest of `count` bytes as 32 upper-case hexadecimal digits (each byte high
// nibble first) and a NUL into `output`; returns output. Require: output has room for 33 bytes.
char* MD5HexString(char* output, const void* bytes, size_t count);
