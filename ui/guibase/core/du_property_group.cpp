/*
 * Binds attribute names to raw storage and later fills that storage from the XML element.
 * AddProperty only records entries; Fill reads each attribute and FillEntry converts it by type,
 * so registration has to come first. The storage type must match the registered type, since the
 * writes are unchecked casts.
 */
#include "ui/guibase/core/du_property_group.h"

#include <algorithm>

#include "platform/text/text.h"
#include "ui/guibase/core/xml_readers.h"

namespace {

bool is_text_type(int type) { return type == 5 || type == 8 || type == 9 || (type >= 16 && type <= 21); }

// Refuses 0, 7, 10 to 15 and anything above 21, which FillEntry's default branch would otherwise
// treat as a text buffer.
bool is_accepted_type(int type) { return (type >= 1 && type <= 6) || is_text_type(type); }

}  // namespace

int duPropertyGroup::AddProperty(LPCWSTR name, int type, void* storage, int capacity) {
  // A capacity below 1 would leave no room for the terminator and make capacity - 1 wrap in
  // FillEntry.
  if (name == nullptr || storage == nullptr || capacity < 1 || !is_accepted_type(type)) return 0;
  const std::optional<std::string> utf8 = vexo::u16_to_utf8(name);
  if (!utf8) return 0;
  entries_.push_back(Entry{*utf8, static_cast<uint16_t>(type), storage, capacity});
  return 1;
}

void duPropertyGroup::Fill() {
  for (const Entry& entry : entries_) {
    const std::u16string text = XmlGetWString(element_, entry.name.c_str());
    // A missing or empty attribute leaves the default in place.
    if (!text.empty()) FillEntry(entry, text);
  }
}

void duPropertyGroup::FillEntry(const Entry& entry, const std::u16string& text) {
  switch (entry.type) {
    case DU_PROPERTY_LONG:
      *static_cast<int*>(entry.storage) = _wtoi(text.c_str());
      return;
    case DU_PROPERTY_FLOAT:
      *static_cast<float*>(entry.storage) = static_cast<float>(_wtof(text.c_str()));
      return;
    case DU_PROPERTY_DOUBLE:
      *static_cast<double*>(entry.storage) = _wtof(text.c_str());
      return;
    case DU_PROPERTY_COLOR: {
      // Red goes in the low byte: 255, 128, 0 gives 0x0080FF. Each part keeps its low eight bits,
      // so 256 becomes 0.
      int parts[3] = {0, 0, 0};
      vexo::guibase::scan_numbers(text.c_str(), u"RGB(", parts, 3);
      *static_cast<COLORREF*>(entry.storage) = static_cast<COLORREF>(parts[0] & 0xFF) |
                                               (static_cast<COLORREF>(parts[1] & 0xFF) << 8) |
                                               (static_cast<COLORREF>(parts[2] & 0xFF) << 16);
      return;
    }
    case DU_PROPERTY_BOOL:
      // Case matters, and any other word leaves the value unchanged.
      if (text == u"true") *static_cast<int*>(entry.storage) = 1;
      if (text == u"false") *static_cast<int*>(entry.storage) = 0;
      return;
    default: {
      auto* buffer = static_cast<char16_t*>(entry.storage);
      // Longer text is cut: a capacity of 128 keeps 127 units plus the terminator.
      const size_t kept = std::min(text.size(), static_cast<size_t>(entry.capacity) - 1);
      std::copy_n(text.begin(), kept, buffer);
      buffer[kept] = 0;
      return;
    }
  }
}
