// duStatic (type keyword "static"): a read-only text drawn by the text items of its style group
// like any element's, with an optional tooltip ("showtooltip") that repeats its own text, for
// texts cut by their box.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, then the ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duStatic : public duPlugin {
 public:
  duStatic() = default;

  void Destroy() override;
  // "duStatic".
  LPCWSTR GetType() override;
  // With showtooltip, the window's tooltip shows the current text.
  void OnMouseIn(int x, int y) override;
  // The tooltip hides.
  void OnMouseLeave(int x, int y) override;
  // Registers showtooltip (bool).
  void OnCreate() override;
  // Nothing.
  void OnInit() override;
  // The style group with the state, the text and the alpha.
  void DrawObject(HDC dc) override;

  virtual int GetShowToolTip();
  virtual void SetShowToolTip(int show);

 protected:
  ~duStatic() override = default;

 private:
  int showtooltip_ = 0;
};
