/*
 * Checks how PNG bytes become the two picture forms, a Bitmap with straight alpha and an Image of
 * premultiplied 32-bit words, and how CutBitmap takes pieces out of a Bitmap. Input comes either
 * from MakeTestPng, whose pixels follow a known pattern, or from HandMadePng, which joins chunks
 * built by the small helpers before it so that the stored samples are known exactly. The pixel
 * tests decode and compare with those samples; the cut tests decode a sheet first, then compare
 * the piece with the sheet or with zeros. The last test reaches the same decoding through a
 * PackageReader and looks at the Failure it fills in.
 */
#include "package/images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstring>

#include "package/messages.h"
#include "package/package_reader.h"
#include "support/test_package.h"

namespace {

// The span points into the string and owns nothing, so the string must outlive it. A temporary, as
// in Bytes(MakeTestPng(...)), lives until the end of the full expression, which is long enough for
// the call it is passed to; a span of it kept in a variable would dangle.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Most significant byte first, as PNG stores its integers; each cast keeps the low 8 bits.
// Be32(300) gives the bytes 0, 0, 1, 44. The braces build the string from a list of characters, so
// zero bytes stay in it.
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The length field counts the data alone, while the CRC covers the type and the data. An empty
// chunk such as IEND therefore has length 0 and a CRC over its four type bytes.
std::string Chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
  return Be32(static_cast<uint32_t>(data.size())) + body + Be32(static_cast<uint32_t>(crc));
}

std::string Deflate(const std::string& bytes) {
  // compressBound gives the worst-case size for the buffer. compress then replaces it with the
  // size really used, and the string is cut to that so that no padding ends up in the chunk.
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                     reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()),
            Z_OK);
  out.resize(size);
  return out;
}

// A PNG written chunk by chunk, so that a test controls every chunk in it.
// `samples` holds the pixels row by row as the PNG stores them (8 or 16 bits
// per sample, big-endian), without filter bytes; `chunks` go before the image
// data. Interlaced pictures are split into their seven Adam7 passes here.
std::string HandMadePng(int width, int height, int depth, int colorType,
                        const std::string& samples, const std::string& chunks,
                        bool interlaced = false) {
  // Samples per pixel, indexed by the PNG colour type: 0 grey, 2 RGB, 3 palette index, 4 grey with
  // alpha, 6 RGBA. Types 1 and 5 do not exist in PNG, hence their zeros.
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  // RGBA at 16 bits takes 4 * 16 / 8 = 8 bytes. The division needs a depth of 8 or 16: one 4-bit
  // sample would round down to 0 bytes.
  const int pixelBytes = channels[colorType] * depth / 8;
  std::string raw;
  // Appends the rows of the sub-picture that starts at (x0, y0) and takes every dx-th column and
  // dy-th row. Each row gets a leading filter byte 0, which in PNG means unfiltered. A pass
  // without columns adds nothing, not even the filter byte, because a decoder expects no rows for
  // it.
  auto addPass = [&](int x0, int y0, int dx, int dy) {
    for (int y = y0; y < height; y += dy) {
      std::string row;
      for (int x = x0; x < width; x += dx) {
        row += samples.substr(static_cast<size_t>(y * width + x) * pixelBytes, pixelBytes);
      }
      if (!row.empty()) raw += '\0' + row;
    }
  };
  if (interlaced) {
    // First column, first row, column step and row step of each pass, in the order the decoder
    // reads them. For a 3x3 picture the second pass starts at column 4 and the third at row 4, so
    // both are empty; the other five carry 1, 1, 2, 2 and 3 pixels, together 9.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : passes) addPass(p[0], p[1], p[2], p[3]);
  } else {
    addPass(0, 0, 1, 1);
  }
  // The two zero characters are the compression and filter methods, for which PNG defines the
  // value 0; the last byte selects Adam7 interlacing. They are added as characters because a "\0"
  // literal would append nothing.
  const std::string header = Be32(width) + Be32(height) + static_cast<char>(depth) +
                             static_cast<char>(colorType) + '\0' + '\0' +
                             static_cast<char>(interlaced ? 1 : 0);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + chunks +
         Chunk("IDAT", Deflate(raw)) + Chunk("IEND", "");
}

// The chunk stores the file gamma as an integer: 100000 is 1.0, and 45455 is 1/2.2, the value of a
// picture made for a 2.2 display.
std::string Gamma(uint32_t timesHundredThousand) {
  return Chunk("gAMA", Be32(timesHundredThousand));
}

TEST(Images, BitmapFormKeepsStraightAlphaAndUses24BitsWithoutIt) {
  Bitmap withAlpha, without;
  std::string why;
  ASSERT_TRUE(DecodePngBitmap(Bytes(MakeTestPng(260, 120, true)), &withAlpha, &why)) << why;
  EXPECT_EQ(withAlpha.bitsPerPixel, 32);
  EXPECT_TRUE(withAlpha.hasAlpha);
  // Pixel (10, 5): B = 10, G = 5, R = 15, A = 245, not premultiplied.
  const uint8_t* p = withAlpha.Pixel(10, 5);
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(p[1], 5);
  EXPECT_EQ(p[2], 15);
  EXPECT_EQ(p[3], 245);

  ASSERT_TRUE(DecodePngBitmap(Bytes(MakeTestPng(17, 3, false)), &without, &why)) << why;
  EXPECT_EQ(without.bitsPerPixel, 24);
  EXPECT_FALSE(without.hasAlpha);
  EXPECT_EQ(without.stride, 52);  // 17 * 3 rounded up to a multiple of 4
  // The last pixel of the last row, so a wrong stride would show here. Byte 2 is red, which in
  // this pattern is x + y = 16 + 2.
  EXPECT_EQ(without.Pixel(16, 2)[2], 18);
}

TEST(Images, ImageFormIsPremultiplied) {
  Image image;
  std::string why;
  ASSERT_TRUE(DecodePngImage(Bytes(MakeTestPng(200, 2, true)), &image, &why)) << why;
  ASSERT_EQ(image.width, 200);
  // Pixel (100, 1): B = 100, G = 1, R = 101, A = 155.
  uint32_t px = image.pixels[1 * 200 + 100];
  EXPECT_EQ(px >> 24, 155u);
  // Adding 127 before dividing by 255 rounds to the nearest value. For blue, 100 * 155 / 255 is
  // 60.78: the expected value is 61, where plain truncation would give 60.
  EXPECT_EQ((px >> 16) & 0xff, (101u * 155 + 127) / 255);
  EXPECT_EQ(px & 0xff, (100u * 155 + 127) / 255);
}

// Pictures show what their bytes say: chunks that describe the colour space
// (gAMA, cHRM, sRGB, iCCP) change no pixel value, and neither do the
// conversions to the bitmap's and the image's formats.
TEST(Images, PixelValuesAreTheStoredOnes) {
  // An iCCP chunk is a profile name, its zero terminator, a compression method byte and the
  // deflated profile. The explicit length 8 keeps both zero bytes after the six letters. The
  // profile itself is 200 equal bytes, not a usable one, and the pixels must come out unchanged
  // all the same.
  const std::string iccProfile = Chunk(
      "iCCP", std::string("camera\0\0", 8) + Deflate(std::string(200, '\x11')));
  const std::string chromaticities =
      Chunk("cHRM", Be32(31270) + Be32(32900) + Be32(64000) + Be32(33000) + Be32(30000) +
                        Be32(60000) + Be32(15000) + Be32(6000));
  // Three pixels with alpha 0x64, 0xff and 0. The length is given because the last byte is zero.
  // The fully transparent pixel keeps its colour ff fe 01 in the bitmap, while premultiplying
  // turns the image's word into 0.
  const std::string threeRgba = std::string("\x80\x40\xc8\x64" "\x0a\x14\x1e\xff"
                                            "\xff\xfe\x01\x00", 12);
  // The same values at 16 bits: each byte repeated (v * 257).
  std::string threeRgba16, threeRgb16;
  // Every fourth byte is alpha, which the RGB variant leaves out.
  for (size_t i = 0; i < threeRgba.size(); ++i) {
    threeRgba16 += std::string(2, threeRgba[i]);
    if (i % 4 != 3) threeRgb16 += std::string(2, threeRgba[i]);
  }
  std::string nineRgba;
  // Each pixel has its own red, green and alpha, so one put in the wrong place by the interlacing
  // is noticed. The largest value is 200, at i = 0, for green and 30 + 25 * 8 = 230 for alpha, so
  // nothing wraps.
  for (int i = 0; i < 9; ++i) {
    nineRgba += std::string{static_cast<char>(20 * i), static_cast<char>(200 - 7 * i),
                            static_cast<char>(128), static_cast<char>(30 + 25 * i)};
  }
  struct Case {
    const char* name;
    std::string png;
    // Depth and alpha are separate expectations: the 16-bit RGB case must give 32 bits per pixel
    // with hasAlpha false and a fourth byte of 0xff.
    int bitsPerPixel;
    bool hasAlpha;
    std::string rgba;  // what every pixel must decode to, R, G, B, A
  } cases[] = {
      {"RGBA, gamma 1.0", HandMadePng(3, 1, 8, 6, threeRgba, Gamma(100000)), 32, true,
       threeRgba},
      {"RGBA, sRGB", HandMadePng(3, 1, 8, 6, threeRgba, Chunk("sRGB", std::string(1, '\0'))),
       32, true, threeRgba},
      {"RGBA, ICC profile", HandMadePng(3, 1, 8, 6, threeRgba, iccProfile), 32, true,
       threeRgba},
      {"RGB, gamma 1.0 and chromaticities",
       HandMadePng(1, 1, 8, 2, "\x80\x40\xc8", Gamma(100000) + chromaticities), 24, false,
       "\x80\x40\xc8\xff"},
      {"RGBA 16 bits, gamma 1.0", HandMadePng(3, 1, 16, 6, threeRgba16, Gamma(100000)), 32,
       true, threeRgba},
      {"RGB 16 bits, gamma 1.0: 32 bits without alpha",
       HandMadePng(3, 1, 16, 2, threeRgb16, Gamma(100000)), 32, false,
       std::string("\x80\x40\xc8\xff" "\x0a\x14\x1e\xff" "\xff\xfe\x01\xff", 12)},
      {"palette with transparency, gamma 1.0",
       HandMadePng(3, 1, 8, 3, std::string("\x02\x00\x01", 3),
                   Gamma(100000) +
                       Chunk("PLTE", std::string("\x80\x40\xc8\x0a\x14\x1e\xff\xfe\x01", 9)) +
                       Chunk("tRNS", std::string("\x64\xff", 2))),
       32, true, std::string("\xff\xfe\x01\xff" "\x80\x40\xc8\x64" "\x0a\x14\x1e\xff", 12)},
      {"grey, gamma 1.0", HandMadePng(2, 1, 8, 0, "\x30\xd0", Gamma(100000)), 24, false,
       "\x30\x30\x30\xff\xd0\xd0\xd0\xff"},
      {"grey with a transparent value", HandMadePng(2, 1, 8, 0, "\x30\xd0",
                                                    Chunk("tRNS", std::string("\x00\xd0", 2))),
       32, true, std::string("\x30\x30\x30\xff\xd0\xd0\xd0\x00", 8)},
      {"grey and alpha, gamma 2.2", HandMadePng(1, 1, 8, 4, "\x30\x64", Gamma(45455)), 32, true,
       "\x30\x30\x30\x64"},
      {"interlaced RGBA, gamma 1.0", HandMadePng(3, 3, 8, 6, nineRgba, Gamma(100000), true), 32,
       true, nineRgba},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap;
    std::string why;
    // An ASSERT leaves the whole test, so a picture that does not decode also ends the cases after
    // it.
    ASSERT_TRUE(DecodePngBitmap(Bytes(c.png), &bitmap, &why)) << why;
    EXPECT_EQ(bitmap.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(bitmap.hasAlpha, c.hasAlpha);
    Image image;
    ASSERT_TRUE(DecodePngImage(Bytes(c.png), &image, &why)) << why;
    ASSERT_EQ(image.width, bitmap.width);
    // Four expected bytes for each pixel. The check must come before the loops, which index c.rgba
    // by the decoded size.
    ASSERT_EQ(static_cast<size_t>(bitmap.width) * bitmap.height * 4, c.rgba.size());
    for (int y = 0; y < bitmap.height; ++y) {
      for (int x = 0; x < bitmap.width; ++x) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
        const uint8_t* want =
            reinterpret_cast<const uint8_t*>(c.rgba.data()) + (y * bitmap.width + x) * 4;
        const uint8_t* got = bitmap.Pixel(x, y);
        // The bitmap stores B, G, R, the expectations R, G, B, hence the crossed indexes.
        EXPECT_EQ(got[0], want[2]);
        EXPECT_EQ(got[1], want[1]);
        EXPECT_EQ(got[2], want[0]);
        // A 24-bit pixel has three bytes; got[3] would belong to the next pixel or to the row's
        // padding.
        if (c.bitsPerPixel == 32) {
          EXPECT_EQ(got[3], want[3]);
        }
        // The image form premultiplies, and only that.
        auto premultiplied = [&](uint32_t v) { return (v * want[3] + 127) / 255; };
        // The word is alpha, red, green, blue from the top byte down. The pixel 80 40 c8 64 has
        // alpha 100, so 128, 64 and 200 become 50, 25 and 78, and the word is 0x6432194e.
        const uint32_t word = (uint32_t{want[3]} << 24) | (premultiplied(want[0]) << 16) |
                              (premultiplied(want[1]) << 8) | premultiplied(want[2]);
        EXPECT_EQ(image.pixels[y * image.width + x], word);
      }
    }
  }
}

// Sizes come from the configuration and may be anything: a piece larger than
// any picture is empty, and nothing is computed that overflows.
TEST(Images, CutWithHugeSizesGivesAnEmptyPiece) {
  Bitmap sheet;
  ASSERT_TRUE(DecodePngBitmap(Bytes(MakeTestPng(8, 4, true)), &sheet, nullptr));
  Bitmap narrow;
  ASSERT_TRUE(DecodePngBitmap(Bytes(MakeTestPng(8, 4, false)), &narrow, nullptr));
  struct Case {
    // The sizes are picked for the arithmetic they would break: 1 << 30 pixels of 4 bytes are 2^32
    // bytes, which is 0 in 32 bits, and INT_MAX + (1 << 30) does not fit an int. Some heights are
    // 0 because the row size alone can already overflow.
    int x, y, width, height;
  } cases[] = {
      {0, 0, 1 << 30, 0},        {0, 0, 1 << 30, 1},       {0, 0, INT_MAX, 1},
      {0, 0, INT_MAX, INT_MAX},  {0, 0, 1, INT_MAX},       {0, 0, INT_MIN, 1},
      {INT_MIN, 0, 1 << 30, 2},  {INT_MAX, 0, 1 << 30, 0}, {0, INT_MIN, 2, 1 << 30},
      {0, 0, 715827883, 0},  // 3 bytes a pixel: 2^31 + 1
  };
  for (const Bitmap* source : {&sheet, &narrow}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << source->bitsPerPixel << " bits, " << c.x << "," << c.y
                                      << " " << c.width << "x" << c.height);
      Bitmap piece = CutBitmap(*source, c.x, c.y, c.width, c.height);
      EXPECT_EQ(piece.width, 0);
      EXPECT_EQ(piece.height, 0);
      EXPECT_TRUE(piece.bits.empty());
      EXPECT_EQ(piece.bitsPerPixel, source->bitsPerPixel);
    }
  }
  // Far outside the source, a piece of sane size is all zero bytes.
  Bitmap outside = CutBitmap(sheet, INT_MAX - 1, INT_MIN, 3, 2);
  ASSERT_EQ(outside.bits.size(), static_cast<size_t>(outside.stride) * 2);
  EXPECT_EQ(outside.bits, std::vector<uint8_t>(outside.bits.size(), 0));
}

TEST(Images, CutCopiesPixelsUnchanged) {
  Bitmap sheet;
  ASSERT_TRUE(DecodePngBitmap(Bytes(MakeTestPng(260, 120, true)), &sheet, nullptr));
  Bitmap piece = CutBitmap(sheet, 0, 0, 6, 27);
  EXPECT_EQ(piece.width, 6);
  EXPECT_EQ(piece.height, 27);
  EXPECT_EQ(piece.bitsPerPixel, 32);
  for (int y = 0; y < 27; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Compares pixel by pixel, since rows of the piece and of the sheet have different strides.
      // ASSERT stops at the first difference instead of reporting up to 6 * 27 = 162 of them.
      ASSERT_EQ(0, std::memcmp(piece.Pixel(x, y), sheet.Pixel(x, y), 4));
    }
  }
  Bitmap offset = CutBitmap(sheet, 100, 50, 3, 3);
  EXPECT_EQ(0, std::memcmp(offset.Pixel(2, 2), sheet.Pixel(102, 52), 4));
  // Outside the source: zero bytes, no read past it.
  Bitmap edge = CutBitmap(sheet, 258, -1, 4, 2);
  EXPECT_EQ(0, std::memcmp(edge.Pixel(0, 1), sheet.Pixel(258, 0), 4));
  EXPECT_EQ(edge.Pixel(3, 1)[3], 0);
  EXPECT_EQ(edge.Pixel(0, 0)[3], 0);
  // Sizes no sprite sheet has give an empty piece, not a huge allocation.
  Bitmap huge = CutBitmap(sheet, 0, 0, 2000000000, 2000000000);
  EXPECT_EQ(huge.width, 0);
  EXPECT_TRUE(huge.bits.empty());
}

TEST(Images, PackageLoadersReportMissingAndUndecodableItems) {
  TempDir dir;
  std::string path = BuildTestPackage(
      dir, {{"config/logo.png", MakeTestPng(16, 16, false)}, {"config/bad.png", "not a png"}});
  PackageReader reader;
  ASSERT_TRUE(reader.Open(path, nullptr));

  Bitmap bitmap;
  Failure why;
  EXPECT_TRUE(reader.LoadBitmapItem("config/logo.png", &bitmap, &why));
  EXPECT_EQ(bitmap.bitsPerPixel, 24);

  EXPECT_FALSE(reader.LoadBitmapItem("config/missing.png", &bitmap, &why));
  EXPECT_EQ(why.message, messages::kReadImageFailed);
  // Cleared because the previous call left its message here; without this the check for an empty
  // message would see the old one. A missing item carries a message, an undecodable bitmap does
  // not.
  why = {};
  EXPECT_FALSE(reader.LoadBitmapItem("config/bad.png", &bitmap, &why));
  EXPECT_EQ(why.message, "");

  // The image form succeeds on undecodable bytes with an empty image.
  Image image;
  why = {};
  // Success here does not mean there is a picture: a caller has to ask IsEmpty, and the reason is
  // in why.detail although the call returned true.
  EXPECT_TRUE(reader.LoadImageItem("config/bad.png", &image, &why));
  EXPECT_TRUE(image.IsEmpty());
  EXPECT_FALSE(why.detail.empty());
  EXPECT_FALSE(reader.LoadImageItem("config/missing.png", &image, &why));
  EXPECT_EQ(why.message, messages::kReadImageFailed);
}

}  // namespace
