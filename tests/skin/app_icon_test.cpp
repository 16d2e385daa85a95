/*
 * Checks that a packaged icon is kept byte for byte if it decodes as a PNG, and that the built-in
 * one replaces it otherwise.
 */
#include <gtest/gtest.h>

#include "package/images.h"
#include "skin/app_icon.h"
#include "support/test_package.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ChooseAppIcon, PackagedIconWinsWhenItDecodes) {
  const std::vector<uint8_t> packaged = Bytes(MakeTestPng(16, 16, true));
  EXPECT_EQ(ChooseAppIcon(packaged), packaged);
  EXPECT_EQ(ChooseAppIcon(std::nullopt), BuiltInIconPng());
  // Bytes that are present but do not decode count as no icon.
  EXPECT_EQ(ChooseAppIcon(Bytes("not a png")), BuiltInIconPng());
}

TEST(ChooseAppIcon, BuiltInIconIsAPictureWithAlpha) {
  Bitmap icon;
  std::string why;
  ASSERT_TRUE(DecodePngBitmap(BuiltInIconPng(), &icon, &why)) << why;
  EXPECT_EQ(icon.width, 48);
  EXPECT_EQ(icon.height, 48);
  EXPECT_TRUE(icon.hasAlpha);
}

}  // namespace
