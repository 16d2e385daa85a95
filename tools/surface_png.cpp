/*
 * Turns cairo's 32-bit pixels into the byte buffer that EncodePng takes: it checks the surface,
 * undoes the premultiplied alpha and packs the rows without cairo's stride padding.
 */
#include "surface_png.h"

#include <cstdint>
#include <vector>

#include "package/images.h"

bool SurfacePng(cairo_surface_t* surface, bool alpha, std::string* png) {
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  // Pending drawing must reach the pixel memory before it is read directly.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const bool hasAlpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data || width <= 0 || height <= 0) return false;
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      // RGB24 leaves the top byte undefined, so such pixels count as opaque.
      const unsigned a = hasAlpha ? p >> 24 : 0xFF;
      unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Cairo keeps colours premultiplied; PNG wants them straight.
      if (a != 0 && a != 0xFF) {
        // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
      }
      uint8_t* out = pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
      // Bytes go out blue first, alpha last.
      out[0] = static_cast<uint8_t>(b);
      out[1] = static_cast<uint8_t>(g);
      out[2] = static_cast<uint8_t>(r);
      if (alpha) out[3] = static_cast<uint8_t>(a);
    }
  }
  return EncodePng(width, height, alpha, pixels, png);
}
