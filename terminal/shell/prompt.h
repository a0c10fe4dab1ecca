// The terminal's prompts: every message and yes/no question of the shell goes through
// ShowPrompt, a modal box captioned "系统提示". With the trading panels installed
// (panel_hooks.h) it is their skinned prompt box; without them it is the platform's message box
// (headless: the test hook answers, or the text is logged and the default answer returned). Any
// thread may prompt; the caller waits for the answer.
#pragma once

#include <string>

#include "platform/types.h"

// The caption of every prompt.
inline constexpr char16_t kPromptCaption[] = u"系统提示";

// Shows `text` with an OK button, or with OK and Cancel when `question`; returns 1 for OK and 2
// for Cancel or a closed box. `owner` may be null. `showAlways`: the box shows even while the
// main frame's screen is locked. `box` (may be null): while the box shows, *box is its window,
// which EndPrompt closes; it is null before the box shows, after it ended, and throughout when
// the box is none of the terminal's windows (the platform's message box).
int ShowPrompt(HWND owner, const std::u16string& text, bool question = false, bool showAlways = false,
               HWND* box = nullptr);

// Closes the prompt box `box` (a window ShowPrompt gave) as its close button does: its ShowPrompt
// returns 2 once the box's loop next looks. Nothing when `box` is null or no longer a box.
void EndPrompt(HWND box);
