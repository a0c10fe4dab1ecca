// Files and folders of the platform layer: file handles (CreateFileW, ReadFile, WriteFile ...),
// folder and file operations, folder searches with Windows wildcards, and the program's own
// paths. Paths are the program's Windows-style paths: '\' and '/' both separate (see
// platform/path.h); a path with a NUL or a lone surrogate fails with ERROR_INVALID_NAME.
// Every function that fails sets the thread's last error (platform/errors.h).
//
// Handles: file and search handles are opaque 32-bit values with a generation, so a closed
// handle stays invalid after its slot is reused. Their values have bits 31..29 = 001, apart from
// the kernel table's (platform/handles.h, 01x) and other processes' windows (1xx). A file handle
// is closed by CloseHandle (the kernel's CloseHandle hands it to
// vexo_platform_close_file_handle); a search handle by FindClose. Any thread may use any handle;
// a handle closed by one thread while another reads through it stays usable for that read.
//
// Sharing: CreateFileW honours share modes as Windows does, within a process and across
// processes: an open fails with ERROR_SHARING_VIOLATION when an open handle of the file does not
// share an access it asks for (FILE_SHARE_READ for GENERIC_READ, FILE_SHARE_WRITE for
// GENERIC_WRITE), or when it does not share an access an open handle has. DeleteFileW and
// MoveFileExW ask for delete access to the file they delete or move, so they fail the same way
// while a handle without FILE_SHARE_DELETE is open. A handle opened with access 0 takes no part.
// The modes are kept as open-file-description locks (files/internal/share_locks.h): advisory, so
// they bind only openers that go through CreateFileW, as every opener of this program does. Unlike
// Windows, a file that is open may be replaced by renaming another file over it (readers keep the
// old file), which the whole-file writers of platform/files/whole_file.h rely on.
#pragma once

#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/types.h"
#include "shared/export.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;  // read and write

constexpr DWORD FILE_SHARE_READ = 0x1;    // later opens may read
constexpr DWORD FILE_SHARE_WRITE = 0x2;   // later opens may write
constexpr DWORD FILE_SHARE_DELETE = 0x4;  // the file may be deleted or renamed while open

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;   // each write reaches the disk (O_DSYNC)
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;   // accepted, no effect
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u; // accepted, no effect
constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000Cu;

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// One entry of a folder search. Times are 100 ns since 1601-01-01 UTC. cAlternateFileName (the
// 8.3 name) is always empty here.
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;    // FILE_ATTRIBUTE_*
  FILETIME ftCreationTime;   // the birth time where the file system keeps one, else ftLastWriteTime
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;       // size of a file (0 for folders and symbolic links)
  DWORD nFileSizeLow;
  DWORD dwReserved0;         // IO_REPARSE_TAG_SYMLINK for a symbolic link, else 0
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// Asynchronous file access is not provided: every OVERLAPPED argument must be null.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

extern "C" {

// --- File handles ------------------------------------------------------------------------------

// Opens or creates a file. `access`: GENERIC_READ and/or GENERIC_WRITE (GENERIC_ALL: both; 0:
// neither, the handle then only answers GetFileSize). `share`: FILE_SHARE_* (see Sharing above;
// ERROR_SHARING_VIOLATION when the open conflicts with an open handle, and then an existing file
// is not truncated). `security` and `template_file` are ignored. `disposition`:
//   CREATE_NEW         create; ERROR_FILE_EXISTS when the file exists
//   CREATE_ALWAYS      create, or truncate an existing file (last error ERROR_ALREADY_EXISTS)
//   OPEN_EXISTING      open; ERROR_FILE_NOT_FOUND when it does not exist
//   OPEN_ALWAYS        open, or create (last error ERROR_ALREADY_EXISTS when it existed)
//   TRUNCATE_EXISTING  open and truncate; needs GENERIC_WRITE (ERROR_INVALID_PARAMETER)
// On success the last error is ERROR_ALREADY_EXISTS or 0 as listed. New files get mode 0666
// less the umask. Of `flags`, FILE_FLAG_WRITE_THROUGH is honoured and every other bit ignored.
// A missing folder on the way gives ERROR_PATH_NOT_FOUND; a folder gives ERROR_ACCESS_DENIED.
// Returns INVALID_HANDLE_VALUE on failure. The file position starts at 0.
VEXO_EXPORT HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, const void* security,
                               DWORD disposition, DWORD flags, HANDLE template_file);

// Reads up to `to_read` bytes at the file position and advances it. At the end of the file it
// reads fewer bytes (0 at the end) and still succeeds. *read (when given) receives the count.
// `overlapped` must be null. FALSE with ERROR_ACCESS_DENIED for a handle without GENERIC_READ,
// ERROR_INVALID_HANDLE for a handle that is not an open file.
VEXO_EXPORT BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, DWORD* read,
                          LPOVERLAPPED overlapped);

// Writes all `to_write` bytes at the file position (writing past the end extends the file, a gap
// reads as zeros) and advances it. *written (when given) receives the count actually written,
// also on failure (ERROR_DISK_FULL ...). `overlapped` must be null.
VEXO_EXPORT BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, DWORD* written,
                           LPOVERLAPPED overlapped);

// Moves the file position by `distance` from FILE_BEGIN, FILE_CURRENT or FILE_END, and returns
// the low 32 bits of the new position. Without `distance_high` the distance is the signed 32-bit
// `distance`, and a new position that does not fit in 32 bits fails with ERROR_INVALID_PARAMETER.
// With it the distance is the signed 64-bit value (*distance_high << 32 | (DWORD)distance), and
// *distance_high receives the high 32 bits of the new position. A position before the start
// fails with ERROR_NEGATIVE_SEEK. On failure the result is INVALID_SET_FILE_POINTER; since that
// value is also a valid low part, success sets the last error to NO_ERROR.
VEXO_EXPORT DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method);

// Makes the file end at the current position (truncating or extending it). Needs GENERIC_WRITE.
VEXO_EXPORT BOOL SetEndOfFile(HANDLE file);

// The file's size: low 32 bits as the result, high 32 bits in *size_high (when given).
// INVALID_FILE_SIZE with the last error set on failure; a size whose low part is 0xFFFFFFFF
// leaves the last error at NO_ERROR.
VEXO_EXPORT DWORD GetFileSize(HANDLE file, DWORD* size_high);

// Writes the file's data through to the disk (fsync).
VEXO_EXPORT BOOL FlushFileBuffers(HANDLE file);

// --- Folders and files by name -----------------------------------------------------------------

// Creates one folder (mode 0777 less the umask). ERROR_ALREADY_EXISTS when the name exists (as a
// folder or a file), ERROR_PATH_NOT_FOUND when its parent does not. `security` is ignored.
VEXO_EXPORT BOOL CreateDirectoryW(LPCWSTR path, const void* security);
// Removes an empty folder. ERROR_DIR_NOT_EMPTY, ERROR_FILE_NOT_FOUND, ERROR_DIRECTORY (a file).
VEXO_EXPORT BOOL RemoveDirectoryW(LPCWSTR path);
// Deletes a file (a symbolic link itself, not its target). ERROR_ACCESS_DENIED for a folder,
// ERROR_SHARING_VIOLATION while a handle without FILE_SHARE_DELETE has the file open.
VEXO_EXPORT BOOL DeleteFileW(LPCWSTR path);
// Renames or moves a file or folder. Without MOVEFILE_REPLACE_EXISTING an existing target fails
// with ERROR_ALREADY_EXISTS (checked atomically); with it an existing file is replaced
// atomically. Across file systems it fails with ERROR_NOT_SAME_DEVICE unless
// MOVEFILE_COPY_ALLOWED is given, then a file is copied and the source deleted.
// MOVEFILE_WRITE_THROUGH is accepted; the rename is flushed to disk in either case.
// ERROR_SHARING_VIOLATION while a handle without FILE_SHARE_DELETE has `existing` open (a
// replaced target may be open: its readers keep the old file).
VEXO_EXPORT BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
// Copies a file's bytes, permission bits and modification time. The copy is written to a
// temporary file beside the target and renamed into place, so an existing target is either
// replaced whole or left as it was. With `fail_if_exists` an existing target fails with
// ERROR_FILE_EXISTS. Copying a folder fails with ERROR_ACCESS_DENIED.
VEXO_EXPORT BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists);
// FILE_ATTRIBUTE_DIRECTORY for a folder; FILE_ATTRIBUTE_ARCHIVE for a file, plus
// FILE_ATTRIBUTE_READONLY when its owner may not write it; FILE_ATTRIBUTE_REPARSE_POINT added for
// a symbolic link (the other bits then describe its target; a dangling link is a file).
// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when it is missing.
VEXO_EXPORT DWORD GetFileAttributesW(LPCWSTR path);

// --- Searches ----------------------------------------------------------------------------------

// Starts a search of one folder: `pattern` is a folder path and a last component that may hold
// the wildcards '*' and '?' (none in the folder part: ERROR_INVALID_NAME). The entries matching
// the last component, compared as Windows does (see vexo::match_file_pattern), are reported
// one at a time; the first goes into *data. "." and ".." come first when they match (not for
// "/"); the other entries follow sorted by their upper-cased names, as NTFS lists them.
// Entries whose names are not valid UTF-8 or are MAX_PATH units or longer are left out.
// The folder is read when the search starts. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when
// nothing matches, ERROR_PATH_NOT_FOUND when the folder does not exist.
VEXO_EXPORT HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
VEXO_EXPORT BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
// Ends a search.
VEXO_EXPORT BOOL FindClose(HANDLE search);

// --- The program's paths -----------------------------------------------------------------------

// The absolute Linux path (with '/') of a module: for null the running program
// (/proc/self/exe); for a value from vexo::module_from_address the library or program that
// holds that address. The path is copied into `buf` of `size` units with a terminator and its
// length returned. When it does not fit, it is cut to size - 1 units plus terminator, the result
// is `size` and the last error ERROR_INSUFFICIENT_BUFFER. 0 on failure (ERROR_INVALID_HANDLE
// for a value that names no module).
VEXO_EXPORT DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD size);

// The current folder (process-wide, as on Windows), without a trailing '/'. When it fits in
// `size` units with its terminator, returns its length; else returns the size needed (with the
// terminator) and writes nothing.
VEXO_EXPORT DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buf);
VEXO_EXPORT BOOL SetCurrentDirectoryW(LPCWSTR path);

// The folder for temporary files, ending in '/': $TMPDIR when set and not empty, else /tmp.
// Same size convention as GetCurrentDirectoryW.
VEXO_EXPORT DWORD GetTempPathW(DWORD size, LPWSTR buf);

// A temporary file name in `folder`: the folder, the first three characters of `prefix`, the
// hexadecimal form of a number 1..FFFF and ".TMP", written to `name` (MAX_PATH units). With
// `unique` 0 a free number is found and the file is created empty and exclusively, readable and
// writable by the user only (0600), so no other process can have made or linked it first; the
// caller deletes it. With `unique` other than 0 (low 16 bits used) only the name is formed.
// Returns the number, or 0 on failure (ERROR_PATH_NOT_FOUND, ERROR_BUFFER_OVERFLOW when the
// name would not fit, ERROR_FILE_EXISTS when every number is taken ...).
VEXO_EXPORT UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name);

}  // extern "C"

// Closes a file or search handle of this file. Returns false (and changes nothing) when `handle`
// is not one. The kernel's CloseHandle calls it for handles that are not its own.
VEXO_EXPORT bool vexo_platform_close_file_handle(HANDLE handle);

namespace vexo {

// The module (program or shared library) that holds `address`, as a value for
// GetModuleFileNameW; nullptr when no loaded module holds it. A library finds its own folder
// with GetModuleFileNameW(vexo::module_from_address(&some_function_of_it), ...).
VEXO_EXPORT HMODULE module_from_address(const void* address);

// Whether a file name matches a search pattern by the Windows rules: '*' matches any run of
// characters, '?' exactly one, letters compare without case (ASCII), and the DOS rules that make
// "*.*" match every name (with or without a dot), "SH*.*" match "SH600000" as well as
// "SH600000.quote", a '?' before a dot or at the end also match nothing ("a?" matches "a"), and
// "*." match names without a dot.
VEXO_EXPORT bool match_file_pattern(std::u16string_view pattern, std::u16string_view name);

}  // namespace vexo
