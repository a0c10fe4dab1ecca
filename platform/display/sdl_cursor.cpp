// The SDL2 display's pointer shape: a system cursor (IDC_*) as SDL's cursor of that kind, any
// other cursor as a colour cursor made from its picture and mask.
#include <algorithm>

#include "platform/display/sdl_display.h"
#include "platform/gdi/internal/gdi_objects.h"

namespace vexo::display {
namespace {

SDL_SystemCursor system_kind(int idc) {
  switch (idc) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// An SDL colour cursor of the icon's picture: its premultiplied colours back to straight ones,
// transparent where the mask says so.
SDL_Cursor* colour_cursor(const gdi::Icon& icon) {
  if (icon.width <= 0 || icon.height <= 0 || icon.color.size() != static_cast<size_t>(icon.width) * icon.height) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  for (int y = 0; y < icon.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < icon.width; ++x) {
      const size_t i = static_cast<size_t>(y) * icon.width + x;
      const uint32_t p = icon.color[i];
      const uint32_t a = (i < icon.mask.size() && icon.mask[i]) ? 0 : p >> 24;
      uint32_t out = a << 24;
      for (int shift = 0; shift < 24 && a; shift += 8) out |= std::min<uint32_t>(((p >> shift) & 0xFF) * 255 / a, 255) << shift;
      row[x] = out;
    }
  }
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, icon.hotspot.x, icon.hotspot.y);
  SDL_FreeSurface(surface);
  return cursor;
}

}  // namespace

void SdlDisplay::apply_cursor(HCURSOR handle) {
  auto icon = gdi::lookup_as<gdi::Icon>(handle);
  if (!icon) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_Cursor* cursor = nullptr;
  SDL_Cursor* replaced_colour = nullptr;
  if (icon->system_id != 0) {
    const SDL_SystemCursor kind = system_kind(icon->system_id);
    SDL_Cursor*& cached = system_cursors_[kind];
    if (!cached) cached = SDL_CreateSystemCursor(kind);
    cursor = cached;
    replaced_colour = colour_cursor_;
    colour_cursor_ = nullptr;
  } else if ((cursor = colour_cursor(*icon))) {
    replaced_colour = colour_cursor_;
    colour_cursor_ = cursor;
  }
  if (cursor) SDL_SetCursor(cursor);
  SDL_ShowCursor(SDL_ENABLE);
  if (replaced_colour) SDL_FreeCursor(replaced_colour);
}

}  // namespace vexo::display
