/*
 * Checks the whole-number scale chosen for one artwork size across desktop scales and work areas.
 */
#include "skin/artwork_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(ArtworkWindowScale, TheDesktopsScaleWhereTheArtworkFitsElseTheLargestThatDoes) {
  const struct {
    const char* name;
    int desktopScale;
    ScreenRect workArea;  // in the desktop's pixels
    int scale;
  } cases[] = {
      {"1080p at 1", 1, {0, 0, 1920, 1080}, 1},
      {"1080p at 2", 2, {0, 0, 960, 540}, 1},
      {"4K at 2", 2, {0, 0, 1920, 1080}, 2},
      {"4K at 2 under a tall panel", 2, {0, 200, 1920, 830}, 1},
      {"4K at 3", 3, {0, 0, 1280, 720}, 2},
      {"5K at 3", 3, {0, 0, 1706, 960}, 3},
      {"a screen smaller than the artwork", 1, {0, 0, 1366, 768}, 1},
      {"no scale known", 0, {0, 0, 1920, 1080}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At 3, a work area of 1280 x 720 is 3840 x 2160 real pixels: 4344 x 2508 does not fit, 2896 x
    // 1672 does, so 2.
    EXPECT_EQ(ArtworkWindowScale(c.desktopScale, 1448, 836, c.workArea), c.scale);
  }
}

}  // namespace
