#include "ui/guibase/core/du_cursor.h"

#include "platform/files/files.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/kernel.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/xml_readers.h"

void duCursor::Destroy() { delete this; }

duCursor::~duCursor() {
  if (cursor_ != nullptr) DestroyCursor(cursor_);
}

LPCWSTR duCursor::GetType() { return u"duCursor"; }

int duCursor::GetResType() { return DU_RES_CURSOR; }

int duCursor::OnCreate(tinyxml2::XMLElement* element) {
  if (element == nullptr) return 0;
  file_name_[0] = 0;
  XmlGetString(element, "value", file_name_, DU_NAME_SIZE);
  duWindowManager* window_manager = GetResManager() != nullptr ? GetResManager()->GetWindowManager() : nullptr;
  if (window_manager == nullptr) return 1;
  duMemoryBlock* block = nullptr;
  duMemoryStream* stream = nullptr;
  if (window_manager->LoadSkinFile(file_name_, &block, &stream) != nullptr) {
    if (stream->size <= 0x7FFFFFFF) LoadFromMemory(stream->data, static_cast<int>(stream->size));
    window_manager->FreeSkinFile(block, stream);
  }
  return 1;
}

LPCWSTR duCursor::GetFileName() { return file_name_; }

void duCursor::SetFileName(LPCWSTR name) { duCopyName(file_name_, DU_NAME_SIZE, name); }

HCURSOR duCursor::GetHCursor() { return cursor_; }

void duCursor::SetHCursor(HCURSOR cursor) {
  if (cursor_ != nullptr && cursor_ != cursor) DestroyCursor(cursor_);
  cursor_ = cursor;
}

HCURSOR duCursor::LoadFromFile(LPCWSTR path) {
  if (path == nullptr) return nullptr;
  SetHCursor(nullptr);
  cursor_ = static_cast<HCURSOR>(
      LoadImageW(nullptr, path, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_LOADFROMFILE));
  return cursor_;
}

HCURSOR duCursor::LoadFromMemory(const void* data, int size) {
  if (data == nullptr || size <= 0) return nullptr;
  SetHCursor(nullptr);
  WCHAR folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  WCHAR path[MAX_PATH];
  if (GetTempFileNameW(folder, u"CUR", 0, path) == 0) return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileW(path);
    return nullptr;
  }
  DWORD written = 0;
  const bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) &&
                  written == static_cast<DWORD>(size);
  CloseHandle(file);
  if (ok) LoadFromFile(path);
  DeleteFileW(path);
  return cursor_;
}
