// The calling thread's last-error code (GetLastError / SetLastError) and the ERROR_* values the
// platform layer reports. Each thread has its own code, starting at 0 (ERROR_SUCCESS). A function
// of the layer sets it when it fails; on success it is left alone unless the function's comment
// says otherwise (as Windows does).
#pragma once

#include <string_view>

#include "platform/types.h"
#include "shared/export.h"

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_NOT_LOCKED = 158;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_LOCKED = 212;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

extern "C" {

// The calling thread's last-error code.
VEXO_EXPORT DWORD GetLastError();
// Sets the calling thread's last-error code.
VEXO_EXPORT void SetLastError(DWORD code);

}  // extern "C"

namespace vexo {

// The ERROR_* code that stands for a POSIX errno value (ENOENT -> ERROR_FILE_NOT_FOUND,
// EACCES/EPERM -> ERROR_ACCESS_DENIED, EEXIST -> ERROR_ALREADY_EXISTS, ENOSPC -> ERROR_DISK_FULL
// ...); ERROR_INVALID_FUNCTION for a value without a closer match. Path functions that must tell
// a missing file from a missing folder decide that themselves.
VEXO_EXPORT DWORD win32_error_from_errno(int err);

// Sets the last error from errno (win32_error_from_errno(errno)).
VEXO_EXPORT void set_last_error_from_errno();

}  // namespace vexo
