#include "images.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Pictures larger than this are refused rather than allocated: no artwork
// comes near it, and a damaged header must not exhaust memory.
constexpr uint64_t kMaxPixels = 64u * 1024 * 1024;

// The chunks that say how to convert colours for a display. The artwork is
// shown as its bytes say, so libpng is told to skip them altogether: 4 letters
// and a zero byte each.
constexpr png_byte kColourSpaceChunks[] = "gAMA\0cHRM\0iCCP\0sRGB";
constexpr int kColourSpaceChunkCount = 4;

// A PNG read with libpng's own reader rather than its simplified API, which
// converts every picture to sRGB using these chunks. Only the transforms
// asked for here touch the samples.
//
// libpng reports errors by a long jump back to the operation that called it:
// each operation sets its jump point before calling libpng, and the frames
// the jump skips (libpng's and the callbacks below) hold nothing that needs
// destroying.
class PngReader {
 public:
  explicit PngReader(std::span<const uint8_t> png) : bytes_(png) {}
  ~PngReader() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  // Reads the header: size, depth, and whether the picture has transparency.
  bool Start(std::string* why) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) return Failed(why, "out of memory");
    if (setjmp(png_jmpbuf(png_))) return Failed(why, std::string("not a PNG: ") + error_);
    png_set_read_fn(png_, this, Read);
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kColourSpaceChunks,
                                kColourSpaceChunkCount);
    png_read_info(png_, info_);
    width_ = png_get_image_width(png_, info_);
    height_ = png_get_image_height(png_, info_);
    const int type = png_get_color_type(png_, info_);
    hasAlpha_ = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png_, info_, PNG_INFO_tRNS);
    wide_ = png_get_bit_depth(png_, info_) == 16;
    if (width_ == 0 || height_ == 0 || uint64_t{width_} * height_ > kMaxPixels) {
      return Failed(why, "picture size out of range");
    }
    return true;
  }

  int Width() const { return static_cast<int>(width_); }
  int Height() const { return static_cast<int>(height_); }
  bool HasAlpha() const { return hasAlpha_; }
  bool Wide() const { return wide_; }

  // Decodes into rows of `stride` bytes at `pixels`: 8-bit samples B, G, R,
  // then, when `channels` is 4, the picture's alpha (255 where it has none).
  // Palettes, grey and transparent colours become these samples; 16-bit
  // samples are scaled to 8 bits. Nothing else changes a value. `finishRow`,
  // when given, sees each row once it is final: straight after decoding it,
  // while it is still in the cache, unless the picture is interlaced.
  bool ReadPixels(int channels, uint8_t* pixels, size_t stride, std::string* why,
                  void (*finishRow)(uint8_t* row, size_t width) = nullptr) {
    if (channels == 3 && hasAlpha_) return Failed(why, "transparency needs 4 channels");
    std::vector<png_bytep> rows(height_);
    for (png_uint_32 y = 0; y < height_; ++y) rows[y] = pixels + y * stride;
    if (setjmp(png_jmpbuf(png_))) return Failed(why, std::string("damaged PNG: ") + error_);
    png_set_expand(png_);
    png_set_scale_16(png_);
    png_set_gray_to_rgb(png_);
    png_set_bgr(png_);
    if (channels == 4 && !hasAlpha_) png_set_filler(png_, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    if (png_get_rowbytes(png_, info_) != size_t{width_} * channels) {
      return Failed(why, "unexpected sample layout");
    }
    // Chunks after the image data are of no use here and are not read.
    if (passes == 1 && finishRow) {
      for (png_uint_32 y = 0; y < height_; ++y) {
        png_read_row(png_, rows[y], nullptr);
        finishRow(rows[y], width_);
      }
      return true;
    }
    png_read_image(png_, rows.data());
    if (finishRow) {
      for (png_uint_32 y = 0; y < height_; ++y) finishRow(rows[y], width_);
    }
    return true;
  }

 private:
  static bool Failed(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
  }

  static void Read(png_structp png, png_bytep data, size_t length) {
    auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
    if (length > self->bytes_.size() - self->position_) png_error(png, "truncated");
    std::memcpy(data, self->bytes_.data() + self->position_, length);
    self->position_ += length;
  }

  static void OnError(png_structp png, png_const_charp message) {
    auto* self = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(self->error_, sizeof self->error_, "%s", message);
    png_longjmp(png, 1);
  }

  static void OnWarning(png_structp, png_const_charp) {}

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  png_uint_32 width_ = 0;
  png_uint_32 height_ = 0;
  bool hasAlpha_ = false;
  bool wide_ = false;
  char error_[160] = "";
};

}  // namespace

bool IsPngData(std::string_view bytes) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  return bytes.substr(0, sizeof kSignature - 1) == std::string_view(kSignature, sizeof kSignature - 1);
}

bool DecodePngBitmap(std::span<const uint8_t> png, Bitmap* bitmap, std::string* why) {
  PngReader reader(png);
  if (!reader.Start(why)) return false;
  // The source's format decides the bitmap's depth; 16-bit samples cannot be
  // held as they are and take 32 bits.
  const bool alpha = reader.HasAlpha();
  Bitmap result;
  result.width = reader.Width();
  result.height = reader.Height();
  result.bitsPerPixel = (alpha || reader.Wide()) ? 32 : 24;
  result.hasAlpha = alpha;
  const size_t rowBytes = static_cast<size_t>(result.width) * result.BytesPerPixel();
  result.stride = static_cast<int>((rowBytes + 3) & ~size_t{3});
  result.bits.assign(static_cast<size_t>(result.stride) * result.height, 0);
  if (!reader.ReadPixels(result.BytesPerPixel(), result.bits.data(), result.stride, why)) {
    return false;
  }
  *bitmap = std::move(result);
  return true;
}

namespace {

// Turns a decoded row of B, G, R, A bytes into premultiplied 0xAARRGGBB words
// in place.
void PremultiplyRow(uint8_t* row, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    uint8_t* p = row + x * 4;
    const uint32_t a = p[3];
    const uint32_t b = p[0], g = p[1], r = p[2];
    uint32_t word;
    if (a == 255) {
      word = 0xFF000000u | (r << 16) | (g << 8) | b;
    } else {
      auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
      word = (a << 24) | (premultiply(r) << 16) | (premultiply(g) << 8) | premultiply(b);
    }
    std::memcpy(p, &word, sizeof word);
  }
}

}  // namespace

bool DecodePngImage(std::span<const uint8_t> png, Image* image, std::string* why) {
  // Decoded straight into the image's own words, each row premultiplied
  // while it is in the cache: the artwork is large, and every extra pass over
  // it, or full-size buffer, costs time.
  PngReader reader(png);
  if (!reader.Start(why)) return false;
  Image result;
  result.width = reader.Width();
  result.height = reader.Height();
  result.pixels.resize(static_cast<size_t>(result.width) * result.height);
  if (!reader.ReadPixels(4, reinterpret_cast<uint8_t*>(result.pixels.data()),
                         static_cast<size_t>(result.width) * 4, why, PremultiplyRow)) {
    return false;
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
  cut.bitsPerPixel = source.bitsPerPixel;
  cut.hasAlpha = source.hasAlpha;
  // Configured sizes can be anything. An empty piece, or one larger than any
  // real piece, is left empty before any size is computed from it.
  if (width <= 0 || height <= 0 || uint64_t{static_cast<uint32_t>(width)} *
                                           static_cast<uint32_t>(height) > kMaxPixels) {
    return cut;
  }
  cut.width = width;
  cut.height = height;
  // 64-bit arithmetic throughout: configured offsets may be anything too.
  const int64_t bpp = source.BytesPerPixel();
  cut.stride = static_cast<int>((int64_t{width} * bpp + 3) & ~int64_t{3});
  cut.bits.assign(static_cast<size_t>(cut.stride) * height, 0);
  // Only a source whose bytes are what its fields say is read.
  if (bpp == 0 || source.width <= 0 || source.height <= 0 ||
      int64_t{source.stride} < int64_t{source.width} * bpp ||
      source.bits.size() < static_cast<size_t>(source.stride) * source.height) {
    return cut;
  }
  const int64_t left = x, top = y;
  const int64_t first = std::max<int64_t>(0, -left);
  const int64_t last = std::min<int64_t>(width, int64_t{source.width} - left);
  for (int64_t row = 0; row < height && first < last; ++row) {
    const int64_t sy = top + row;
    if (sy < 0 || sy >= source.height) continue;
    std::memcpy(cut.bits.data() + row * cut.stride + first * bpp,
                source.bits.data() + sy * source.stride + (left + first) * bpp,
                static_cast<size_t>((last - first) * bpp));
  }
  return cut;
}
