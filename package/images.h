#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The bitmap form of a package picture, for plain pixel copies (button faces,
// the sprite sheet, the logo). Rows run top-down, pixels are stored B, G, R
// and, at 32 bits, A. A PNG with transparency becomes 32 bits with its alpha
// unchanged (straight, not premultiplied); a PNG without it becomes 24 bits,
// except one with 16-bit samples, which becomes 32 bits without alpha.
struct Bitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // 24 or 32
  bool hasAlpha = false;
  int stride = 0;  // bytes per row, a multiple of 4
  std::vector<uint8_t> bits;

  int BytesPerPixel() const { return bitsPerPixel / 8; }
  const uint8_t* Pixel(int x, int y) const {
    return bits.data() + static_cast<size_t>(y) * stride +
           static_cast<size_t>(x) * BytesPerPixel();
  }
};

// The image-object form, for per-pixel-alpha composition (the launcher
// artwork): premultiplied ARGB in native 32-bit words, rows top-down with no
// padding, ready to wrap in a cairo ARGB32 surface. A picture that did not
// decode is empty.
// Allocates like std::allocator but leaves elements made without a value
// uninitialised: a decoder writes every pixel of a picture of megabytes, and
// zero-filling it first would cost as much again in memory traffic.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

struct Image {
  int width = 0;
  int height = 0;
  // `resize` leaves new pixels undefined; `assign` sets them.
  std::vector<uint32_t, UninitialisedAllocator<uint32_t>> pixels;

  bool IsEmpty() const { return pixels.empty(); }
};

// Decoders for PNG bytes; `why` says what was wrong with a PNG that fails.
// Pixel values are the stored ones: chunks that describe a colour space
// (gAMA, cHRM, iCCP, sRGB) are ignored, palettes and grey are spelled out,
// and 16-bit samples are scaled to 8 bits.
bool DecodePngBitmap(std::span<const uint8_t> png, Bitmap* bitmap, std::string* why);
// Whether `bytes` start with the PNG signature.
bool IsPngData(std::string_view bytes);
bool DecodePngImage(std::span<const uint8_t> png, Image* image, std::string* why);

// Encodes width x height pixels stored B, G, R and, when `alpha`, A (straight),
// rows top-down without padding, as PNG bytes (RGBA or RGB). Used to make
// package pictures: the sample artwork, test and benchmark fixtures.
bool EncodePng(int width, int height, bool alpha, const std::vector<uint8_t>& pixels,
               std::string* png);

// A width x height bitmap of `source`'s format holding the rectangle at (x, y),
// copied unchanged (alpha included). Parts of the rectangle outside `source`
// come out as zero bytes. A size of 0 or less on either side, or one larger
// than any picture the decoders accept, gives an empty (0 x 0) bitmap.
Bitmap CutBitmap(const Bitmap& source, int x, int y, int width, int height);
