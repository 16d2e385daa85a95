/*
 * Checks how an image's alpha becomes a list of rectangles: small hand-drawn images pin the exact
 * list, inconsistent ones must give none, and a large disc is compared by area alone.
 */
#include <gtest/gtest.h>

#include "skin/alpha_region.h"

namespace {

// An image from rows of characters: '.' is alpha 0, anything else opaque.
Image ImageFromRows(const std::vector<std::string>& rows) {
  // The first row sets the width, so all rows must be equally long. '1' gives alpha 1, the
  // faintest that must count.
  Image image;
  image.height = static_cast<int>(rows.size());
  image.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const std::string& row : rows) {
    for (char c : row) image.pixels.push_back(c == '.' ? 0u : c == '1' ? 0x01010101u : 0xFFFFFFFFu);
  }
  return image;
}

// The order of the rectangles is compared too: top to bottom, then left to right. Equal
// neighbouring rows merge: rows 1 and 2 of the rounded corners become {0, 1, 4, 2}.
TEST(VisibleRegionRects, CoverExactlyThePixelsWithAlpha) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
    std::vector<RegionRect> rects;
  } cases[] = {
      {"all transparent", {"...", "..."}, {}},
      {"all opaque merges into one", {"###", "###"}, {{0, 0, 3, 2}}},
      {"alpha 1 counts", {"1.."}, {{0, 0, 1, 1}}},
      {"two runs in a row", {"#.#"}, {{0, 0, 1, 1}, {2, 0, 1, 1}}},
      {"rounded corners",
       {".##.", "####", "####", ".##."},
       {{1, 0, 2, 1}, {0, 1, 4, 2}, {1, 3, 2, 1}}},
      {"a band resumes after a change", {"#.", ".#", "#."}, {{0, 0, 1, 1}, {1, 1, 1, 1}, {0, 2, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VisibleRegionRects(ImageFromRows(c.rows)), c.rects);
  }
}

TEST(VisibleRegionRects, EmptyOrInconsistentImagesHaveNoRegion) {
  EXPECT_TRUE(VisibleRegionRects(Image{}).empty());
  Image broken;
  broken.width = 4;
  broken.height = 4;
  // Three pixels where 4 x 4 needs 16.
  broken.pixels.assign(3, 0xFFFFFFFFu);
  EXPECT_TRUE(VisibleRegionRects(broken).empty());
}

TEST(VisibleRegionRects, AreaMatchesTheCountOfVisiblePixels) {
  // A disc with soft edges, as launcher artwork tends to be.
  Image image;
  image.width = image.height = 101;
  size_t visible = 0;
  for (int y = 0; y < 101; ++y) {
    for (int x = 0; x < 101; ++x) {
      int d2 = (x - 50) * (x - 50) + (y - 50) * (y - 50);
      // At (57, 0) d2 is 49 + 2500 = 2549: faint, but still visible.
      uint32_t alpha = d2 <= 2500 ? 255 : d2 <= 2700 ? 40 : 0;
      visible += alpha > 0;
      image.pixels.push_back(alpha << 24);
    }
  }
  size_t area = 0;
  for (const RegionRect& r : VisibleRegionRects(image)) area += static_cast<size_t>(r.width) * r.height;
  // An overlap would raise the sum, a gap would lower it.
  EXPECT_EQ(area, visible);
}

}  // namespace
