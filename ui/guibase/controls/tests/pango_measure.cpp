/*
 * Lays out a string with Pango on a font map of its own and returns the logical width in whole
 * pixels. Everything created for the call is released before it returns, so no call depends on an
 * earlier one.
 */
#include "ui/guibase/controls/tests/pango_measure.h"

#include <pango/pangocairo.h>

namespace control_test {

int pango_width(const std::string& utf8, const char* family, int pixels) {
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(map);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_from_string(family);
  // Absolute sizes are in Pango units, 1024 to the pixel, so 12 pixels become 12288.
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(context);
  g_object_unref(map);
  return width;
}

}  // namespace control_test
