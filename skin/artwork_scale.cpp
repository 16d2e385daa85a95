/*
 * Fits a window by comparing sizes in device pixels, and centres one by halving the space left
 * over.
 */
#include "skin/artwork_scale.h"

int ArtworkWindowScale(int desktopScale, int width, int height, const ScreenRect& workArea) {
  if (desktopScale < 1) return 1;
  // The work area in device pixels, which do not change with the scale.
  const long long deviceWidth = static_cast<long long>(workArea.width) * desktopScale;
  const long long deviceHeight = static_cast<long long>(workArea.height) * desktopScale;
  // A 1000 x 600 area at scale 3 has 3000 device pixels across: a window 1200 wide needs 3600 at
  // 3, but 2400 at 2.
  for (int scale = desktopScale; scale > 1; --scale) {
    if (static_cast<long long>(width) * scale <= deviceWidth &&
        static_cast<long long>(height) * scale <= deviceHeight) {
      return scale;
    }
  }
  return 1;
}

ScreenPoint CenterInWorkArea(const ScreenRect& workArea, int width, int height) {
  return {workArea.x + (workArea.width - width) / 2, workArea.y + (workArea.height - height) / 2};
}
