// duResBase: the common base of the five resource classes of a skin (images, fonts, cursors,
// regions, style groups): a name of at most 127 characters and the resource manager that made
// the resource. The manager owns every resource stored in it (see du_res_manager.h).
#pragma once

#include "ui/guibase/core/du_object.h"

namespace tinyxml2 {
class XMLElement;
}

class duResManager;

// Resource types.
inline constexpr int DU_RES_IMAGE = 1;
inline constexpr int DU_RES_FONT = 2;
inline constexpr int DU_RES_CURSOR = 3;
inline constexpr int DU_RES_RGN = 4;
inline constexpr int DU_RES_STYLEGROUP = 5;

// Names, styles and other names held by resources and elements: 128 characters with the
// terminator.
inline constexpr int DU_NAME_SIZE = 128;

class VEXO_EXPORT duResBase : public duObject {
 public:
  LPCWSTR GetType() override;

  // The name buffer.
  virtual LPCWSTR GetName();
  // Copies at most 127 characters; null empties the name. The manager's map is not re-keyed
  // (duResManager::RenameResObj does that).
  virtual void SetName(LPCWSTR name);
  // DU_RES_IMAGE ... DU_RES_STYLEGROUP.
  virtual int GetResType() = 0;
  // Reads the resource's attributes from its element of the skin description; the base reads
  // nothing and returns 1.
  virtual int OnCreate(tinyxml2::XMLElement* element);

  // The manager that made the resource (not owned); set by duResManager::CreateResObj.
  duResManager* GetResManager() const { return res_manager_; }
  void SetResManager(duResManager* manager) { res_manager_ = manager; }

 protected:
  duResBase() = default;
  ~duResBase() = default;

 private:
  WCHAR name_[DU_NAME_SIZE] = {};
  duResManager* res_manager_ = nullptr;
};

// Copies at most size - 1 characters of `text` (null: none) and a terminator into `buffer`.
void duCopyName(WCHAR* buffer, int size, LPCWSTR text);
