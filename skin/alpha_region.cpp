/*
 * Turns an image's alpha into rectangles: each row is scanned into runs of pixels that are not
 * fully transparent, and consecutive rows with equal runs grow one band. A band's rectangles are
 * written only when its bottom is known, at a differing row or the image's end.
 */
#include "skin/alpha_region.h"

#include <algorithm>

namespace {

struct Run {
  int begin;
  int end;  // one past the last pixel
  bool operator==(const Run&) const = default;
};

std::vector<Run> RowRuns(const Image& image, int y) {
  std::vector<Run> runs;
  const uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
  int x = 0;
  while (x < image.width) {
    while (x < image.width && (row[x] >> 24) == 0) ++x;
    if (x == image.width) break;
    int begin = x;
    while (x < image.width && (row[x] >> 24) != 0) ++x;
    runs.push_back({begin, x});
  }
  return runs;
}

}  // namespace

std::vector<RegionRect> VisibleRegionRects(const Image& image) {
  std::vector<RegionRect> rects;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return rects;
  }
  // The band of rows whose runs are all equal, still growing downwards.
  std::vector<Run> bandRuns;
  int bandTop = 0;
  auto closeBand = [&](int bottom) {
    for (const Run& run : bandRuns) rects.push_back({run.begin, bandTop, run.end - run.begin, bottom - bandTop});
  };
  for (int y = 0; y < image.height; ++y) {
    std::vector<Run> runs = RowRuns(image, y);
    if (y > 0 && runs == bandRuns) continue;
    // With the run 2 to 5 on rows 0 and 1 and row 2 empty, y = 2 closes one rectangle at (2, 0), 3
    // wide and 2 high.
    closeBand(y);
    bandRuns = std::move(runs);
    bandTop = y;
  }
  closeBand(image.height);
  return rects;
}
