// The whole GDI of the platform layer in one include: DCs, objects and bitmaps (dc.h), lines,
// shapes and block transfers (draw.h), regions (region.h), fonts and text (font.h), icons,
// cursors and resources (icon.h), raw data resources (data_resource.h), pictures (image.h) and
// the GDI+ stand-in (graphics.h).
#pragma once

#include "platform/gdi/data_resource.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/graphics.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/image.h"
#include "platform/gdi/region.h"
