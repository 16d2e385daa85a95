#include "skin/win32/gdi_bitmap.h"

#include <cstring>

namespace {

// A top-down section (negative height), so that rows keep the order the
// decoder gives them.
GdiBitmap TopDownSection(int width, int height, int bitsPerPixel, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
  info.bmiHeader.biCompression = BI_RGB;
  return GdiBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
}

}  // namespace

GdiBitmap DibFromBitmap(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return nullptr;
  if (bitmap.bitsPerPixel != 24 && bitmap.bitsPerPixel != 32) return nullptr;
  void* bits = nullptr;
  GdiBitmap section = TopDownSection(bitmap.width, bitmap.height, bitmap.bitsPerPixel, &bits);
  if (!section) return nullptr;
  // A section's rows are padded to 4 bytes, as the decoder's are.
  const size_t stride = ((static_cast<size_t>(bitmap.width) * bitmap.bitsPerPixel + 31) / 32) * 4;
  const size_t rowBytes = static_cast<size_t>(bitmap.width) * bitmap.BytesPerPixel();
  for (int y = 0; y < bitmap.height; ++y) {
    const size_t from = static_cast<size_t>(y) * bitmap.stride;
    if (from + rowBytes > bitmap.bits.size()) break;
    std::memcpy(static_cast<uint8_t*>(bits) + y * stride, bitmap.bits.data() + from, rowBytes);
  }
  GdiFlush();
  return section;
}

GdiBitmap DibFromImage(const Image& image) {
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() < count) return nullptr;
  void* bits = nullptr;
  GdiBitmap section = TopDownSection(image.width, image.height, 32, &bits);
  if (!section) return nullptr;
  // Premultiplied ARGB in native words is B, G, R, A in memory, which is
  // what the layered update reads.
  std::memcpy(bits, image.pixels.data(), count * sizeof(uint32_t));
  GdiFlush();
  return section;
}
