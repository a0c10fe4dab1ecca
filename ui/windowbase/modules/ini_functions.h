// The window library's configuration (ini) functions over the platform's profile files
// (platform/config/profile.h: names without regard to case, values cut to the buffer, files
// rewritten through a temporary file and a rename, GBK or UTF-16 kept).
//
// A null `file` means the system configuration file named by __iniSysConfig__, except for
// vexoLoadColor, vexoLoadRect and vexoSaveRect, which pass their file on as given. All texts are
// wide. Any thread; two writers of one file are kept apart by the profile functions.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

// Reads a value into `buffer` of `size` characters (at most size - 1 and a terminator), or
// `defaultValue` when the key is missing. Returns the characters copied.
VEXO_EXPORT DWORD vexoReadString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, int size,
                                 LPCWSTR file = nullptr);
// Writes a value (an empty one keeps the key with an empty value). TRUE on success.
VEXO_EXPORT BOOL vexoWriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file = nullptr);

// The value as a decimal integer, or `defaultValue` when the key is missing.
VEXO_EXPORT int32_t vexoReadInt(LPCWSTR section, LPCWSTR key, int32_t defaultValue, LPCWSTR file = nullptr);
// As above, but `defaultValue` also when the value is below `minimum` or above `maximum`.
VEXO_EXPORT int32_t vexoReadInt(LPCWSTR section, LPCWSTR key, int32_t defaultValue, int32_t minimum,
                                int32_t maximum, LPCWSTR file = nullptr);
// Writes the value as decimal text ("%d"). TRUE on success.
VEXO_EXPORT BOOL vexoWriteInt(LPCWSTR section, LPCWSTR key, int32_t value, LPCWSTR file = nullptr);

// The value (at most 63 characters) as a signed decimal 64-bit number: leading blanks, a sign and
// the leading digits (0 without digits; a number beyond the 64-bit range saturates), or
// `defaultValue` when the key is missing or its value empty.
VEXO_EXPORT int64_t vexoReadBigInt(LPCWSTR section, LPCWSTR key, int64_t defaultValue, LPCWSTR file = nullptr);
// Writes the value as signed decimal text. TRUE on success.
VEXO_EXPORT BOOL vexoWriteBigInt(LPCWSTR section, LPCWSTR key, int64_t value, LPCWSTR file = nullptr);

// Reads a "|"-separated list of colours written RRGGBB (hexadecimal) into `buffer` (200
// characters) and stores part i through the i-th of the n COLORREF pointers that follow, as
// 0x00BBGGRR; a missing part gives 0.
VEXO_EXPORT void vexoLoadColor(LPCWSTR section, LPCWSTR key, LPWSTR buffer, LPCWSTR file, int n, ...);
// Reads "left|top|right|bottom" (decimal) into `buffer` (200 characters) and *rect; a missing part
// gives 0.
VEXO_EXPORT void vexoLoadRect(LPCWSTR section, LPCWSTR key, LPWSTR buffer, LPCWSTR file, RECT* rect);
// Formats *rect as "%d|%d|%d|%d" into `buffer` (200 characters) and writes it.
VEXO_EXPORT void vexoSaveRect(LPCWSTR section, LPCWSTR key, LPWSTR buffer, LPCWSTR file, RECT* rect);

// The part of `text` that starts at `position`: the next `separator` is overwritten with a
// terminator and `position` moves past it; at the end of the text `position` stays on the
// terminator, so every further call gives an empty part.
VEXO_EXPORT LPWSTR vexoGetApart(LPWSTR text, int& position, WCHAR separator);

// Removes the line of `key` from `section` (names compared without regard to case) and from no
// other section, by the profile writer: the rest of the file, its encoding and its other keys stay
// as they were. 1 when the key was removed; 0, with the file untouched, when the file, the section
// or the key is missing or the file cannot be rewritten.
VEXO_EXPORT int vexoDeleteKeyNode(LPCWSTR section, LPCWSTR key, LPCWSTR file = nullptr);
