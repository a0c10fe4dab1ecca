// tagDrawGDI construction and DrawGDIList: a vector of owned records.
#include <cstring>
#include <new>

#include "platform/gdi/gdi.h"
#include "ui/windowbase/chart/draw_gdi.h"

namespace {

// The record has no destructor, so plain delete would leak its GDI regions; this must run first,
// while the handles can still be read.
void delete_regions(tagDrawGDI* record) {
  if (record->hRgn) DeleteObject(record->hRgn);
  if (record->hRgn2) DeleteObject(record->hRgn2);
  record->hRgn = nullptr;
  record->hRgn2 = nullptr;
}

}  // namespace

// Clears padding along with the fields. This is valid only while the struct holds plain data: a
// member with its own constructor would be overwritten.
tagDrawGDI::tagDrawGDI() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

DrawGDIList::~DrawGDIList() { RemoveAll(); }

int DrawGDIList::GetCount() const { return static_cast<int>(items_.size()); }

tagDrawGDI* DrawGDIList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

int DrawGDIList::AddCopy(const tagDrawGDI& record) {
  tagDrawGDI* copy = new (std::nothrow) tagDrawGDI(record);
  if (!copy) return -1;
  items_.push_back(copy);
  return GetCount() - 1;
}

void DrawGDIList::RemoveAt(int index) {
  tagDrawGDI* record = GetAt(index);
  // GetAt gives null for a bad index and for an empty slot alike, so the range is tested
  // separately; erase outside the vector is undefined.
  if (index < 0 || index >= GetCount()) return;
  if (record) {
    delete_regions(record);
    delete record;
  }
  items_.erase(items_.begin() + index);
}

void DrawGDIList::RemoveAll() {
  for (tagDrawGDI*& record : items_) {
    if (!record) continue;
    delete_regions(record);
    delete record;
    record = nullptr;
  }
  items_.clear();
}
