#pragma once

#include <vector>

#include "package/images.h"

// A rectangle of pixels in image coordinates.
struct RegionRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const RegionRect&) const = default;
};

// Rectangles that together cover exactly the pixels of `image` whose alpha is
// above zero: one per run of such pixels in a row, with runs that repeat
// unchanged on the rows below merged into one taller rectangle. Ordered by
// top edge, then left edge.
std::vector<RegionRect> VisibleRegionRects(const Image& image);
