#include "skin/artwork_painter.h"

CairoSurfacePtr ArtworkSurface(Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return nullptr;
  }
  // The artwork is premultiplied ARGB in native words, which is cairo's
  // ARGB32 layout.
  return CairoSurfacePtr(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, image.width,
      image.height, image.width * 4));
}

void PaintArtwork(cairo_t* cr, cairo_surface_t* artwork) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, artwork, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}
