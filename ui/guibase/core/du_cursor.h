// duCursor: the cursor resource of a skin, loaded from a cursor file of the skin ("value") and
// shown by an element while the mouse is over it. The cursor owns its handle. Hosts call the
// virtual operations directly, in this order.
#pragma once

#include "platform/gdi/dc.h"
#include "ui/guibase/core/du_res_base.h"

class VEXO_EXPORT duCursor final : public duResBase {
 public:
  duCursor() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  int GetResType() override;
  // Reads "value" and loads that skin file (LoadFromMemory); a missing or bad file leaves a
  // null handle. 1; 0 for a null element.
  int OnCreate(tinyxml2::XMLElement* element) override;

  virtual LPCWSTR GetFileName();
  // At most 127 characters; null empties.
  virtual void SetFileName(LPCWSTR name);
  virtual HCURSOR GetHCursor();
  // Destroys the held cursor and keeps the given one (owned from then on).
  virtual void SetHCursor(HCURSOR cursor);
  // Destroys the held cursor and loads the cursor file at `path` at the default size; keeps and
  // returns the result (null on failure). A null path returns null and changes nothing.
  virtual HCURSOR LoadFromFile(LPCWSTR path);
  // The same from `size` bytes, through a temporary file "CUR..." in the temporary folder that
  // is deleted again on every path. Null data or a size that is not positive returns null and
  // changes nothing.
  virtual HCURSOR LoadFromMemory(const void* data, int size);

 private:
  ~duCursor();

  WCHAR file_name_[DU_NAME_SIZE] = {};
  HCURSOR cursor_ = nullptr;
};
