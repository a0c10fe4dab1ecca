// The registry: a file-backed store standing in for the Windows registry.
//
// Each root key (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_USERS) is one
// UTF-16 profile file "<root name>.ini" in $VEXO_REGISTRY_DIR (default
// $XDG_DATA_HOME/vexo/registry, or ~/.local/share/vexo/registry). A key is a section named by
// its path below the root ("SOFTWARE\VEXOTRADER", compared without regard to case); a value is a
// line "name=type:data" with type "sz" (text) or "dword" (8 hexadecimal digits); the unnamed
// default value is stored under the name "@". A key exists when its section exists.
//
// Results are Windows error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA ...).
// Opened keys are handles that RegCloseKey releases; an unknown or closed handle gives
// ERROR_INVALID_HANDLE. Any thread of any process may call these functions: a change holds the
// store file's vexo::FileWriteLock (platform/files/whole_file.h) from before it reads the file
// until the new file has replaced it, so no change of another process is lost and a reader never
// sees half a file.
#pragma once

#include "platform/types.h"
#include "shared/export.h"

using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr LSTATUS ERROR_BADKEY = 1010;
constexpr LSTATUS ERROR_KEY_HAS_CHILDREN = 1020;

extern "C" {

// Opens `sub_key` below `key` (null or "" opens `key` itself again), creating it and the keys
// on its way when missing. `disposition` (optional) tells whether it was created or opened.
// `reserved`, `klass`, `options`, `sam` and `security` are accepted and not used.
VEXO_EXPORT LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR klass,
                                    DWORD options, REGSAM sam, void* security, HKEY* result,
                                    DWORD* disposition);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
VEXO_EXPORT LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM sam,
                                  HKEY* result);
// Reads a value. `type` (optional) receives REG_SZ or REG_DWORD. With a null `data` the needed
// size in bytes goes to `*size`. REG_SZ data is UTF-16 with its terminator. When `*size` is too
// small the result is ERROR_MORE_DATA, `*size` the needed size, and nothing is written.
VEXO_EXPORT LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type,
                                     BYTE* data, DWORD* size);
// Writes a value: REG_SZ (`size` bytes of UTF-16, cut at the first terminator; a text with CR or
// LF is refused with ERROR_INVALID_PARAMETER) or REG_DWORD (`size` 4). Other types:
// ERROR_INVALID_PARAMETER.
VEXO_EXPORT LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type,
                                   const BYTE* data, DWORD size);
// Deletes a value; ERROR_FILE_NOT_FOUND when missing.
VEXO_EXPORT LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes `sub_key` (not empty) with its values; ERROR_KEY_HAS_CHILDREN (Windows: access denied)
// when it still has sub-keys, ERROR_FILE_NOT_FOUND when missing.
VEXO_EXPORT LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key);
// Every change is written through at once; this only checks the handle.
VEXO_EXPORT LSTATUS RegFlushKey(HKEY key);
// Releases an opened key. Root keys may be closed and stay usable.
VEXO_EXPORT LSTATUS RegCloseKey(HKEY key);

}  // extern "C"
