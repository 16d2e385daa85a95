/*
 * Copies a bitmap into a new cairo RGB24 surface, packing each pixel's bytes into one native
 * 32-bit word.
 */
#include "skin/bitmap_surface.h"

#include <cstdint>

CairoSurfacePtr OpaqueSurface(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.bits.empty()) return nullptr;
  CairoSurfacePtr surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height));
  // On failure cairo returns an error surface rather than null, so the status must be asked.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < bitmap.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < bitmap.width; ++x) {
      const uint8_t* p = bitmap.Pixel(x, y);
      // Bytes 0x10, 0x20, 0x30 become 0xFF302010.
      row[x] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}
