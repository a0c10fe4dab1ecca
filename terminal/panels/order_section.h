// The elements of the order section of the skin window "mainframe" as the section's handlers use
// them: texts, styles, progress bars, spin steps, the focus and redraws by element name. The
// window that hosts the section implements it (SkinOrderSection in order_section_skin.h does so
// over a skin window) and hands it to CMainFrame::m_orderElements (not owned; null leaves the
// section's handlers without effect). The element names of the buy and sell pages are here too.
//
// Threads: the frame's (UI) thread.
#pragma once

#include <string>

class OrderSectionElements {
 public:
  virtual ~OrderSectionElements() = default;
  virtual std::u16string GetText(const std::u16string& element) = 0;
  virtual void SetText(const std::u16string& element, const std::u16string& text) = 0;
  virtual void SetStyle(const std::u16string& element, const std::u16string& style) = 0;
  virtual void SetProgress(const std::u16string& element, int value) = 0;
  virtual void Redraw(const std::u16string& element) = 0;
  // A price spin's decimals and its float step; its value stays as it is.
  virtual void SetSpinDecimals(const std::u16string& spin, int decimals, double step) = 0;
  // A quantity spin's integer step; its value stays as it is.
  virtual void SetSpinStep(const std::u16string& spin, int step) = 0;
  // Gives the element the keyboard focus (the element that had it loses it).
  virtual void Focus(const std::u16string& element) = 0;
};

// The element names of one page of the section: code edit, name, price spin, quantity spin,
// available number, amount text (and the amount text of an empty page), buy or sell button.
struct OrderPage {
  const char16_t* code;
  const char16_t* name;
  const char16_t* price;
  const char16_t* quantity;
  const char16_t* available;
  const char16_t* amount;
  const char16_t* zero_amount;
  const char16_t* send;
};

inline constexpr OrderPage kBuyPage{u"edit_order_section_area_buy_tabpage_stock_num",
                                    u"static_order_section_area_buy_tabpage_stock_name",
                                    u"spin_order_section_area_buy_tabpage_buy_price",
                                    u"spin_order_section_area_buy_tabpage_buy_num",
                                    u"static_order_section_area_buy_tabpage_available_buy_num",
                                    u"btn_order_section_area_buy_tabpage_buy_text",
                                    u"买入金额：0.00",
                                    u"btn_order_section_area_buy_tabpage_buy"};
inline constexpr OrderPage kSellPage{u"edit_order_section_area_sell_tabpage_stock_num",
                                     u"static_order_section_area_sell_tabpage_stock_name",
                                     u"spin_order_section_area_sell_tabpage_sell_price",
                                     u"spin_order_section_area_sell_tabpage_sell_num",
                                     u"static_order_section_area_sell_tabpage_available_sell_num",
                                     u"btn_order_section_area_sell_tabpage_sell_text",
                                     u"卖出金额：0.00",
                                     u"btn_order_section_area_sell_tabpage_sell"};
