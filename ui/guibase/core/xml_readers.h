// Typed readers of skin attributes and the state names of the skin description.
//
// The skin description is parsed by TinyXML-2 from UTF-8 (converted from the file's UTF-16);
// attribute names are ASCII and values come back as UTF-16. A null element reads as an element
// without the attribute. Every reader is a plain function of the calling thread.
#pragma once

#include <string>

#include "platform/types.h"

namespace tinyxml2 {
class XMLElement;
}

// State bits of elements and style items.
inline constexpr UINT DU_STATE_NORMAL = 0x1;
inline constexpr UINT DU_STATE_OVER = 0x2;
inline constexpr UINT DU_STATE_PRESS = 0x4;
inline constexpr UINT DU_STATE_FOCUS = 0x8;
inline constexpr UINT DU_STATE_DISABLE = 0x10;
inline constexpr UINT DU_STATE_NORMALALL = 0x1F;
inline constexpr UINT DU_STATE_CHECKED = 0x100;
inline constexpr UINT DU_STATE_CHECKEDOVER = 0x400;
inline constexpr UINT DU_STATE_CHECKEDPRESS = 0x800;
inline constexpr UINT DU_STATE_CHECKEDFOCUS = 0x1000;
inline constexpr UINT DU_STATE_CHECKEDDISABLE = 0x2000;
inline constexpr UINT DU_STATE_CHECKEDALL = 0x3D00;
inline constexpr UINT DU_STATE_ALL = 0x3D1F;

// The attribute's value, or null when the element or the attribute is missing.
const char* XmlGetAttribute(const tinyxml2::XMLElement* element, const char* name);

// Copies at most size - 1 units of the attribute and a terminator into buffer (cleared first)
// and returns the attribute's full length in UTF-16 units. 0 for a null buffer or size 0, and
// for a missing attribute (buffer untouched).
int XmlGetString(const tinyxml2::XMLElement* element, const char* name, LPWSTR buffer,
                             int size);
// The attribute's text; empty when missing.
std::u16string XmlGetWString(const tinyxml2::XMLElement* element, const char* name);
// The attribute read as _wtoi does (blanks, sign, digits; clamped); 0 when missing.
int XmlGetInt(const tinyxml2::XMLElement* element, const char* name);
// "true" (any case) stores 1 in *out, "false" (any case) 0, and returns 1; any other text or a
// missing attribute leaves *out and returns 0.
int XmlGetBool(const tinyxml2::XMLElement* element, const char* name, int* out);
// "RGB(%d,%d,%d)" read as far as it matches, parts that were not read staying 255, each part
// cut to its low 8 bits: red + green * 256 + blue * 65536. A missing attribute gives white.
COLORREF XmlGetColor(const tinyxml2::XMLElement* element, const char* name);
// "(%d,%d)" into *out, parts that were not read 0; returns the number of parts read.
int XmlGetPoint(const tinyxml2::XMLElement* element, const char* name, POINT* out);
// The state name of the attribute (normal, over, press, focus, disable, normalall, checked,
// checkedover, checkedpress, checkedfocus, checkeddisable, checkedall, all; any case) as its
// bits; missing or unknown: DU_STATE_NORMAL.
UINT XmlGetState(const tinyxml2::XMLElement* element, const char* name);

// 1 when the low 16 bits of the state are 0x100 or more (the checked family), else 0.
int IsCheckedState(UINT state);

// The bits of a state name (as XmlGetState), or 0 for a null or unknown name.
UINT StateFromName(const char16_t* name);

namespace vexo::guibase {

// Reads "<prefix>%d,%d,...)" as swscanf would with the format "<prefix>%d,%d,...)": literal
// characters must match exactly, each number may have leading blanks and a sign. Stores up to
// `count` numbers (each clamped to int32) and returns how many were read.
int scan_numbers(const char16_t* text, const char16_t* prefix, int* values, int count);

}  // namespace vexo::guibase
