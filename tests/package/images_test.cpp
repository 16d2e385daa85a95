#include "package/images.h"

#include <gtest/gtest.h>

#include <cstring>

#include "package/messages.h"
#include "package/package_reader.h"
#include "support/test_package.h"

namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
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
  EXPECT_EQ((px >> 16) & 0xff, (101u * 155 + 127) / 255);
  EXPECT_EQ(px & 0xff, (100u * 155 + 127) / 255);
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
  why = {};
  EXPECT_FALSE(reader.LoadBitmapItem("config/bad.png", &bitmap, &why));
  EXPECT_EQ(why.message, "");

  // The image form succeeds on undecodable bytes with an empty image.
  Image image;
  why = {};
  EXPECT_TRUE(reader.LoadImageItem("config/bad.png", &image, &why));
  EXPECT_TRUE(image.IsEmpty());
  EXPECT_FALSE(why.detail.empty());
  EXPECT_FALSE(reader.LoadImageItem("config/missing.png", &image, &why));
  EXPECT_EQ(why.message, messages::kReadImageFailed);
}

}  // namespace
