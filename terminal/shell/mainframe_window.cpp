// The main frame's window: creation, layout by show type and page, the list views, timers, the
// message filter, the caption double click, the screen lock and the showtype written on destroy.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/config/profile.h"
#include "platform/text/text.h"
#include "platform/gdi/icon.h"
#include "platform/user/input.h"
#include "platform/window/messagebox.h"
#include "platform/user/activation.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "terminal/shell/codec_base64.h"
#include "terminal/shell/frame_parts.h"
#include "terminal/shell/frame_state.h"
#include "terminal/shell/hq_view.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/skin_elements.h"
#include "terminal/shell/terminal_globals.h"
#include "terminal/shell/trader_app.h"
#include "ui/guibase/controls/du_check_box.h"
#include "ui/guibase/controls/du_combo_box.h"
#include "ui/guibase/controls/du_edit.h"
#include "ui/guibase/controls/du_link.h"
#include "ui/guibase/controls/du_radio.h"
#include "ui/guibase/core/du_hwnd_obj.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/du_window.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

constexpr char16_t kChartArea[] = u"layout_right_view_market_chart";
constexpr char16_t kOrderSection[] = u"layout_mainframe_order_section_area";
constexpr char16_t kListArea[] = u"layout_mainframe_order_section_area_list_info";
constexpr char16_t kSearchArea[] = u"layout_mainframe_search_area";
// The two host elements each hold one native window: this one has the chart view, or the query
// list on the query page, and the next one has the list below the chart.
constexpr char16_t kChartHost[] = u"hwndobj_layout_right_view_market_chart";
constexpr char16_t kOneViewHost[] = u"hwndobj_layout_right_view_one_view_mode";
constexpr char16_t kShowTypeButton[] = u"button_hq_chart_show_type";
constexpr char16_t kSearchBox[] = u"edit_self_choose_stock";
constexpr char16_t kSearchHint[] = u"代码/名称/简称";
constexpr char16_t kNetworkStatus[] = u"btn_mainframe_status_bar_network_status";
constexpr char16_t kRegisterLink[] = u"static_login_register";
constexpr const char16_t* kOrderListControls[] = {u"chk_mainframe_right_listctrl_all_order",
                                                  u"btn_mainframe_right_listctrl_all_order_del",
                                                  u"btn_mainframe_right_listctrl_all_order_del_all"};
// The order-entry fields that keep what is typed into them.
constexpr const char16_t* kOrderEntryFields[] = {
    u"edit_order_section_area_buy_tabpage_stock_num",  u"spin_order_section_area_buy_tabpage_buy_price",
    u"spin_order_section_area_buy_tabpage_buy_num",    u"edit_order_section_area_sell_tabpage_stock_num",
    u"spin_order_section_area_sell_tabpage_sell_price", u"spin_order_section_area_sell_tabpage_sell_num"};
constexpr UINT_PTR kClockTimer = 1;
constexpr UINT_PTR kTestRefreshTimer = 2;
// Used when the saved value is outside 1 to 3 and when the button that carries the type is
// missing.
constexpr int32_t kDefaultShowType = 2;

// Splits a yyyymmdd number into its parts; 0 comes out as 0000-00-00.
std::u16string date_text(uint32_t date) {
  return vexo::format(u"%04d-%02d-%02d", static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                      static_cast<int>(date % 100));
}

// Compares the characters, not the pointers, and accepts a null element, such as when nothing has
// the focus.
bool name_is(duPlugin* plugin, const char16_t* name) {
  return plugin != nullptr && plugin->GetName() != nullptr && std::u16string_view(plugin->GetName()) == name;
}

}  // namespace

// --- Elements ------------------------------------------------------------------------------------

duPlugin* CMainFrame::Element(const char16_t* name) const {
  // Gives null before the window exists and for a name the skin lacks; the helpers below then do
  // nothing, so callers need not test.
  return m_hWnd != nullptr ? GetPluginByName(m_hWnd, name) : nullptr;
}

void CMainFrame::ElementText(const char16_t* name, const std::u16string& text) {
  if (duPlugin* plugin = Element(name)) plugin->SetText(text.c_str());
}

std::u16string CMainFrame::ElementTextOf(const char16_t* name) const {
  duPlugin* plugin = Element(name);
  // A missing element reads the same as an empty one.
  if (plugin == nullptr || plugin->GetText() == nullptr) return {};
  return plugin->GetText();
}

void CMainFrame::ShowElement(const char16_t* name, bool shown) {
  if (duPlugin* plugin = Element(name)) Plugin_SetVisible(plugin, shown ? 1 : 0);
}

void CMainFrame::RedrawElement(const char16_t* name) {
  if (duPlugin* plugin = Element(name)) Plugin_Redraw(plugin, 1);
}

void CMainFrame::RelayoutElement(const char16_t* name) {
  if (duPlugin* plugin = Element(name)) Plugin_Resize(plugin, nullptr);
}

// Tries a check box first, then a radio button; a missing element or one of another type counts as
// unchecked.
bool CMainFrame::IsChecked(const char16_t* name) const {
  duPlugin* plugin = Element(name);
  if (auto* box = dynamic_cast<duCheckBox*>(plugin)) return box->GetCheck() != 0;
  if (auto* radio = dynamic_cast<duRadio*>(plugin)) return radio->IsChecked() != 0;
  return false;
}

void CMainFrame::SetChecked(const char16_t* name, bool checked) {
  duPlugin* plugin = Element(name);
  if (auto* box = dynamic_cast<duCheckBox*>(plugin)) box->SetCheck(checked ? 1 : 0);
  if (auto* radio = dynamic_cast<duRadio*>(plugin)) radio->SetCheck(checked ? 1 : 0);
}

void CMainFrame::AttachToElement(const char16_t* name, HWND window) {
  if (auto* host = dynamic_cast<duHwndObj*>(Element(name))) host->Attach(window);
}

// Only the history orders kind leads to the query list here, while ShowListView uses that list for
// the whole range up to kListStatement.
CWnd* CMainFrame::ListView(int32_t kind) const {
  switch (kind) {
    case kListPositions: return m_pPositionView;
    case kListTrades: return m_pTradeView;
    case kListOrders: return m_pOrderView;
    case kListHistoryOrders: return m_pQueryView;
    default: return nullptr;
  }
}

// The lock state is read from the panel frame once OnCreate has made it, and from the frame's own
// member before that.
int32_t CMainFrame::Locked() const { return m_panelFrame ? m_panelFrame->m_locked.load() : m_localLocked; }
int32_t CMainFrame::LockAllowed() const {
  return m_panelFrame ? m_panelFrame->m_lockAllowed.load() : m_localLockAllowed;
}
void CMainFrame::SetLocked(int32_t locked) {
  // Written to both places, so the frame's own copy agrees with the shared one.
  m_localLocked = locked;
  if (m_panelFrame) m_panelFrame->m_locked = locked;
}

// --- Creation ------------------------------------------------------------------------------------

void CMainFrame::SetParts(duWindowManager* style, std::unique_ptr<FrameParts> parts) {
  // Must be called before the window is created: OnCreate attaches the skin through m_style and
  // builds nothing beyond the bare frame when there are no parts.
  m_style = style;
  m_parts = std::move(parts);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // Done after the base call, which may itself change the styles in cs.
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  cs.hMenu = nullptr;
  // Start-up registers the class; a frame made without it (tests) registers it here.
  CtavrinTraderApp::RegisterTerminalWindowClass();
  cs.lpszClass = kTerminalWindowClass;
  return TRUE;
}

// Builds the frame in a fixed order: skin and panel frame, texts, workers, views, layout, timers
// and finally the requests to the server. Later steps use what earlier ones made, so moving one
// can leave it with null pointers.
int CMainFrame::OnCreate(CREATESTRUCTW* cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  // Without parts the frame stays a plain window with no timers or workers; OnDestroy makes the
  // same test.
  if (!m_parts) return 0;
  if (m_style == nullptr || !WindowManager_Attach(m_style, m_hWnd, u"mainframe")) {
    write_log(u"main frame: the skin window mainframe is not attached");
  }
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  m_skinElements = std::make_unique<SkinElements>(m_hWnd);
  m_panelFrame = std::make_unique<PanelFrame>();
  m_panelFrame->hwnd = m_hWnd;
  // The global borrows the object that m_panelFrame owns. It has to exist before
  // ReadOpenApiAccount, which uses m_panelFrame without a test.
  _panelFrame = m_panelFrame.get();
  SetHost(m_skinElements.get(), m_parts->Panels(*this));
  m_orderElements = m_parts->OrderElements(*this);
  _lockMinutes = static_cast<int32_t>(GetPrivateProfileIntW(u"remote", u"locktime", 15, __iniSysConfig__));
  // The bounds test keeps an unexpected user type from indexing past the title table; the title is
  // then empty.
  const std::u16string title = _userType >= 0 && _userType < kEditionCount ? _productTitleTable[_userType] : u"";
  ElementText(u"btn_mainframe_status_bar_text", _userType == 5 || _userType == 6
                                                     ? vexo::format(u"欢迎登陆%s！", title.c_str())
                                                     : vexo::format(u"欢迎登陆%s·交易终端！", title.c_str()));
  ElementText(u"static_mainframe_title_name_text", _productTitle);
  if (_servicePhone[0] != 0) {
    m_skinElements->SetIcon(u"btn_mainframe_title_bar_telphone", u"mainframe_title_bar_telphone");
    ElementText(u"btn_mainframe_title_bar_telphone", _servicePhone);
  }
  ElementText(kSearchBox, kSearchHint);
  if (_userType == 3) {
    WCHAR address[257] = {};
    GetPrivateProfileStringW(u"url", u"title_1", u"", address, 257, _linkConfigPath);
    // The address is the link's url; its text (the caption the skin gives it) stays.
    if (auto* link = dynamic_cast<duLink*>(Element(kRegisterLink)); link != nullptr && address[0] != 0) {
      link->SetUrl(address);
    }
    ShowElement(kRegisterLink, true);
  } else {
    ShowElement(kRegisterLink, false);
  }
  // The globals, the socket module and the data cache get this window before the worker threads
  // start.
  _mainFrameWnd = m_hWnd;
  _mainFrame = this;
  vexoMainFrameSocketComm(m_hWnd);
  vexoMainFrameDataCache(m_hWnd);
  if (!StartWorkers()) write_log(u"main frame: a worker thread did not start");
  ClearOrderSection(false);
  vexoui_InitInstance();
  SetWindowLibraryExit(&vexoui_ExitInstance);
  ReadOpenApiAccount();
  // The layout calls that follow attach these windows to their elements, so the views must be made
  // first.
  CreateViews();
  int32_t type = static_cast<int32_t>(GetPrivateProfileIntW(u"remote", u"showtype", kDefaultShowType, __iniSysConfig__));
  if (type < 1 || type > 3) type = kDefaultShowType;
  // Stores the type in the button, where SetOrderSectionPage and OnDestroy read it back.
  SetChartShowType(type);
  // Page 0 matches neither layout branch: it records the page and lays the elements out again
  // without choosing a list, which is why ShowListView follows.
  SetOrderSectionPage(0);
  ShowListView(kListPositions);
  SetTimer(kClockTimer, 1000, nullptr);
  SetTimer(kTestRefreshTimer, 2000, nullptr);
  _mySocket.set_autoconnect(false);
  // Both subscriptions depend on the code being found in the cache; a code that is not there yet
  // is passed over.
  if (_dataQuote != nullptr) {
    tagStockBaseIndex index{};
    if (_dataQuote->GetIndexAnsi(1, "399300", index) == 1) QuerySubscribeHQTick(index, 1);
    // Cleared so that nothing of the first instrument is left in the second lookup.
    index = {};
    if (_dataQuote->GetIndexAnsi(0, "000001", index) == 1) QuerySubscribeHQTick(index, 1);
  }
  FillQueryTypes();
  RequestAccountRecords();
  SubscribeOrderReturns();
  return 0;
}

void CMainFrame::ReadOpenApiAccount() {
  WCHAR text[51] = {};
  GetPrivateProfileStringW(u"openapi", u"openapiAccount", u"", text, 51, __openApiAccountConfig__);
  const std::string ansi = vexo::u16_to_gbk(text, vexo::OnInvalid::replace).value_or("");
  // 50 decoded bytes and the NUL behind them.
  uint8_t account[51] = {};
  const int decoded = Base64Decode(account, ansi.c_str(), static_cast<int>(ansi.size()), 50);
  // An empty or undecodable setting leaves the stored account as it was.
  if (decoded <= 0) return;
  // Takes the text up to its NUL, but at most 12 bytes of it.
  m_panelFrame->openApiAccount.assign(reinterpret_cast<const char*>(account), strnlen(reinterpret_cast<const char*>(account), 12));
}

void CMainFrame::CreateViews() {
  struct ViewRow {
    CWnd** member;
    UINT id;
    int32_t kind;
  };
  // Each row ties a member to its child window id and its list kind. The chart view made below
  // takes id 4, so the five children have different ids.
  const ViewRow rows[] = {{&m_pPositionView, 0, kListPositions},
                          {&m_pTradeView, 1, kListTrades},
                          {&m_pOrderView, 2, kListOrders},
                          {&m_pQueryView, 3, kListHistoryOrders}};
  for (const ViewRow& row : rows) *row.member = m_parts->CreateListView(this, row.id, row.kind, m_hWnd);
  m_pHQView = new CVexoHQView(m_parts.get());
  m_pHQView->m_hNotifyWnd = m_hWnd;
  const RECT empty{};
  // The charts draw into their panes at once when an answer comes in, which can be before the
  // view's own pending paint: the view's background is never painted over its charts.
  if (!m_pHQView->Create(nullptr, u"HQViewWnd", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, empty, this, 4)) {
    delete m_pHQView;
    // The layout code tests this pointer for null, so the frame carries on with its lists and no
    // chart.
    m_pHQView = nullptr;
    write_log(u"main frame: the chart view was not made");
    return;
  }
  AttachToElement(kChartHost, m_pHQView->GetSafeHwnd());
  // The order section shows the instrument of a code typed into it in this view.
  if (m_panelFrame) m_panelFrame->quoteView = m_pHQView->GetSafeHwnd();
}

void CMainFrame::FillQueryTypes() {
  if (auto* combo = dynamic_cast<duComboBox*>(Element(u"combobox_mainframe_search_type_text"))) {
    combo->ResetContent();
    int index = 0;
    for (const char16_t* type : {u"今日委托", u"今日成交", u"历史委托", u"历史成交", u"对账单"}) {
      combo->InsertItem(index++, type, nullptr);
    }
    combo->SetCurSel(0);
  }
  // SetOrderSectionPage fills these buttons only when they are empty, so the text set here stays
  // when the query page opens.
  const std::u16string today = date_text(_dataQuote != nullptr ? _dataQuote->GetLastTradeDate(0) : 0);
  for (const char16_t* name : {u"button_mainframe_search_ftime", u"button_mainframe_search_ttime"}) {
    if (duPlugin* button = Element(name)) {
      button->SetText(today.c_str());
      button->SetDisable(1);
      Plugin_Redraw(button, 1);
    }
  }
}

// --- Layout --------------------------------------------------------------------------------------

void CMainFrame::PlaceHostedWindows() {
  // The hosted windows are native and are moved here to the rectangles of their elements, so this
  // must run after each layout change; a host with nothing attached is passed over.
  for (const char16_t* name : {kOneViewHost, kChartHost}) {
    auto* host = dynamic_cast<duHwndObj*>(Element(name));
    if (host == nullptr || host->GetHwnd() == nullptr) continue;
    RECT rect{};
    Plugin_GetRect(host, &rect);
    // Moves and sizes the window without changing its stacking order or taking the activation from
    // the window in use.
    SetWindowPos(host->GetHwnd(), nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Also called directly by SetChartShowType and ShowListView, which change the layout without the
// window itself being resized.
void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  PlaceHostedWindows();
  if (_userType == 3) {
    if (duPlugin* link = Element(kRegisterLink)) {
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      // Centres the link as an item 80 wide: a client width of 1000 puts its left edge at 460.
      link->SetLeft((client.right - 80) / 2);
      Plugin_Resize(link, nullptr);
      Plugin_Redraw(link, 1);
    }
  }
}

// The show type has no member of its own; it is kept in the parameter of the show-type button.
int32_t CMainFrame::ChartShowType() {
  duPlugin* button = Element(kShowTypeButton);
  return button != nullptr ? static_cast<int32_t>(button->GetParam()) : kDefaultShowType;
}

// Types 1 and 2 divide the height between chart and order section, with a small or a large
// section; type 3 hides the chart and gives the section its room. The missing elements are
// tolerated: positions change only when the three exist, and the rest are still laid out.
void CMainFrame::SetChartShowType(int32_t type) {
  duPlugin* button = Element(kShowTypeButton);
  duPlugin* chart = Element(kChartArea);
  duPlugin* section = Element(kOrderSection);
  duPlugin* list = Element(kListArea);
  if (button != nullptr) {
    button->SetParam(static_cast<UINT_PTR>(type));
    const char16_t* icon = type == 1 ? u"mainframe_hq_max" : type == 2 ? u"mainframe_hq_min" : u"mainframe_hq_normal";
    if (m_skinElements) m_skinElements->SetIcon(kShowTypeButton, icon);
  }
  const HWND view = m_pHQView != nullptr ? m_pHQView->GetSafeHwnd() : nullptr;
  if (chart != nullptr && section != nullptr && list != nullptr) {
    if (type == 1 || type == 2) {
      // One offset serves both the chart's bottom and the section's top, so their edges move
      // together; change them as a pair.
      const int offset = type == 1 ? 49 : 299;
      Plugin_SetVisible(chart, 1);
      chart->SetBottom(offset);
      section->SetTop(-offset);
      if (type == 1) section->SetHeight(19);
      if (type == 2) {
        list->SetTop(24);
        list->SetLeft(463);
      }
      if (view != nullptr) {
        ::ShowWindow(view, SW_SHOW);
        AttachToElement(kChartHost, view);
      }
    } else {
      Plugin_SetVisible(chart, 0);
      Plugin_SetVisible(section, 1);
      section->SetTop(82);
      list->SetTop(276);
      list->SetLeft(0);
      if (view != nullptr) ::ShowWindow(view, SW_HIDE);
    }
  }
  for (duPlugin* plugin : {chart, section, list}) {
    if (plugin == nullptr) continue;
    Plugin_Resize(plugin, nullptr);
    Plugin_Redraw(plugin, 1);
  }
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // Passes the current client size through OnSize so that the hosted windows follow the new
  // layout.
  OnSize(SIZE_RESTORED, client.right, client.bottom);
}

// Pages 1 and 2 share the trading layout, and page 3 is the query layout with the order section
// hidden. The elements are resized first, then the native windows placed, then the result drawn.
void CMainFrame::SetOrderSectionPage(int32_t page) {
  m_orderPage = page;
  duPlugin* chart = Element(kChartArea);
  duPlugin* section = Element(kOrderSection);
  duPlugin* list = Element(kListArea);
  const HWND view = m_pHQView != nullptr ? m_pHQView->GetSafeHwnd() : nullptr;
  if ((page == 1 || page == 2) && chart != nullptr && section != nullptr && list != nullptr) {
    ShowElement(kSearchArea, false);
    Plugin_SetVisible(section, 1);
    chart->SetTop(82);
    // The geometry below repeats that of SetChartShowType, because the query page moves the
    // chart's edges; a change to the numbers there belongs here too.
    const int32_t type = ChartShowType();
    if (type == 3) {
      Plugin_SetVisible(chart, 0);
      section->SetTop(82);
      list->SetTop(276);
      list->SetLeft(0);
      if (view != nullptr) ::ShowWindow(view, SW_HIDE);
      ClearOrderSection(true);
    } else if (type == 1) {
      if (view != nullptr) ::ShowWindow(view, SW_SHOW);
      chart->SetBottom(49);
      section->SetTop(-49);
      section->SetHeight(19);
    } else {
      if (view != nullptr) ::ShowWindow(view, SW_SHOW);
      chart->SetBottom(299);
      section->SetTop(-299);
      list->SetTop(24);
      list->SetLeft(463);
      ClearOrderSection(true);
    }
    // The checked radio button decides which list returns after the query page; with none checked
    // the hosts keep what they hold.
    if (IsChecked(u"radio_position_cursel_list")) {
      ShowListView(kListPositions);
    } else if (IsChecked(u"radio_position_order_list")) {
      ShowListView(kListTrades);
    } else if (IsChecked(u"radio_position_entrust_list")) {
      ShowListView(kListOrders);
    }
  } else if (page == 3 && chart != nullptr && section != nullptr) {
    Plugin_SetVisible(section, 0);
    ShowElement(kSearchArea, true);
    chart->SetTop(123);
    chart->SetBottom(28);
    // Puts the query list into the chart's host, so the space between the edges set above shows
    // results instead of the chart.
    ShowListView(kListHistoryOrders);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // UpdateLocalTime sets _localDate on the clock timer; until its first tick the system date is
    // used.
    const int32_t today = _localDate != 0 ? _localDate : now.wYear * 10000 + now.wMonth * 100 + now.wDay;
    const std::u16string digits = vexo::format(u"%d", today);
    const std::u16string text = digits.size() == 8 ? digits.substr(0, 4) + u"-" + digits.substr(4, 2) + u"-" + digits.substr(6)
                                                    : digits;
    for (const char16_t* name : {u"button_mainframe_search_ftime", u"button_mainframe_search_ttime"}) {
      // Fills empty buttons only, so a date already chosen survives leaving the page and coming
      // back.
      if (ElementTextOf(name).empty()) ElementText(name, text);
    }
  }
  for (const char16_t* name : {kChartArea, kOrderSection, kListArea}) RelayoutElement(name);
  // The list views were attached above where their elements stood on the page before: they go
  // where the new layout puts them (else the chart view would keep the query page's place and
  // cover the order section).
  PlaceHostedWindows();
  for (const char16_t* name : {kOrderSection, kSearchArea, kChartArea, kListArea}) RedrawElement(name);
}

// Empties both hosts and then attaches the windows the kind needs. The chart view returns to its
// host for the three trading lists and gives it up to the query list for the others.
void CMainFrame::ShowListView(int32_t kind) {
  for (const char16_t* name : {kOneViewHost, kChartHost}) {
    auto* host = dynamic_cast<duHwndObj*>(Element(name));
    if (host == nullptr) continue;
    // Hidden before it is detached, or the old window would remain on screen where its host last
    // put it.
    if (host->GetHwnd() != nullptr) ::ShowWindow(host->GetHwnd(), SW_HIDE);
    host->Detach();
  }
  const HWND chart_view = m_pHQView != nullptr ? m_pHQView->GetSafeHwnd() : nullptr;
  auto hwnd_of = [](CWnd* view) { return view != nullptr ? view->GetSafeHwnd() : nullptr; };
  if (kind == kListPositions || kind == kListTrades) {
    if (chart_view != nullptr) AttachToElement(kChartHost, chart_view);
    for (const char16_t* name : kOrderListControls) ShowElement(name, false);
    const HWND list = hwnd_of(kind == kListPositions ? m_pPositionView : m_pTradeView);
    if (list != nullptr) AttachToElement(kOneViewHost, list);
    RedrawElement(kOneViewHost);
  } else if (kind == kListOrders) {
    if (chart_view != nullptr) AttachToElement(kChartHost, chart_view);
    for (const char16_t* name : kOrderListControls) ShowElement(name, true);
    if (const HWND list = hwnd_of(m_pOrderView)) AttachToElement(kOneViewHost, list);
  } else if (kind >= kListHistoryOrders && kind <= kListStatement) {
    if (const HWND list = hwnd_of(m_pQueryView)) AttachToElement(kChartHost, list);
  }
  RedrawElement(kChartArea);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // The windows just attached have not been placed yet; OnSize moves them into their elements.
  OnSize(SIZE_RESTORED, client.right, client.bottom);
}

// --- Timers and input ----------------------------------------------------------------------------

void CMainFrame::UpdateLocalTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  _localDate = now.wYear * 10000 + now.wMonth * 100 + now.wDay;
  const std::u16string clock = vexo::format(u"%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay,
                                            now.wHour, now.wMinute, now.wSecond);
  // Cut to the buffer less one, which leaves room for the NUL.
  const size_t chars = std::min(clock.size(), std::size(m_clockText) - 1);
  std::copy_n(clock.begin(), chars, m_clockText);
  m_clockText[chars] = 0;
  ElementText(u"static_mainframe_status_bar_local_time", clock);
  RedrawElement(u"static_mainframe_status_bar_local_time");
  const int32_t minute = now.wHour * 60 + now.wMinute;
  // Counts changes of the clock minute, not full minutes of rest: input at 10:00:59 is followed by
  // the first count at 10:01:00. The first call has no earlier minute and counts nothing.
  if (m_lastMinute >= 0 && minute != m_lastMinute) ++m_idleMinutes;
  m_lastMinute = minute;
}

// Timer 1: clock and idle lock; timer 2: the order-test refresh; timers 4 to 33: the market
// (id - 4) has its code table again and its windows hear of it.
void CMainFrame::OnTimer(UINT_PTR id) {
  if (id == kClockTimer) {
    UpdateLocalTime();
    // A limit of 0 or less turns the idle lock off. The lock test keeps later ticks from opening a
    // second lock dialog while one is showing.
    if (_lockMinutes > 0 && m_idleMinutes >= _lockMinutes && Locked() == 0) LockMainframe();
  } else if (id == kTestRefreshTimer) {
    if (m_testRunning != 0) RefreshListsForTest();
  } else if (id >= kMarketReadyTimerBase && id < kMarketReadyTimerBase + kFrameMarkets) {
    // A Windows timer repeats until it is killed, so this makes the notice a single one.
    KillTimer(id);
    PostToWindowTree(m_hWnd, WM_VEXO_MARKET_READY, id - kMarketReadyTimerBase, 0, false);
  }
  CFrameWnd::OnTimer(id);
}

void CMainFrame::RefreshListsForTest() {
  if (panels_ == nullptr) return;
  // Only the orders list obeys the cancellable-only choice; trades and positions are filled whole.
  panels_->RefillList(kListOrders, m_cancellableOnly != 0);
  panels_->HandOrdersToTradeView();
  panels_->RefillList(kListTrades, false);
  panels_->RefillList(kListPositions, false);
  RecalcAssets();
}

void CMainFrame::RestoreSearchHint() {
  ElementText(kSearchBox, kSearchHint);
  RedrawElement(kSearchBox);
}

// Sees messages before they are dispatched. It resets the idle count on input, swallows the minus
// keys and sends typing outside the order-entry fields to the search box; what it does not consume
// goes on to the base class.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  switch (msg->message) {
    case WM_KEYDOWN:
      m_idleMinutes = 0;
      // These are the minus keys of the number pad and the main keyboard. Returning TRUE here
      // stops the message before it is translated, so no character follows.
      if (msg->wParam == 0x6D || msg->wParam == 0xBD) return TRUE;
      break;
    case WM_KEYUP:
    case WM_MOUSEMOVE:
    case WM_ACTIVATE:
      m_idleMinutes = 0;
      break;
    case WM_CHAR: {
      m_idleMinutes = 0;
      const WPARAM ch = msg->wParam;
      const bool typed = ch < 256 && (ch == '.' || (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') ||
                                      (ch >= 'A' && ch <= 'Z'));
      duPlugin* box = Element(kSearchBox);
      // A disabled frame, as under a modal dialog, keeps its search box untouched.
      if (!typed || box == nullptr || !IsWindowEnabled(m_hWnd)) break;
      duPlugin* focus = GetFocusPlugin(m_hWnd);
      // Keys meant for a price, quantity or code field of the order section must not be drawn away
      // to the search box.
      for (const char16_t* field : kOrderEntryFields) {
        if (name_is(focus, field)) return CFrameWnd::PreTranslateMessage(msg);
      }
      // The box already receives the keys when it has the skin focus and the frame has the native
      // focus.
      if (focus == box && GetFocus() == m_hWnd) break;
      SendMessageW(m_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
      const bool in_frame = msg->hwnd == m_hWnd;
      if (!in_frame) ::SetFocus(m_hWnd);
      SetFocusPlugin(m_hWnd, box);
      // The hint is ordinary text in the box, so it has to be removed before the first typed
      // character; other text is kept.
      if (ElementTextOf(kSearchBox) == kSearchHint) {
        const char16_t first[2] = {static_cast<char16_t>(ch), 0};
        box->SetText(u"");
        // Typed in another window, the key goes on there and the box takes its character with
        // the caret behind it: the keys that follow come after it (its text change opens the
        // keyboard wizard, whose loop reads them), where SetText would leave the caret before it.
        if (!in_frame) {
          if (auto* edit = dynamic_cast<duEdit*>(box)) {
            edit->ReplaceSel(first, 0);
          } else {
            box->SetText(first);
          }
        }
      }
      Plugin_Redraw(box, 1);
      break;
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
      duPlugin* box = Element(kSearchBox);
      if (box == nullptr || msg->hwnd != m_hWnd) break;
      RECT rect{};
      Plugin_GetRect(box, &rect);
      // The halves of lParam are signed: without the cast, a position of -1 would read as 65535.
      const POINT point{static_cast<int16_t>(LOWORD(msg->lParam)), static_cast<int16_t>(HIWORD(msg->lParam))};
      // The border itself counts as outside: for edges 100 and 200, x from 101 to 198 is inside.
      const bool inside = point.x > rect.left && point.x < rect.right - 1 && point.y > rect.top && point.y < rect.bottom - 1;
      if (inside) break;
      const bool had_focus = GetFocusPlugin(m_hWnd) == box;
      box->SetText(kSearchHint);
      // Moves the focus off the box, so that the next typed character takes the redirecting path
      // above, which clears the hint; with the focus still here that path is skipped.
      if (had_focus) SetFocusPlugin(m_hWnd, Element(kNetworkStatus));
      Plugin_Redraw(box, 1);
      break;
    }
    default:
      break;
  }
  return CFrameWnd::PreTranslateMessage(msg);
}

void CMainFrame::OnLButtonDblClk(UINT flags, POINT point) {
  auto* window = dynamic_cast<duWindow*>(Element(u"mainframe"));
  if (window != nullptr) {
    RECT band{};
    Plugin_GetRect(window, &band);
    // Narrows the window's rectangle to the caption, so a double click further down does not
    // resize the frame.
    band.bottom = band.top + window->GetCaptionHeight();
    const bool inside = point.x >= band.left && point.x < band.right && point.y >= band.top && point.y < band.bottom;
    if (inside) {
      // The check box stands for the maximized state, so it is changed together with the window on
      // both paths.
      if (IsChecked(u"chk_mainframe_sysbtns_max_restore")) {
        ShowWindow(SW_RESTORE);
        SetChecked(u"chk_mainframe_sysbtns_max_restore", false);
      } else {
        ShowWindow(SW_MAXIMIZE);
        SetChecked(u"chk_mainframe_sysbtns_max_restore", true);
      }
    }
  }
  CFrameWnd::OnLButtonDblClk(flags, point);
}

// --- Screen lock ---------------------------------------------------------------------------------

void CMainFrame::LockMainframe() {
  if (LockAllowed() == 0) return;
  MinimizeToTray();
  // Set before the dialog opens, because timer messages still arrive while it runs and OnTimer
  // must find the frame locked.
  SetLocked(1);
  // Any result but IDOK leaves the frame locked and in the tray.
  if (!m_parts || m_parts->RunDialog(FrameDialog::kMainfrmLock, m_hWnd) != IDOK) return;
  SetLocked(0);
  // Without this reset the next clock tick would find the old idle count still at the limit and
  // lock the frame again.
  m_idleMinutes = 0;
  ShowFrameFromTray();
  if ((m_orderPage == 0 || m_orderPage == 1) && m_pHQView != nullptr) {
    ::PostMessageW(m_pHQView->GetSafeHwnd(), WM_SHOWWINDOW, 1, 0);
  }
}

// --- Destruction ---------------------------------------------------------------------------------

void CMainFrame::OnDestroy() {
  if (m_parts) {
    KillTimer(kClockTimer);
    KillTimer(kTestRefreshTimer);
    // Saved for the next OnCreate, and before the base handler runs, while the button that holds
    // the type can still be read. A frame without parts skips this and leaves the saved value
    // alone.
    WritePrivateProfileStringW(u"remote", u"showtype", vexo::format(u"%d", ChartShowType()).c_str(), __iniSysConfig__);
  }
  CFrameWnd::OnDestroy();
}
