// What the button family shares (push button, check box, radio, link, tab button): where an icon
// and a status icon lie, drawing an image resource stretched into its rectangle (grey when
// asked), the width that follows the text ("autosize"), the tooltip of the window, and the
// cross-fade between two looks on a 30 ms timer.
//
// Every function here works on a live element of an attached window; none repaints unless it
// says so. Only the thread that owns the element's window calls them.
#pragma once

#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/xml_readers.h"

class duImage;
class duStyleGroup;

namespace vexo::guibase {

// The period of a cross-fade's steps.
inline constexpr UINT kFadeTickMs = 30;
// Fade steps a skin leaves at 0.
inline constexpr int kDefaultFadeInSpeed = 40;
inline constexpr int kDefaultFadeOutSpeed = 30;

// The rectangle of an icon of w x h inside an element of plugin_w x plugin_h (element
// coordinates): at (x, y), where a position of -1 centres the icon on that axis
// ((plugin size - icon size) / 2, truncated toward zero).
RECT icon_rect(int x, int y, int w, int h, int plugin_w, int plugin_h);
// The same for the status icon, where a position of -1 puts it against the right (x) or bottom
// (y) edge.
RECT status_icon_rect(int x, int y, int w, int h, int plugin_w, int plugin_h);

// The style group named by the element's style field, or null.
duStyleGroup* style_group_of(duPlugin* plugin);
// The style group of that name in the element's skin, or null.
duStyleGroup* style_group_named(duPlugin* plugin, LPCWSTR name);
// The image resource of that name in the element's skin, or null.
duImage* image_named(duPlugin* plugin, LPCWSTR name);

// Draws the image resource `name` whole, stretched into `rect`, at the element's alpha; with
// `gray` through a grey copy made and destroyed for the drawing. False (nothing drawn) when the
// skin has no such image.
bool draw_icon(duPlugin* plugin, LPCWSTR name, HDC dc, const RECT& rect, bool gray);

// The element's width becomes fixleft + fixright + the width of `text` as its style group
// measures it in the element's state (its first text item for that state), and the element is
// placed again (Plugin_Resize). Nothing without a style group.
void auto_size(duPlugin* plugin, int fixleft, int fixright, LPCWSTR text);

// The window's tooltip shows `text` (nothing for an empty text) / hides.
void show_tooltip(duPlugin* plugin, LPCWSTR text);
void hide_tooltip(duPlugin* plugin);

// The cross-fade of a button-family element: the incoming look's alpha rises by the fade-in
// speed per tick to 255 while the outgoing look's falls by the fade-out speed to 0; the fade
// ends when both have reached their limits, or at once when the element is redrawn with
// OnRedraw (any Plugin_Redraw with flag 1). Its fields are the element's fade bookkeeping, in
// the element's field order.
struct ButtonFade {
  int fading = 0;                    // a fade is running
  int timer_id = 0;                  // the fade's timer, from AllocTimerId at OnInit
  UINT new_state = DU_STATE_NORMAL;  // the look faded in
  UINT old_state = DU_STATE_NORMAL;  // the look faded out
  int new_alpha = 0;                 // 0..255
  int old_alpha = 0;                 // 0..255

  // OnInit's part: speeds of 0 take their defaults, the timer id is taken.
  void Init(int* fade_in_speed, int* fade_out_speed);
  // Starts a fade from the look `from` to the look `to`: the incoming alpha 0, the outgoing the
  // element's alpha, the timer (re)started with a 30 ms period.
  void Start(duPlugin* plugin, UINT to, UINT from);
  // A timer tick that reached the element: while a fade runs (and `fade` is on) a tick of the
  // fade's timer steps the alphas and repaints without OnRedraw (Plugin_Redraw flag 0), ending
  // the fade at the limits; ticks of other ids are ignored then. Without a running fade the
  // timer that ticked is stopped.
  void Tick(duPlugin* plugin, UINT id, int fade, int fade_in_speed, int fade_out_speed);
  // Ends a running fade: the timer stops, the next paint shows the plain look.
  void Stop(duPlugin* plugin);
  // The looks of a running fade: the outgoing look and the incoming one without text at their
  // alphas, then the incoming look's text at `alpha`.
  void DrawLooks(duStyleGroup* group, HDC dc, const RECT& rect, LPCWSTR text, int alpha) const;
};

}  // namespace vexo::guibase
