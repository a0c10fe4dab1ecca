// duLink (type keyword "link"): a text element of the button family that opens its url with the
// desktop's browser when clicked, then sends DUM_LKCLICK. Only a web address (http:// or
// https://) is handed to the shell; any other url (a file, a program path) is not opened, and
// the click is still reported.
//
// Owned by its window's control manager like every element. Hosts call the virtual operations
// directly: duPlugin's, then the ones below in this order.
#pragma once

#include "ui/guibase/core/du_plugin.h"

// The url buffer: 1024 characters with the terminator.
inline constexpr int DU_URL_SIZE = 1024;

class VEXO_EXPORT duLink : public duPlugin {
 public:
  duLink() = default;

  void Destroy() override;
  // "duLink".
  LPCWSTR GetType() override;
  // Over, normal and press looks, each repainted at once.
  void OnMouseIn(int x, int y) override;
  void OnMouseLeave(int x, int y) override;
  void OnMouseLDown(int x, int y) override;
  // Back to over; after a press the url opens (OpenUrl) and DUM_LKCLICK is sent.
  void OnMouseLUp(int x, int y) override;
  // Registers url (text of up to 1023 characters).
  void OnCreate() override;
  // Nothing.
  void OnInit() override;
  // The style group with the state, the text and the alpha.
  void DrawObject(HDC dc) override;

  virtual LPCWSTR GetUrl();
  // Keeps at most 1023 characters; null changes nothing.
  virtual void SetUrl(LPCWSTR url);
  // ShellExecuteW "open" of the url (no owner, SW_SHOW) when it is an http:// or https://
  // address; the shell's result, or SE_ERR_NOASSOC (nothing opened) for any other url.
  virtual HINSTANCE OpenUrl();

 protected:
  ~duLink() override = default;

 private:
  WCHAR url_[DU_URL_SIZE] = {};
};
