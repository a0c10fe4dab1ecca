// Shell links: the shortcut object made by CoCreateInstance(CLSID_ShellLink), saved as a desktop
// entry (a ".desktop" file) that desktops and menus show and start.
//
// A shortcut the program names "X.lnk" is the file "X.desktop": shell_link_file maps the name,
// for writing (IPersistFile::Save does it) and for deleting (the caller deletes
// shell_link_file(name)). The entry's Name is the file's name without its extension, its Comment
// the description, its Exec the target followed by the arguments, each argument quoted by the
// desktop-entry rules, so blanks, quotes, '%', '$', '`' and '\' reach the program unchanged.
// The arguments are one text split as a Windows command line is (blanks separate, double
// quotes group, backslashes escape quotes).
//
// The object is used on the thread that made it; Save writes through a temporary file that
// replaces the target, with mode 0755 (desktops start only executable entries).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/com.h"
#include "shared/export.h"

inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Texts with control characters are refused with E_INVALIDARG (a desktop entry is a line).
struct IShellLinkW : IUnknown {
  // The program the shortcut starts: an absolute path ('\' or '/'), E_INVALIDARG otherwise.
  virtual HRESULT SetPath(LPCWSTR path) = 0;
  // The arguments, one text split as a Windows command line.
  virtual HRESULT SetArguments(LPCWSTR arguments) = 0;
  virtual HRESULT SetDescription(LPCWSTR description) = 0;
  // The folder the program starts in; written only when it is an absolute path here (a Windows
  // folder such as "c:\windows" is left out).
  virtual HRESULT SetWorkingDirectory(LPCWSTR folder) = 0;
  // Accepted and not written: desktop entries have no hot key.
  virtual HRESULT SetHotkey(WORD hotkey) = 0;

 protected:
  ~IShellLinkW() = default;
};

struct IPersistFile : IUnknown {
  // Writes the shortcut to shell_link_file(file). E_INVALIDARG without a target; E_FAIL (last
  // error set) when the file cannot be written. `remember` is accepted and has no effect.
  virtual HRESULT Save(LPCOLESTR file, BOOL remember) = 0;

 protected:
  ~IPersistFile() = default;
};

namespace vexo {

// The file a shortcut name stands for: "X.lnk" (any letter case) becomes "X.desktop", a name
// ending in ".desktop" stays, any other name gets ".desktop" appended.
VEXO_EXPORT std::u16string shell_link_file(std::u16string_view link_name);

}  // namespace vexo
