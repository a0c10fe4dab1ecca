// duResManager: the named resources of one loaded skin, five name spaces (images, fonts,
// cursors, regions, style groups) each mapping an exact, case-sensitive name to its resource.
//
// Ownership: the manager owns every resource stored in it and destroys them with itself (type 1
// first, type 5 last, each type in ascending name order). Objects handed out by CreateResObj,
// CreateStyle, CloneStyle, CloneStyleGroup and RemoveResObj belong to the caller until stored
// (AddResObj, or appended to a group). The owning window manager is not owned.
//
// Hosts call the virtual operations directly, in this order. Only the thread that owns the
// skin's windows uses the manager; it has no lock.
#pragma once

#include <map>
#include <string>

#include "ui/guibase/core/du_object.h"

namespace tinyxml2 {
class XMLElement;
}

class duResBase;
class duStyleBase;
class duStyleGroup;
class duWindowManager;

// Style item types (duStyleBase::GetStyleType).
inline constexpr int DU_STYLE_IMAGE = 1;
inline constexpr int DU_STYLE_TEXT = 2;
inline constexpr int DU_STYLE_RECT = 3;
inline constexpr int DU_STYLE_LINE = 4;

class VEXO_EXPORT duResManager final : public duObject {
 public:
  explicit duResManager(duWindowManager* window_manager) : window_manager_(window_manager) {}

  void Destroy() override;
  LPCWSTR GetType() override;

  // Stores the resource under its GetName in its GetResType's map; the manager owns it then.
  // 0 for a null resource, a type outside 1-5, or a name already stored in that type (the
  // debug line "AddResObj [name] failed\n"; the caller keeps the object).
  virtual int AddResObj(duResBase* resource);
  // Destroys and removes the entry; 0 when the name is null or absent.
  virtual int DeleteResObj(LPCWSTR name, int type);
  // The stored resource of exactly that name and type, or null.
  virtual duResBase* GetResObj(LPCWSTR name, int type);
  // A new empty resource of the type (duImage, duFont, duCursor, duRgn, duStyleGroup) linked to
  // this manager and named `name`, not stored. Null for a null name or a type outside 1-5.
  virtual duResBase* CreateResObj(LPCWSTR name, int type);
  // A new empty style item of DU_STYLE_IMAGE ... DU_STYLE_LINE linked to this manager, not
  // stored; null for another value.
  virtual duStyleBase* CreateStyle(int item_type);
  // The number of resources of the type (0 for a type outside 1-5).
  virtual int GetResObjCount(int type);
  // The resource at `index` in ascending code-unit order of the names; null outside 0..count-1.
  virtual duResBase* GetResObjByIndex(int index, int type);
  // Renames a stored resource and stores it under the new name. 0 for a null name, an absent
  // old name or a new name already taken (nothing changes then).
  virtual int RenameResObj(LPCWSTR old_name, int type, LPCWSTR new_name);
  // Removes the entry without destroying it: the caller owns the resource again. 1 when found.
  virtual int RemoveResObj(LPCWSTR name, int type);
  // A copy of a style item (state, geometry and its kind's attributes), not stored; null for a
  // null item or an item type outside 1-4.
  virtual duStyleBase* CloneStyle(duStyleBase* item);
  // A new group named `new_name` holding clones of the group's items, not stored. Null for a
  // null group or a null or empty name.
  virtual duStyleGroup* CloneStyleGroup(duStyleGroup* group, LPCWSTR new_name);

  // Loads the sections dsfont, dscursor, dsimage, dsstyle and dsrgn of the theme element, in
  // that order (the first section of each name): every child element of a section is one
  // resource of its type, named by its "name"; a later resource of a taken name is destroyed.
  // 0 for a null theme, else 1 whatever the sections held.
  int LoadTheme(tinyxml2::XMLElement* theme);

  // The window manager the skin files are read through (not owned).
  duWindowManager* GetWindowManager() const { return window_manager_; }

 private:
  ~duResManager();

  using Map = std::map<std::u16string, duResBase*>;
  Map* map_of(int type);

  Map maps_[5];
  duWindowManager* window_manager_;
};
