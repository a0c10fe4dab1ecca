#include "ui/guibase/core/du_res_base.h"

void duCopyName(WCHAR* buffer, int size, LPCWSTR text) {
  if (buffer == nullptr || size <= 0) return;
  int i = 0;
  for (; text != nullptr && text[i] != 0 && i < size - 1; ++i) buffer[i] = text[i];
  buffer[i] = 0;
}

LPCWSTR duResBase::GetType() { return u"duResBase"; }

LPCWSTR duResBase::GetName() { return name_; }

void duResBase::SetName(LPCWSTR name) { duCopyName(name_, DU_NAME_SIZE, name); }

int duResBase::OnCreate(tinyxml2::XMLElement*) { return 1; }
