// MessageBoxW: the hook, the real modal box on a display that shows windows, or the log line and
// the default answer on the headless display (see platform/window/messagebox.h).
#include <algorithm>

#include "platform/gdi/font.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/frame.h"
#include "platform/user/internal/dialog_internal.h"
#include "platform/user/screen.h"
#include "platform/window/internal/message_box_internal.h"

namespace vexo::user {
namespace {

// Id of the text label, by which lay_out finds it again. It must differ from the button ids, which
// share the dialog's id space.
constexpr WORD kTextId = 0xFFFF;
constexpr int kMargin = 16;
constexpr int kMaxTextWidth = 420;
constexpr int kMinTextWidth = 160;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 8;

// Captions for the ids that message_box_buttons can put in a box. The default branch serves IDNO
// and would label an id without its own case the same way, so a new button needs a case here.
const char16_t* button_text(int id) {
  switch (id) {
    case IDOK: return u"确定";
    case IDCANCEL: return u"取消";
    case IDABORT: return u"中止(&A)";
    case IDRETRY: return u"重试(&R)";
    case IDIGNORE: return u"忽略(&I)";
    case IDYES: return u"是(&Y)";
    default: return u"否(&N)";
  }
}

// Lives on show_box's stack. The dialog keeps only a pointer to it, which holds because the modal
// call returns after the box has ended.
struct BoxParams {
  UINT type;
  std::vector<int> buttons;
};

// Sizes the box to its text and buttons and centres it on its owner's work area.
void lay_out(HWND box, const BoxParams& p) {
  HWND text = GetDlgItem(box, kTextId);
  // The buffer has one unit more than the text for the terminator that GetWindowTextW writes;
  // DrawTextW gets the length without it.
  const int length = GetWindowTextLengthW(text);
  std::u16string message(static_cast<size_t>(length) + 1, u'\0');
  GetWindowTextW(text, message.data(), length + 1);
  HDC dc = CreateCompatibleDC(nullptr);
  // Measure with the dialog's own font, or the wrapped height would not fit what the label draws.
  // DT_NOPREFIX pairs with the label's SS_NOPREFIX, so an ampersand counts as a character.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
  RECT r{0, 0, kMaxTextWidth, 0};
  DrawTextW(dc, message.c_str(), length, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  const int n = static_cast<int>(p.buttons.size());
  // Two buttons give 2 * 75 + 8 = 158. With short text the minimum of 160 wins, the client width
  // is 160 + 32 = 192, and the buttons start at x = 17 and x = 100.
  const int row = n * kButtonWidth + (n - 1) * kButtonGap;
  const int text_w = std::max<int>(kMinTextWidth, r.right);
  const int client_w = std::max(text_w, row) + 2 * kMargin;
  const int buttons_top = kMargin + r.bottom + kMargin;
  const int client_h = buttons_top + kButtonHeight + kMargin / 2 + 4;
  MoveWindow(text, kMargin, kMargin, client_w - 2 * kMargin, r.bottom, FALSE);
  int x = (client_w - row) / 2;
  for (int id : p.buttons) {
    MoveWindow(GetDlgItem(box, id), x, buttons_top, kButtonWidth, kButtonHeight, FALSE);
    x += kButtonWidth + kButtonGap;
  }
  // Grows the client size by the borders and caption of the box's real styles; left and top can
  // become negative, so the size is taken as differences.
  RECT frame{0, 0, client_w, client_h};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE)));
  const int w = frame.right - frame.left;
  const int h = frame.bottom - frame.top;
  HWND owner = GetWindow(box, GW_OWNER);
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  GetMonitorInfoW(owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST) : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY),
                  &info);
  const RECT& work = info.rcWork;
  MoveWindow(box, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2, w, h, FALSE);
}

INT_PTR CALLBACK box_proc(HWND box, UINT msg, WPARAM w, LPARAM l) {
  // Null until WM_INITDIALOG has stored the pointer, which is why WM_COMMAND tests it.
  auto* p = reinterpret_cast<BoxParams*>(GetWindowLongPtrW(box, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      p = reinterpret_cast<BoxParams*>(l);
      SetWindowLongPtrW(box, DWLP_USER, l);
      lay_out(box, *p);
      const int def = message_box_default_answer(p->type);
      SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(def), 0);
      dialog_set_focus(box, GetDlgItem(box, def));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      if (!p || HIWORD(w) != BN_CLICKED) return FALSE;
      int id = LOWORD(w);
      const auto& b = p->buttons;
      // Escape and the close box arrive as IDCANCEL even when there is no such button. In a box
      // with only OK they answer IDOK; in a Yes/No box they are swallowed.
      if (id == IDCANCEL && std::find(b.begin(), b.end(), IDCANCEL) == b.end()) {
        if (b.size() != 1) return TRUE;  // Escape and the close box do nothing in a box without Cancel
        id = b.front();
      }
      // Only an id from the box's own list may end it, so the caller never gets an answer it did
      // not offer.
      if (std::find(b.begin(), b.end(), id) != b.end()) EndDialog(box, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

int show_box(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
  BoxParams params{type, message_box_buttons(type)};
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.ex_style = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
  // Provisional size: lay_out replaces it, and the position, during WM_INITDIALOG once the font is
  // known.
  t.cx = 100;
  t.cy = 40;
  t.caption = caption.substr(0, kMaxDialogText);
  t.font_face = u"MS Shell Dlg";
  t.font_size = 9;
  DialogItemTemplate label;
  label.class_name = u"Static";
  label.id = kTextId;
  label.text = text.substr(0, kMaxDialogText);
  label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  t.items.push_back(label);
  const int def = message_box_default_answer(type);
  for (int id : params.buttons) {
    DialogItemTemplate button;
    button.class_name = u"Button";
    button.id = static_cast<WORD>(id);
    button.text = button_text(id);
    // Uses the same default id that box_proc later passes to DM_SETDEFID, so the drawn default and
    // the Enter key agree.
    button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    t.items.push_back(button);
  }
  const INT_PTR r = DialogBoxIndirectParamW(nullptr, &t, owner, box_proc, reinterpret_cast<LPARAM>(&params));
  // DialogBoxIndirectParamW gives 0 or -1 when the box could not be run; the caller then gets the
  // default answer, as on the headless display.
  return r > 0 ? static_cast<int>(r) : def;
}

}  // namespace
}  // namespace vexo::user

// The hook comes first and so replaces both the real box and the log line. Null text or caption
// becomes an empty string before any of the three paths sees it.
extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const std::u16string t = text ? text : u"";
  const std::u16string c = caption ? caption : u"";
  if (vexo::MessageBoxHook hook = vexo::current_message_box_hook()) return hook(owner, t, c, type);
  if (vexo::message_boxes_shown()) return vexo::user::show_box(owner, t, c, type);
  vexo::log_message_box(t, c);
  return vexo::message_box_default_answer(type);
}
