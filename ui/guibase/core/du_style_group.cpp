#include "ui/guibase/core/du_style_group.h"

#include <tinyxml2.h>

#include <string>
#include <utility>

#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_image_style.h"
#include "ui/guibase/core/du_line_style.h"
#include "ui/guibase/core/du_rect_style.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_text_style.h"
#include "ui/guibase/core/internal/ascii.h"

using vexo::guibase::gray_color;

void duStyleGroup::Destroy() { delete this; }

duStyleGroup::~duStyleGroup() {
  for (duStyleBase* item : items_) item->Destroy();
}

LPCWSTR duStyleGroup::GetType() { return u"duStyleGroup"; }

int duStyleGroup::GetResType() { return DU_RES_STYLEGROUP; }

int duStyleGroup::OnCreate(tinyxml2::XMLElement* element) {
  if (element == nullptr) return 0;
  static constexpr const char* kTags[] = {"image", "text", "rect", "line"};
  for (tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    int item_type = 0;
    for (int i = 0; i < 4; ++i) {
      if (vexo::guibase::ascii_iequal(child->Name(), kTags[i])) item_type = i + 1;
    }
    if (item_type == 0 || GetResManager() == nullptr) continue;
    duStyleBase* item = GetResManager()->CreateStyle(item_type);
    if (item == nullptr) continue;
    AddStyle(item);
    item->OnCreate(child);
  }
  return 1;
}

void duStyleGroup::DrawItems(HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha, Which which) {
  for (duStyleBase* item : items_) {
    if ((item->GetState() & state) == 0) continue;
    const bool is_text = item->GetStyleType() == DU_STYLE_TEXT;
    if ((which == Which::kNoText && is_text) || (which == Which::kTextOnly && !is_text)) continue;
    item->Draw(dc, rect, text, alpha);
  }
}

void duStyleGroup::Draw(HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha) {
  DrawItems(dc, rect, state, text, alpha, Which::kAll);
}

void duStyleGroup::DrawNoText(HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha) {
  DrawItems(dc, rect, state, text, alpha, Which::kNoText);
}

void duStyleGroup::DrawTextOnly(HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha) {
  DrawItems(dc, rect, state, text, alpha, Which::kTextOnly);
}

namespace {

// An image item drawn through a grey copy of its picture, stored under a random name for the
// drawing and deleted again; the item's picture name is put back.
void draw_image_gray(duImageStyle* item, duResManager* manager, HDC dc, const RECT* rect,
                     LPCWSTR text, int alpha) {
  if (manager == nullptr) return;
  auto* image = static_cast<duImage*>(manager->GetResObj(item->GetPicFile(), DU_RES_IMAGE));
  duImage* gray = image != nullptr ? image->CreateGrayCopy() : nullptr;
  if (gray == nullptr) return;
  const std::u16string gray_name = gray->GetName();
  if (!manager->AddResObj(gray)) {
    gray->Destroy();
    return;
  }
  const std::u16string picture = item->GetPicFile();
  item->SetPicFile(gray_name.c_str());
  item->Draw(dc, rect, text, alpha);
  item->SetPicFile(picture.c_str());
  manager->DeleteResObj(gray_name.c_str(), DU_RES_IMAGE);
}

}  // namespace

void duStyleGroup::DrawGray(HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha) {
  for (duStyleBase* item : items_) {
    if ((item->GetState() & state) == 0) continue;
    switch (item->GetStyleType()) {
      case DU_STYLE_TEXT: {
        auto* text_item = static_cast<duTextStyle*>(item);
        const COLORREF color = text_item->GetTextColor();
        text_item->SetTextColor(gray_color(color));
        text_item->Draw(dc, rect, text, alpha);
        text_item->SetTextColor(color);
        break;
      }
      case DU_STYLE_RECT: {
        auto* rect_item = static_cast<duRectStyle*>(item);
        if (!rect_item->GetFill() && !rect_item->GetBorder()) break;
        const COLORREF fill = rect_item->GetFillColor();
        const COLORREF border = rect_item->GetBorderColor();
        if (rect_item->GetFill()) rect_item->SetFillColor(gray_color(fill));
        if (rect_item->GetBorder()) rect_item->SetBorderColor(gray_color(border));
        rect_item->Draw(dc, rect, text, alpha);
        rect_item->SetFillColor(fill);
        rect_item->SetBorderColor(border);
        break;
      }
      case DU_STYLE_LINE: {
        auto* line_item = static_cast<duLineStyle*>(item);
        const COLORREF color = line_item->GetColor();
        line_item->SetColor(gray_color(color));
        line_item->Draw(dc, rect, text, alpha);
        line_item->SetColor(color);
        break;
      }
      case DU_STYLE_IMAGE:
        draw_image_gray(static_cast<duImageStyle*>(item), GetResManager(), dc, rect, text, alpha);
        break;
      default:
        break;
    }
  }
}

int duStyleGroup::GetCount() { return static_cast<int>(items_.size()); }

void duStyleGroup::AddStyle(duStyleBase* item) {
  if (item != nullptr) items_.push_back(item);
}

int duStyleGroup::DeleteStyle(int index) {
  if (index < 0 || index >= GetCount()) return 0;
  duStyleBase* item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  item->Destroy();
  return 1;
}

duStyleBase* duStyleGroup::GetStyle(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

void duStyleGroup::GetTextSize(UINT state, LPCWSTR text, SIZE* size) {
  if (size == nullptr || text == nullptr) return;
  *size = SIZE{0, 0};
  for (duStyleBase* item : items_) {
    if (item->GetStyleType() == DU_STYLE_TEXT && (item->GetState() & state) != 0) {
      static_cast<duTextStyle*>(item)->GetTextSize(text, size);
      return;
    }
  }
}

int duStyleGroup::MoveUp(int index) {
  if (index < 1 || index > GetCount() - 1) return 0;
  std::swap(items_[static_cast<size_t>(index)], items_[static_cast<size_t>(index) - 1]);
  return 1;
}

int duStyleGroup::MoveDown(int index) {
  if (index < 0 || index > GetCount() - 2) return 0;
  std::swap(items_[static_cast<size_t>(index)], items_[static_cast<size_t>(index) + 1]);
  return 1;
}
