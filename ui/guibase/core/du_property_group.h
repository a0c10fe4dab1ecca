// duPropertyGroup: the attributes an element class registers for itself (AddProperty in its
// OnCreate), bound to the element's XML element of the skin description, and filled from it once
// registration is done. Each entry points at storage inside the element object; the group owns
// only its entries (and the names it copied), never the storage or the XML element.
//
// Owned by its element and destroyed with it. Only the thread that owns the element's window
// uses it.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "shared/export.h"

namespace tinyxml2 {
class XMLElement;
}

// Value types of registered attributes, and the form each is read in.
enum duPropertyType : uint16_t {
  DU_PROPERTY_LONG = 1,        // int, read as _wtoi
  DU_PROPERTY_FLOAT = 2,       // float, _wtof
  DU_PROPERTY_DOUBLE = 3,      // double, _wtof
  DU_PROPERTY_COLOR = 4,       // COLORREF from "RGB(%d,%d,%d)", parts not read 0
  DU_PROPERTY_STRING = 5,      // text buffer
  DU_PROPERTY_BOOL = 6,        // int: exactly "true" 1, exactly "false" 0, else unchanged
  DU_PROPERTY_RESERVED8 = 8,   // stored as text
  DU_PROPERTY_RESERVED9 = 9,   // stored as text
  DU_PROPERTY_STYLEGROUP = 16, // style-group name, text
  DU_PROPERTY_RESERVED17 = 17, // stored as text
  DU_PROPERTY_IMAGE = 18,      // image name, text
  DU_PROPERTY_FONT = 19,       // font name, text
  DU_PROPERTY_RGN = 20,        // region name, text
  DU_PROPERTY_RESERVED21 = 21, // stored as text
};

class VEXO_EXPORT duPropertyGroup {
 public:
  // Require: `element` outlives the group (the window manager keeps every description its
  // windows were built from).
  explicit duPropertyGroup(tinyxml2::XMLElement* element) : element_(element) {}
  duPropertyGroup(const duPropertyGroup&) = delete;
  duPropertyGroup& operator=(const duPropertyGroup&) = delete;

  // Registers the attribute `name` of `type` stored at `storage`; text types fill a buffer of
  // `capacity` characters (terminator included). 1 when registered; 0 for a null name or
  // storage, a capacity below 1, or a type that is refused (7, 10 to 15, outside 1 to 21).
  int AddProperty(LPCWSTR name, int type, void* storage, int capacity = 128);
  // Reads every registered attribute from the XML element, in registration order; a missing or
  // empty attribute leaves its storage as it was (see duPropertyType for the forms).
  void Fill();
  // The XML element the group is bound to (clones of the element are made from it).
  tinyxml2::XMLElement* GetXmlElement() const { return element_; }
  int GetCount() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    std::string name;  // the attribute name, UTF-8 as the description's names are
    uint16_t type;
    void* storage;
    int capacity;      // characters of a text buffer, terminator included
  };
  void FillEntry(const Entry& entry, const std::u16string& text);

  tinyxml2::XMLElement* element_;
  std::vector<Entry> entries_;
};
