// Fitting two scroll bars to a content size: which bars show, their range, page and position,
// and their margins so that a horizontal bar stops at a shown vertical one. Shared by the
// scroll view and the scroll container, which take the same steps.
#pragma once

#include <functional>

class duPlugin;
class duScroll;

namespace vexo::guibase {

// What the fitting leaves: the bars shown and their positions (the owner's new offsets).
struct ScrollFit {
  int horz_shown;
  int vert_shown;
  int horz_pos;
  int vert_pos;
};

// Fits `vert` and `horz` (both live) to content of cx x cy shown in `owner`'s rectangle: bars
// are shown or hidden (Plugin_SetVisible), given maxpos, page and a position no further than
// the new end, and placed again.
ScrollFit fit_scroll_bars(duPlugin* owner, duScroll* vert, duScroll* horz, int cx, int cy);
// The same for the bars the owner names; false (nothing changed) when either is missing.
bool fit_named_bars(duPlugin* owner, const char16_t* vert_name, const char16_t* horz_name, int cx, int cy,
                    ScrollFit* fit);

// What a receiver of the bars' scroll codes does with one: code 0 sets its offset back to 0 and
// nothing else; codes 1 to 7 store the position as the offset and then run `moved`; any other
// code changes nothing, and with `log_unknown` writes the debug line "OnVScroll Error pos[n]".
void take_scroll_code(int code, int position, int* offset, bool log_unknown, const std::function<void()>& moved);

// The live scroll bar registered under `name` in the owner's window, or null (also for an
// element of another class).
duScroll* find_scroll_bar(duPlugin* owner, const char16_t* name);

}  // namespace vexo::guibase
