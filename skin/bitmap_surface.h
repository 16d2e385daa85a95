#pragma once

#include <cairo.h>

#include <memory>

#include "package/images.h"

struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

// An opaque copy of `bitmap` (24 or 32 bits, B G R [A] top-down) for plain
// pixel copies: its alpha is not used. Null for an empty bitmap or when
// cairo cannot make the surface.
CairoSurfacePtr OpaqueSurface(const Bitmap& bitmap);
