// The grid lists' process-wide defaults and shared pens and fonts.
#include "ui/windowbase/modules/list_defaults.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/font.h"

namespace {

// A width of 0 lets GDI choose the width that suits the height, and a positive height is the cell
// height, not the character height.
HFONT make_font(const WCHAR* face, int height, LONG weight) {
  return CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// Called once per set, so the window and window-less sets hold separate handles and replacing a
// pen in one leaves the other as it was.
tagListSharedObjects make_set() {
  return {CreatePen(PS_SOLID, 1, 0x8C8C8C), CreatePen(PS_SOLID, 1, 0x636363), make_font(u"宋体", 16, FW_NORMAL),
          make_font(u"System", 14, FW_BOLD)};
}

// Made when the library loads; every object ever shared is deleted when it unloads.
struct SharedState {
  tagListDefaults defaults;
  tagListSharedObjects window = make_set();
  tagListSharedObjects windowless = make_set();
  std::vector<HGDIOBJ> retired;

  // A handle is null when its creation failed, hence the test. Replaced objects have left their
  // slot for retired, so no handle is deleted twice.
  ~SharedState() {
    for (const tagListSharedObjects* set : {&window, &windowless}) {
      for (HGDIOBJ o : {HGDIOBJ(set->penBorder), HGDIOBJ(set->penCutapart), HGDIOBJ(set->fontTitle),
                        HGDIOBJ(set->fontData)}) {
        if (o) DeleteObject(o);
      }
    }
    for (HGDIOBJ o : retired) DeleteObject(o);
  }

  // Replaces one object of the window set; the old one is kept for grids that still hold it.
  template <typename H>
  void replace(H& slot, H object) {
    // A failed creation keeps the current object, so a good slot does not turn null.
    if (!object) return;
    if (slot) retired.push_back(slot);
    slot = object;
  }
};

// A function-local static is built on the first call, so a caller in another file's static
// initialisation still finds finished defaults.
SharedState& state() {
  static SharedState s;
  return s;
}

// Built at load, not at first use.
const bool g_built = (state(), true);

}  // namespace

void vexoListWnd_Default_SetBkColor(COLORREF background, COLORREF alternate) {
  state().defaults.colorBk = background;
  state().defaults.colorBkAlt = alternate;
}

// tagListDefaults holds no border colour; the pen alone carries it to new grids.
void vexoListWnd_Default_SetBorderColor(COLORREF color) {
  state().replace(state().window.penBorder, CreatePen(PS_SOLID, 1, color));
}

// Sets colour and pen together because a grid copies the colour for its header frame and takes the
// pen separately.
void vexoListWnd_Default_SetCutapartColor(COLORREF color) {
  state().defaults.colorCutapart = color;
  state().replace(state().window.penCutapart, CreatePen(PS_SOLID, 1, color));
}

void vexoListWnd_Default_SetTitleColor(COLORREF first, COLORREF second) {
  state().defaults.colorTitle = first;
  state().defaults.colorTitle2 = second;
}

void vexoListWnd_Default_SetColumnHeight(int height) {
  if (height >= 1) state().defaults.heightTitle = height;
}

void vexoListWnd_Default_SetDataHeight(int height) {
  if (height >= 1) state().defaults.heightData = height;
}

void vexoListWnd_Default_SetTitleFont(const WCHAR* face, int height) {
  if (face) state().replace(state().window.fontTitle, make_font(face, height, FW_NORMAL));
}

// The data font starts bold, so a replacement also changes its weight to normal. A null face
// changes nothing.
void vexoListWnd_Default_SetFont(const WCHAR* face, int height) {
  if (face) state().replace(state().window.fontData, make_font(face, height, FW_NORMAL));
}

namespace vexo::windowbase {

const tagListDefaults& list_defaults() { return state().defaults; }

const tagListSharedObjects& list_shared_objects(bool windowless) {
  return windowless ? state().windowless : state().window;
}

// Also searches the retired objects: a grid made before a replacement still holds the old handle
// and must not delete it.
bool list_is_shared(HGDIOBJ object) {
  if (!object) return false;
  const SharedState& s = state();
  for (const tagListSharedObjects* set : {&s.window, &s.windowless}) {
    if (object == set->penBorder || object == set->penCutapart || object == set->fontTitle ||
        object == set->fontData) {
      return true;
    }
  }
  return std::find(s.retired.begin(), s.retired.end(), object) != s.retired.end();
}

}  // namespace vexo::windowbase
