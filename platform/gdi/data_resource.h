// Raw data resources of a module: bytes linked into a program or library (a zip image, another
// program) found by type and number with FindResourceW, LoadResource, LockResource and
// SizeofResource, beside the numbered bitmaps, icons and cursors of icon.h.
//
// The bytes are part of the module's image (linked in by the build, see
// cmake/VexoDataResource.cmake); the module announces them once at load with
// vexo::add_data_resource. The table of resources lives until the process ends, so a resource
// handle and the pointer LockResource gives stay valid for the whole run. Any thread may call
// these functions.
#pragma once

#include <cstddef>

#include "platform/gdi/icon.h"
#include "platform/kernel/global_memory.h"
#include "platform/types.h"
#include "shared/export.h"

struct HRSRC__;
using HRSRC = HRSRC__*;

extern "C" {

// The data resource of `type` and `name` in `module` (null: the running program). A name or type
// is a number (MAKEINTRESOURCEW) or a text; texts compare without ASCII case, as resource names
// do. Null with ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND when the module has
// no such resource.
VEXO_EXPORT HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The loaded form of a found resource, for LockResource; null (ERROR_INVALID_HANDLE) for a value
// FindResourceW did not give. Nothing is to be freed.
VEXO_EXPORT HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The first byte of a loaded resource (read-only memory of the module); null for a value
// LoadResource did not give.
VEXO_EXPORT LPVOID LockResource(HGLOBAL loaded);
// The resource's size in bytes; 0 for a value FindResourceW did not give.
VEXO_EXPORT DWORD SizeofResource(HMODULE module, HRSRC resource);

}  // extern "C"

namespace vexo {

// Announces `size` bytes at `bytes` as the data resource (type, name) of the module that holds
// `bytes`. Type and name are copied (a number stays a number). The bytes must stay mapped for the
// rest of the process (they are the module's own). Returns false when the module is unknown, the
// size does not fit in a DWORD, or the module already has that resource (the first stays).
VEXO_EXPORT bool add_data_resource(const void* bytes, size_t size, LPCWSTR type, LPCWSTR name);

}  // namespace vexo
