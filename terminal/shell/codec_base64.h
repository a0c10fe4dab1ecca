// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/', pad '='), no line breaks: the form
// in which the terminal stores enciphered texts, reads the block of the log-on answer and the
// open-API account name.
#pragma once

#include <cstdint>

// Writes the Base64 form of `count` bytes into `output` followed by a NUL and returns the number
// of characters written (4 for every started group of three bytes; 0 for no bytes).
// Require: output has room for 4 * ((count + 2) / 3) + 1 characters; count >= 0.
int Base64Encode(char* output, const uint8_t* bytes, int count);

// Decodes `text_length` characters of `text` into `output` and returns the number of bytes
// written, at most `limit`; a NUL is stored behind them, so output needs limit + 1 bytes.
// Groups of four characters are read while they start inside the text: the first byte of a
// group is always produced, the second unless the group's third character is '=' or missing,
// the third unless its fourth is '=' or missing. Characters outside the alphabet count as 0.
// Nothing is read beyond text_length characters. Require: limit >= 0.
int Base64Decode(uint8_t* output, const char* text, int text_length, int limit);

// The number of bytes Base64Decode produces from a text of that length when no limit stops it.
int Base64DecodedLength(const char* text, int text_length);
