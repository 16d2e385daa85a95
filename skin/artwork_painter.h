#pragma once

#include <cairo.h>

#include "package/images.h"
#include "skin/bitmap_surface.h"

// How the launcher artwork is painted, with cairo alone: the translucent
// window paints itself with it, and launcher-pack's preview paints the same
// pixels without a display.

// A surface over the image's premultiplied pixels, without a copy: it draws
// from them as long as the image lives unchanged. Null for an empty image.
CairoSurfacePtr ArtworkSurface(Image& image);

// Paints the artwork at the origin of `cr` as the whole content beneath the
// controls: its pixels replace what was there, alpha included.
void PaintArtwork(cairo_t* cr, cairo_surface_t* artwork);
