// MessageBoxW. A prompt hook that tests set answers every box. Without one, on a display that
// shows windows to a user the box is a real modal dialog of the window manager
// (platform/user/message_box.cpp): the text, the buttons of its type with the MB_DEFBUTTONn one
// as the default, owned (and its owner disabled meanwhile) by `owner`. On the headless display
// the box is not shown: the caption and text are written to standard error and the box's
// default answer is returned (the button named by MB_DEFBUTTONn, the first one by default), so
// no unattended run ever waits on a box. Any thread may call it; the hook and the box run on the
// calling thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "shared/export.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

extern "C" {

// Shows (or answers, see above) a message box; returns the ID of the button chosen.
VEXO_EXPORT int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

}  // extern "C"

namespace vexo {

// Answers message boxes in place of a user: receives the owner, text, caption and type, returns
// the button ID. An empty function removes the hook.
using MessageBoxHook =
    std::function<int(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type)>;
VEXO_EXPORT void set_message_box_hook(MessageBoxHook hook);

// The answer a box of `type` gives when nobody chooses: its default button.
VEXO_EXPORT int message_box_default_answer(UINT type);

// The buttons of a box of `type`, in order (one to three of IDOK, IDCANCEL ...).
VEXO_EXPORT std::vector<int> message_box_buttons(UINT type);

// Whether boxes are shown as windows: set by the display when it is installed (false for the
// headless display).
VEXO_EXPORT void set_message_boxes_shown(bool shown);
VEXO_EXPORT bool message_boxes_shown();

}  // namespace vexo
