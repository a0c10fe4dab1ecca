#include "ui/guibase/core/du_res_manager.h"

#include <tinyxml2.h>

#include <iterator>

#include "ui/guibase/core/du_cursor.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_image_style.h"
#include "ui/guibase/core/du_line_style.h"
#include "ui/guibase/core/du_rect_style.h"
#include "ui/guibase/core/du_rgn.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/du_text_style.h"
#include "ui/guibase/core/xml_readers.h"

namespace {

// The theme's sections in the order they are loaded, with the type each holds.
struct ThemeSection {
  const char* keyword;
  int type;
};

constexpr ThemeSection kThemeSections[] = {
    {"dsfont", DU_RES_FONT},
    {"dscursor", DU_RES_CURSOR},
    {"dsimage", DU_RES_IMAGE},
    {"dsstyle", DU_RES_STYLEGROUP},
    {"dsrgn", DU_RES_RGN},
};

// The key a name is stored under: what SetName keeps of it (at most 127 characters).
std::u16string key_of(LPCWSTR name) {
  WCHAR buffer[DU_NAME_SIZE];
  duCopyName(buffer, DU_NAME_SIZE, name);
  return buffer;
}

}  // namespace

void duResManager::Destroy() { delete this; }

duResManager::~duResManager() {
  for (Map& map : maps_) {
    for (auto& [name, resource] : map) resource->Destroy();
    map.clear();
  }
}

LPCWSTR duResManager::GetType() { return u"duResManager"; }

duResManager::Map* duResManager::map_of(int type) {
  return type >= 1 && type <= 5 ? &maps_[type - 1] : nullptr;
}

int duResManager::AddResObj(duResBase* resource) {
  if (resource == nullptr) return 0;
  Map* map = map_of(resource->GetResType());
  if (map == nullptr) return 0;
  if (!map->emplace(resource->GetName(), resource).second) {
    DebugPrint(u"AddResObj [%s] failed\n", resource->GetName());
    return 0;
  }
  return 1;
}

int duResManager::DeleteResObj(LPCWSTR name, int type) {
  Map* map = map_of(type);
  if (map == nullptr || name == nullptr) return 0;
  auto it = map->find(name);
  if (it == map->end()) return 0;
  duResBase* resource = it->second;
  map->erase(it);
  resource->Destroy();
  return 1;
}

duResBase* duResManager::GetResObj(LPCWSTR name, int type) {
  Map* map = map_of(type);
  if (map == nullptr || name == nullptr) return nullptr;
  auto it = map->find(name);
  return it == map->end() ? nullptr : it->second;
}

duResBase* duResManager::CreateResObj(LPCWSTR name, int type) {
  if (name == nullptr) return nullptr;
  duResBase* resource = nullptr;
  switch (type) {
    case DU_RES_IMAGE: resource = new duImage; break;
    case DU_RES_FONT: resource = new duFont; break;
    case DU_RES_CURSOR: resource = new duCursor; break;
    case DU_RES_RGN: resource = new duRgn; break;
    case DU_RES_STYLEGROUP: resource = new duStyleGroup; break;
    default: return nullptr;
  }
  resource->SetResManager(this);
  resource->SetName(name);
  return resource;
}

duStyleBase* duResManager::CreateStyle(int item_type) {
  duStyleBase* item = nullptr;
  switch (item_type) {
    case DU_STYLE_IMAGE: item = new duImageStyle; break;
    case DU_STYLE_TEXT: item = new duTextStyle; break;
    case DU_STYLE_RECT: item = new duRectStyle; break;
    case DU_STYLE_LINE: item = new duLineStyle; break;
    default: return nullptr;
  }
  item->SetResManager(this);
  return item;
}

int duResManager::GetResObjCount(int type) {
  Map* map = map_of(type);
  return map == nullptr ? 0 : static_cast<int>(map->size());
}

duResBase* duResManager::GetResObjByIndex(int index, int type) {
  Map* map = map_of(type);
  if (map == nullptr || index < 0 || static_cast<size_t>(index) >= map->size()) return nullptr;
  return std::next(map->begin(), index)->second;
}

int duResManager::RenameResObj(LPCWSTR old_name, int type, LPCWSTR new_name) {
  Map* map = map_of(type);
  if (map == nullptr || old_name == nullptr || new_name == nullptr) return 0;
  if (map->count(key_of(new_name)) != 0) return 0;
  auto it = map->find(old_name);
  if (it == map->end()) return 0;
  duResBase* resource = it->second;
  map->erase(it);
  resource->SetName(new_name);
  return AddResObj(resource);
}

int duResManager::RemoveResObj(LPCWSTR name, int type) {
  Map* map = map_of(type);
  if (map == nullptr || name == nullptr) return 0;
  return map->erase(name) != 0 ? 1 : 0;
}

duStyleBase* duResManager::CloneStyle(duStyleBase* item) {
  if (item == nullptr) return nullptr;
  const int item_type = item->GetStyleType();
  duStyleBase* copy = CreateStyle(item_type);
  switch (item_type) {
    case DU_STYLE_IMAGE:
      static_cast<duImageStyle*>(copy)->CopyFrom(*static_cast<duImageStyle*>(item));
      break;
    case DU_STYLE_TEXT:
      static_cast<duTextStyle*>(copy)->CopyFrom(*static_cast<duTextStyle*>(item));
      break;
    case DU_STYLE_RECT:
      static_cast<duRectStyle*>(copy)->CopyFrom(*static_cast<duRectStyle*>(item));
      break;
    case DU_STYLE_LINE:
      static_cast<duLineStyle*>(copy)->CopyFrom(*static_cast<duLineStyle*>(item));
      break;
    default:
      return nullptr;
  }
  copy->SetResManager(this);
  return copy;
}

duStyleGroup* duResManager::CloneStyleGroup(duStyleGroup* group, LPCWSTR new_name) {
  if (group == nullptr || new_name == nullptr || new_name[0] == 0) return nullptr;
  auto* copy = static_cast<duStyleGroup*>(CreateResObj(new_name, DU_RES_STYLEGROUP));
  for (int i = 0; i < group->GetCount(); ++i) copy->AddStyle(CloneStyle(group->GetStyle(i)));
  return copy;
}

int duResManager::LoadTheme(tinyxml2::XMLElement* theme) {
  if (theme == nullptr) return 0;
  for (const ThemeSection& section : kThemeSections) {
    tinyxml2::XMLElement* element = theme->FirstChildElement(section.keyword);
    if (element == nullptr) continue;
    for (tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      WCHAR name[DU_NAME_SIZE] = {};
      XmlGetString(child, "name", name, DU_NAME_SIZE);
      duResBase* resource = CreateResObj(name, section.type);
      if (resource == nullptr) continue;
      resource->OnCreate(child);
      if (!AddResObj(resource)) resource->Destroy();
    }
  }
  return 1;
}
