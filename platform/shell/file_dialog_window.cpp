// The file and folder dialogs a user sees when no hook answers them and the display shows
// windows: a small modal dialog with the path in an edit box, OK and Cancel.
//
// What the user types is checked before the dialog closes: a relative name is taken inside the
// folder shown, the folder of a file must exist, an open dialog wants an existing file, a save
// dialog with OFN_OVERWRITEPROMPT asks before it names an existing file, and a folder dialog
// refuses the path of a file. Each refusal says why in a message box and keeps the dialog open.
#include "platform/shell/internal/file_dialog_window.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/text/text.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/window/messagebox.h"

namespace vexo::shell {
namespace {

constexpr WORD kPromptId = 1090;
constexpr WORD kPathId = 1152;
constexpr WORD kTypeId = 1091;
constexpr size_t kMaxPath = 4096;

struct DialogState {
  const FileDialogRequest* request;
  std::u16string folder;  // where relative names are taken
  std::u16string chosen;
};

std::string utf8(const std::u16string& text) { return u16_to_utf8(text, OnInvalid::replace).value_or(""); }

std::u16string home_folder() {
  const char* home = std::getenv("HOME");
  return utf8_to_u16(home && *home ? home : "/", OnInvalid::replace).value_or(u"/");
}

bool is_absolute(const std::u16string& path) { return !path.empty() && path.front() == u'/'; }

std::u16string joined(const std::u16string& folder, const std::u16string& name) {
  if (is_absolute(name) || folder.empty()) return name;
  return folder.back() == u'/' ? folder + name : folder + u"/" + name;
}

// 0 when nothing is there, S_IFDIR or S_IFREG (anything else counts as a file).
unsigned kind_of(const std::u16string& path) {
  struct stat st{};
  if (stat(utf8(path).c_str(), &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? S_IFDIR : S_IFREG;
}

std::u16string trimmed(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u" \t");
  if (first == std::u16string::npos) return {};
  return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

// A message box over the dialog, under the dialog's caption.
int ask_user(HWND dialog, const std::u16string& text, UINT type) {
  std::u16string caption(static_cast<size_t>(GetWindowTextLengthW(dialog)) + 1, u'\0');
  caption.resize(static_cast<size_t>(GetWindowTextW(dialog, caption.data(), static_cast<int>(caption.size()))));
  return MessageBoxW(dialog, text.c_str(), caption.c_str(), type | MB_ICONWARNING);
}

void refuse(HWND dialog, const std::u16string& text) { ask_user(dialog, text, MB_OK); }

// The path the user typed, checked; empty when the dialog stays open.
std::u16string accepted_path(HWND dialog, const DialogState& state) {
  WCHAR typed[kMaxPath];
  GetDlgItemTextW(dialog, kPathId, typed, static_cast<int>(kMaxPath));
  const std::u16string name = trimmed(typed);
  if (name.empty()) return {};
  const FileDialogRequest& request = *state.request;
  if (request.kind == FileDialogKind::folder) {
    const std::u16string folder = joined(state.folder, name);
    if (kind_of(folder) == S_IFREG) {
      refuse(dialog, folder + u"\n不是文件夹。");
      return {};
    }
    return folder;
  }
  if (name.back() == u'/') {
    refuse(dialog, u"请输入文件名。");
    return {};
  }
  const std::u16string path = with_default_extension(joined(state.folder, name), request.default_extension);
  const size_t slash = path.rfind(u'/');
  const std::u16string parent = slash == 0 ? u"/" : path.substr(0, slash);
  const std::u16string file = path.substr(slash + 1);
  if (kind_of(parent) != S_IFDIR) {
    refuse(dialog, path + u"\n路径不存在。\n请检查路径是否正确。");
    return {};
  }
  const unsigned kind = kind_of(path);
  if (kind == S_IFDIR) {
    refuse(dialog, path + u"\n是一个文件夹。");
    return {};
  }
  if (request.kind == FileDialogKind::open && kind == 0) {
    refuse(dialog, file + u"\n找不到文件。\n请检查文件名是否正确。");
    return {};
  }
  if (request.kind == FileDialogKind::save && kind != 0 && (request.flags & OFN_OVERWRITEPROMPT)) {
    if (ask_user(dialog, file + u" 已存在。\n要替换它吗?", MB_YESNO) != IDYES) return {};
  }
  return path;
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, l);
      state = reinterpret_cast<DialogState*>(l);
      const FileDialogRequest& request = *state->request;
      const std::u16string shown =
          request.kind == FileDialogKind::folder ? state->folder : joined(state->folder, request.file_name);
      SetDlgItemTextW(dialog, kPathId, shown.c_str());
      HWND edit = GetDlgItem(dialog, kPathId);
      SendMessageW(edit, EM_SETSEL, 0, -1);
      SetFocus(edit);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (!state || HIWORD(w) != BN_CLICKED) return FALSE;
      if (LOWORD(w) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      } else if (LOWORD(w) == IDOK) {
        state->chosen = accepted_path(dialog, *state);
        if (!state->chosen.empty()) EndDialog(dialog, IDOK);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

DialogItemTemplate item(const char16_t* class_name, WORD id, std::u16string text, DWORD style, short x, short y,
                        short cx, short cy) {
  DialogItemTemplate t;
  t.class_name = class_name;
  t.id = id;
  t.text = text.substr(0, kMaxDialogText);
  t.style = WS_CHILD | WS_VISIBLE | style;
  t.x = x;
  t.y = y;
  t.cx = cx;
  t.cy = cy;
  return t;
}

DialogTemplate dialog_template(const FileDialogRequest& request) {
  const bool folder = request.kind == FileDialogKind::folder;
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.cx = 260;
  t.cy = folder ? 86 : 74;
  t.font_face = u"MS Shell Dlg";
  t.font_size = 9;
  // A folder browser shows its title above the path, under a caption of its own.
  std::u16string caption = folder ? std::u16string() : request.title;
  if (caption.empty()) caption = folder ? u"浏览文件夹" : request.kind == FileDialogKind::open ? u"打开" : u"另存为";
  t.caption = caption.substr(0, kMaxDialogText);
  short y = 8;
  if (folder && !request.title.empty()) {
    t.items.push_back(item(u"Static", kPromptId, request.title, SS_LEFT | SS_NOPREFIX, 8, y, 244, 20));
    y += 22;
  }
  t.items.push_back(item(u"Static", 0xFFFF, folder ? u"文件夹(&F):" : u"文件名(&N):", SS_LEFT, 8, y + 2, 50, 10));
  t.items.push_back(item(u"Edit", kPathId, u"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 60, y, 192, 13));
  y += 20;
  if (!folder && !request.filters.empty()) {
    t.items.push_back(item(u"Static", 0xFFFF, u"文件类型:", SS_LEFT, 8, y, 50, 10));
    t.items.push_back(item(u"Static", kTypeId, request.filters.front().first, SS_LEFT | SS_NOPREFIX, 60, y, 192, 10));
  }
  const std::u16string ok = folder ? u"确定" : request.kind == FileDialogKind::open ? u"打开(&O)" : u"保存(&S)";
  t.items.push_back(item(u"Button", IDOK, ok, WS_TABSTOP | BS_DEFPUSHBUTTON, 144, t.cy - 22, 50, 14));
  t.items.push_back(item(u"Button", IDCANCEL, u"取消", WS_TABSTOP | BS_PUSHBUTTON, 202, t.cy - 22, 50, 14));
  return t;
}

}  // namespace

std::optional<std::u16string> show_file_dialog(const FileDialogRequest& request) {
  DialogState state{&request, {}, {}};
  state.folder = is_absolute(request.initial_folder) ? request.initial_folder : home_folder();
  const DialogTemplate t = dialog_template(request);
  const INT_PTR result = DialogBoxIndirectParamW(nullptr, &t, request.owner, dialog_proc, reinterpret_cast<LPARAM>(&state));
  if (result != IDOK || state.chosen.empty()) return std::nullopt;
  return state.chosen;
}

}  // namespace vexo::shell
