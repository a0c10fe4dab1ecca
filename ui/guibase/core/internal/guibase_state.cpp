#include "ui/guibase/core/internal/guibase_state.h"

#include "platform/gdi/graphics.h"

namespace vexo::guibase {

GuiBaseState& state() {
  static GuiBaseState* const instance = new GuiBaseState;
  return *instance;
}

namespace {

// The library's start and end: the GDI+ token is taken when the library is loaded and given
// back when it is unloaded.
struct LibraryStart {
  LibraryStart() {
    const GdiplusStartupInput input;
    GdiplusStartup(&state().gdiplus_token, &input, nullptr);
  }
  ~LibraryStart() { GdiplusShutdown(state().gdiplus_token); }
};

const LibraryStart library_start;

}  // namespace

}  // namespace vexo::guibase
