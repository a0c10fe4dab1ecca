// CDlgEntrustConfim: the confirmation of an order before it is sent (dialog template 322, skin
// window "entrust_confim_dlg"). The order section fills the five texts (account, code, price,
// quantity, money) and the mode before DoModal; OK ends it with 1, the close and cancel buttons
// and Escape with 2. In sell mode the side's icon, the price and quantity labels and the
// question show the sell texts, in blue.
//
// Threads: UI thread; one dialog lives for one DoModal.
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/panels/skin_dialog.h"

class CDlgEntrustConfim : public CSkinDialog {
 public:
  static constexpr UINT kTemplateId = 322;

  explicit CDlgEntrustConfim(duWindowManager* style = nullptr, CWnd* parent = nullptr);

  // Copies `text` into one of the text fields below, cut to leave room for the NUL.
  template <size_t N>
  static void SetField(char16_t (&field)[N], std::u16string_view text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (size_t i = 0; i < N; ++i) field[i] = i < n ? text[i] : u'\0';
  }

  int32_t m_sellMode = 0;       // 1: a sell
  char16_t m_account[20] = {};  // account id
  char16_t m_code[15] = {};     // instrument code
  char16_t m_price[20] = {};    // price as typed
  char16_t m_quantity[20] = {}; // quantity
  char16_t m_money[20] = {};    // estimated money

  static const tagSkinEventEntry<CDlgEntrustConfim> _skinEventEntries[];

 protected:
  int RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) override;
  int OnCreate(CREATESTRUCTW* cs) override;
  // Escape closes the dialog (cancel).
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
};
