// duIMPanelNode (type keyword "impanelnode"): a group header inside a duListBoxEx that shows or
// hides the sibling rows following it, up to the next header of its own level. Its checked
// states (0x100 and above) mean collapsed, its plain states expanded. Expanding or collapsing
// reports DUM_IMPEXPAND and returns the host's answer.
//
// Owned by its window's control manager like every element; only the window's thread uses it.
// Hosts call the virtual operations directly: duPlugin's, then the three below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

class VEXO_EXPORT duIMPanelNode : public duPlugin {
 public:
  duIMPanelNode() = default;

  void Destroy() override;
  // "duIMPanelNode".
  LPCWSTR GetType() override;
  void OnMouseLDown(int x, int y) override;
  // The press's look decides: collapsed nodes expand, expanded ones collapse.
  void OnMouseLUp(int x, int y) override;
  void OnMouseDbClick(int x, int y) override;
  // Registers level and expand.
  void OnCreate() override;
  void OnInit() override;
  // The node's own style group (state, text, alpha) over its rectangle.
  void DrawObject(HDC dc) override;

  // Shows (1) or hides (0) the following siblings up to the next node of the same level (scroll
  // bars skipped), collapsing sets the checked look; a duListBoxEx parent is laid out again and
  // redrawn; then DUM_IMPEXPAND (flag, 0) and the host's answer.
  virtual LRESULT Expand(int flag);
  // The "expand" attribute as the skin wrote it.
  virtual int IsExpand();
  virtual int GetLevel();

 protected:
  ~duIMPanelNode() override = default;

 private:
  int expand_ = 0;
  int level_ = 0;
};
