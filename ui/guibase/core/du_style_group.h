// duStyleGroup: a named style of a skin (resource type 5), an ordered list of style items each
// drawn in the states its mask names, later items over earlier ones. The group owns its items.
// Hosts call the virtual operations directly, in this order.
#pragma once

#include <vector>

#include "platform/gdi/dc.h"
#include "ui/guibase/core/du_res_base.h"

class duStyleBase;

class VEXO_EXPORT duStyleGroup final : public duResBase {
 public:
  duStyleGroup() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  int GetResType() override;
  // One item per child element tagged "image", "text", "rect" or "line" (any case; other tags
  // are skipped), in document order, each reading its own attributes. 1; 0 for a null element.
  int OnCreate(tinyxml2::XMLElement* element) override;

  // Every item whose state mask shares a bit with `state` draws itself, in list order.
  virtual void Draw(HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha);
  // The same without the text items.
  virtual void DrawNoText(HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha);
  // The same with the text items only.
  virtual void DrawTextOnly(HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha);
  // Draw with every colour grey, images through grey copies; the items are left as they were.
  virtual void DrawGray(HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha);
  virtual int GetCount();
  // Appends the item; the group owns it from then on. A null item is ignored.
  virtual void AddStyle(duStyleBase* item);
  // Destroys and removes the item at index; 0 outside 0..count-1.
  virtual int DeleteStyle(int index);
  // Null outside 0..count-1.
  virtual duStyleBase* GetStyle(int index);
  // Zeroes *size, then the first text item whose mask meets `state` measures the text. Nothing
  // for a null size or text.
  virtual void GetTextSize(UINT state, LPCWSTR text, SIZE* size);
  // Swaps the item with the one before it; 0 unless 1 <= index <= count-1.
  virtual int MoveUp(int index);
  // Swaps the item with the one after it; 0 unless 0 <= index <= count-2.
  virtual int MoveDown(int index);

 private:
  ~duStyleGroup();
  enum class Which { kAll, kNoText, kTextOnly };
  void DrawItems(HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha, Which which);

  std::vector<duStyleBase*> items_;
};
