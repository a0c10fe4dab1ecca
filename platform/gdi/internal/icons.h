// Icons and cursors inside the GDI area: making them from decoded pictures, the shared system
// cursors, and drawing them. The display layer reads a cursor's picture and system id from the
// Icon object (lookup_as<Icon>).
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/icon.h"
#include "platform/gdi/image.h"
#include "platform/gdi/internal/gdi_objects.h"

namespace vexo::gdi {

// An icon or cursor of the frame's picture at width x height (scaled when the picture's size
// differs), its mask taken from `mask` (1 = transparent, picture size) or, without one, from
// alpha 0; the hot spot is scaled along.
std::shared_ptr<Icon> make_icon(const Image& picture, const std::vector<uint8_t>* mask, int width, int height,
                                bool is_icon, POINT hotspot);

// The shared system cursor of an IDC_* number, or null for a number we do not have.
HCURSOR system_cursor(int id);
// The shared IDI_APPLICATION icon.
HICON application_icon();

}  // namespace vexo::gdi
