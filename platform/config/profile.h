// Profile (INI) files with the semantics of the Windows profile functions.
//
// Section and key names compare without regard to ASCII case; values lose their surrounding
// blanks and one pair of matching surrounding quotes; results are cut to the caller's buffer.
// A file is read as UTF-16LE when it starts with FF FE, else as GBK (bytes GBK does not define
// read as U+FFFD, so a garbled file reads as what it holds). A write keeps the file's encoding;
// a new file is GBK. A value holding CR or LF is refused, and so is a value GBK cannot encode in
// a GBK file. Every rewrite goes to a temporary file in the same folder, which then replaces the
// file by rename, so a write cut short (even by a kill) leaves the old file whole.
//
// Several processes may read and write one file: a write holds the file's vexo::FileWriteLock
// (platform/files/whole_file.h) from before it reads the file until the new file is in place, so
// no successful write is lost; a read sees the file before or after a write, never half of it.
//
// Paths may use '\\' or '/' as separators. All functions may be called from any thread.
#pragma once

#include "platform/types.h"
#include "shared/export.h"

extern "C" {

// Reads a value, or lists names:
// - section and key given: copies the value (or `default_value`, without its trailing blanks,
//   when the key or file is missing; null means "") into `out`, cut to out_chars - 1 units and
//   terminated; returns the number of units copied.
// - key null: the names of the section's keys; section null: the names of all sections. Each
//   name is terminated and the list ends with a second terminator; when the list does not fit it
//   is cut and the result is out_chars - 2.
// out_chars 0 (or a null `out`) returns 0 and writes nothing.
VEXO_EXPORT DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value,
                                           LPWSTR out, DWORD out_chars, LPCWSTR file);

// Reads a value as a decimal integer (leading blanks, an optional sign, then digits; a negative
// number comes back as its two's complement); `default_value` when the key or file is missing;
// 0 when the value does not start with a number.
VEXO_EXPORT UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value,
                                       LPCWSTR file);

// Writes `value` under `key` of `section`, creating the file, the section and the key as needed.
// A null `key` deletes the whole section; a null `value` deletes the key. TRUE on success; FALSE
// for a null section or file, a value or name with CR or LF (ERROR_INVALID_PARAMETER), text the
// file's encoding cannot hold (ERROR_NO_UNICODE_TRANSLATION), a missing folder
// (ERROR_PATH_NOT_FOUND), a file that exists but cannot be read, or a failed write (the file is
// then unchanged).
VEXO_EXPORT BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                            LPCWSTR file);

}  // extern "C"
