#include "images.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Pictures larger than this are refused rather than allocated: no artwork
// comes near it, and a damaged header must not exhaust memory.
constexpr uint64_t kMaxPixels = 64u * 1024 * 1024;

// Decodes into 8-bit samples in `format` (a PNG_FORMAT_* value).
bool DecodeRaw(std::span<const uint8_t> png, png_uint_32 format, std::vector<uint8_t>* out,
               int* width, int* height, std::string* why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    if (why) *why = std::string("not a PNG: ") + image.message;
    return false;
  }
  if (image.width == 0 || image.height == 0 ||
      uint64_t{image.width} * image.height > kMaxPixels) {
    png_image_free(&image);
    if (why) *why = "picture size out of range";
    return false;
  }
  image.format = format;
  out->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->data(), 0, nullptr)) {
    if (why) *why = std::string("damaged PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

}  // namespace

bool DecodePngBitmap(std::span<const uint8_t> png, Bitmap* bitmap, std::string* why) {
  // Peek at the source format first: it decides the bitmap's depth.
  png_image probe;
  std::memset(&probe, 0, sizeof probe);
  probe.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&probe, png.data(), png.size())) {
    if (why) *why = std::string("not a PNG: ") + probe.message;
    return false;
  }
  const png_uint_32 source = probe.format;
  png_image_free(&probe);
  const bool alpha = (source & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool wide = (source & PNG_FORMAT_FLAG_LINEAR) != 0;

  std::vector<uint8_t> raw;
  int width = 0, height = 0;
  const png_uint_32 format = (alpha || wide) ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  if (!DecodeRaw(png, format, &raw, &width, &height, why)) return false;

  Bitmap result;
  result.width = width;
  result.height = height;
  result.bitsPerPixel = (alpha || wide) ? 32 : 24;
  result.hasAlpha = alpha;
  const int rowBytes = width * result.BytesPerPixel();
  result.stride = (rowBytes + 3) & ~3;
  if (result.stride == rowBytes) {
    result.bits = std::move(raw);
  } else {
    result.bits.assign(static_cast<size_t>(result.stride) * height, 0);
    for (int y = 0; y < height; ++y) {
      std::memcpy(result.bits.data() + static_cast<size_t>(y) * result.stride,
                  raw.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
    }
  }
  *bitmap = std::move(result);
  return true;
}

bool DecodePngImage(std::span<const uint8_t> png, Image* image, std::string* why) {
  // Decoded straight into the image's own words, then premultiplied in place:
  // the artwork is large, and every extra full-size buffer costs time.
  png_image source;
  std::memset(&source, 0, sizeof source);
  source.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&source, png.data(), png.size())) {
    if (why) *why = std::string("not a PNG: ") + source.message;
    return false;
  }
  if (source.width == 0 || source.height == 0 ||
      uint64_t{source.width} * source.height > kMaxPixels) {
    png_image_free(&source);
    if (why) *why = "picture size out of range";
    return false;
  }
  source.format = PNG_FORMAT_BGRA;
  Image result;
  result.width = static_cast<int>(source.width);
  result.height = static_cast<int>(source.height);
  result.pixels.resize(static_cast<size_t>(result.width) * result.height);
  if (!png_image_finish_read(&source, nullptr, result.pixels.data(), 0, nullptr)) {
    if (why) *why = std::string("damaged PNG: ") + source.message;
    png_image_free(&source);
    return false;
  }
  for (uint32_t& word : result.pixels) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&word);
    const uint32_t a = p[3];
    if (a == 255) {
      word = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      continue;
    }
    auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
    word = (a << 24) | (premultiply(p[2]) << 16) | (premultiply(p[1]) << 8) | premultiply(p[0]);
  }
  *image = std::move(result);
  return true;
}

bool EncodePng(int width, int height, bool alpha, const std::vector<uint8_t>& pixels,
               std::string* png) {
  const size_t channels = alpha ? 4 : 3;
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * channels) {
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
    return false;
  }
  png->assign(size, '\0');
  if (!png_image_write_to_memory(&image, png->data(), &size, 0, pixels.data(), 0, nullptr)) {
    return false;
  }
  png->resize(size);
  return true;
}

Bitmap CutBitmap(const Bitmap& source, int x, int y, int width, int height) {
  Bitmap cut;
  cut.width = std::max(width, 0);
  cut.height = std::max(height, 0);
  // Configured sizes can be anything; no real piece is larger than this.
  if (uint64_t{static_cast<uint32_t>(cut.width)} * static_cast<uint32_t>(cut.height) > kMaxPixels) {
    cut.width = cut.height = 0;
  }
  cut.bitsPerPixel = source.bitsPerPixel;
  cut.hasAlpha = source.hasAlpha;
  const int bpp = source.BytesPerPixel();
  cut.stride = (cut.width * bpp + 3) & ~3;
  cut.bits.assign(static_cast<size_t>(cut.stride) * cut.height, 0);
  if (bpp == 0) return cut;
  // 64-bit arithmetic: configured offsets may be anything.
  const int64_t left = x, top = y;
  const int64_t first = std::max<int64_t>(0, -left);
  const int64_t last = std::min<int64_t>(cut.width, int64_t{source.width} - left);
  for (int row = 0; row < cut.height && first < last; ++row) {
    const int64_t sy = top + row;
    if (sy < 0 || sy >= source.height) continue;
    std::memcpy(cut.bits.data() + static_cast<size_t>(row) * cut.stride + first * bpp,
                source.Pixel(static_cast<int>(left + first), static_cast<int>(sy)),
                static_cast<size_t>(last - first) * bpp);
  }
  return cut;
}
