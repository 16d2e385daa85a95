/*
 * Pure geometry for the game window, with no state of its own and no toolkit calls. EdgeSizesFrom
 * reduces the configured pictures to eight widths and heights, and that result then drives the
 * button and page layout, the paint list and the border hit zones. A number that names no picture
 * becomes a null pointer or a zero size, so callers need only one check. Layout and painting work
 * in window coordinates, while HitTest and InTitleBand take screen coordinates.
 */
#include "game/game_frame.h"

#include <algorithm>

namespace {

// A picture number counts from 1; anything outside the list names nothing.
const GamePicture* PictureNumbered(const LauncherConfig& config, int32_t number) {
  // The sign is tested before the cast, because a negative number would turn into a huge size_t.
  // With 3 pictures, 1 to 3 pass, while 0 and 4 give null.
  if (number < 1 || static_cast<size_t>(number) > config.pictures.size()) return nullptr;
  return &config.pictures[static_cast<size_t>(number) - 1];
}

}  // namespace

EdgeSizes EdgeSizesFrom(const LauncherConfig& config) {
  EdgeSizes edges;
  // A piece without a picture keeps its initial zeros, so later sums treat it as no border.
  for (int piece = 0; piece < 8; ++piece) {
    if (const GamePicture* picture = EdgePicture(config, piece)) {
      edges.widths[piece] = picture->width;
      edges.heights[piece] = picture->height;
    }
  }
  return edges;
}

const GamePicture* EdgePicture(const LauncherConfig& config, int piece) {
  if (piece < 0 || piece >= 8) return nullptr;
  return PictureNumbered(config, config.edgeImages[piece]);
}

const GamePicture* ButtonPicture(const LauncherConfig& config, const GameButton& button) {
  return PictureNumbered(config, button.image);
}

std::array<Bitmap, 3> CutButtonStates(const Bitmap& sheet, const GamePicture& picture) {
  // With height 20 and interval 2 the step is 22, so the cuts start at y, y + 22 and y + 44.
  const int step = picture.height + picture.interval;
  std::array<Bitmap, 3> states;
  for (int k = 0; k < 3; ++k) {
    states[k] = CutBitmap(sheet, picture.x, picture.y + k * step, picture.width, picture.height);
  }
  return states;
}

ScreenRect TitleButtonRect(const GameButton& button, const GamePicture& picture,
                           const EdgeSizes& edges, int windowWidth, bool maximized) {
  // Without the side borders a maximised window's buttons sit flush with the
  // right edge; otherwise they stay inside the right border.
  const int right = maximized ? windowWidth : windowWidth - edges.widths[kRight];
  return {right + button.x, button.y, picture.width, picture.height};
}

ScreenRect PageRect(const EdgeSizes& edges, int windowWidth, int windowHeight, bool maximized) {
  const int top = edges.TitleHeight();
  if (maximized) return {0, top, windowWidth, std::max(0, windowHeight - top)};
  const int left = edges.widths[kLeft];
  // An 800 x 600 window with a title of 30 and other borders of 8 leaves 784 x 562 at (8, 30).
  return {left, top, std::max(0, windowWidth - left - edges.widths[kRight]),
          std::max(0, windowHeight - top - edges.heights[kBottom])};
}

std::vector<PiecePaint> FramePieces(const EdgeSizes& edges, int windowWidth, int windowHeight,
                                    FrameMode mode) {
  const int w = windowWidth;
  const int h = windowHeight;
  const auto& ew = edges.widths;
  const auto& eh = edges.heights;
  std::vector<PiecePaint> pieces;
  switch (mode) {
    case FrameMode::kFullScreen:
      // The page covers the whole screen.
      break;
    case FrameMode::kMaximized:
      // The page reaches the sides and the bottom; only the title bar shows.
      pieces.push_back({kTop, {0, 0, w, eh[kTop]}});
      break;
    case FrameMode::kRestored:
      // Corners at their own size; each edge stretched to fill exactly the
      // span between its two corners, so uneven corners leave no gap.
      pieces = {
          {kTopLeft, {0, 0, ew[kTopLeft], eh[kTopLeft]}},
          {kTopRight, {w - ew[kTopRight], 0, ew[kTopRight], eh[kTopRight]}},
          {kTop, {ew[kTopLeft], 0, w - ew[kTopLeft] - ew[kTopRight], eh[kTop]}},
          {kLeft, {0, eh[kTopLeft], ew[kLeft], h - eh[kTopLeft] - eh[kBottomLeft]}},
          {kRight,
           {w - ew[kRight], eh[kTopRight], ew[kRight], h - eh[kTopRight] - eh[kBottomRight]}},
          {kBottomLeft, {0, h - eh[kBottomLeft], ew[kBottomLeft], eh[kBottomLeft]}},
          {kBottomRight,
           {w - ew[kBottomRight], h - eh[kBottomRight], ew[kBottomRight], eh[kBottomRight]}},
          {kBottom,
           {ew[kBottomLeft], h - eh[kBottom], w - ew[kBottomLeft] - ew[kBottomRight], eh[kBottom]}},
      };
      break;
  }
  // Two 60-wide top corners in a 100-wide window give the top edge a width of -20, so it is
  // dropped here; the corners stay and overlap. Pieces without a picture go the same way.
  std::erase_if(pieces,
                [](const PiecePaint& p) { return p.dest.width <= 0 || p.dest.height <= 0; });
  return pieces;
}

HitZone HitTest(const EdgeSizes& edges, const ScreenRect& window, ScreenPoint p, FrameMode mode) {
  if (mode != FrameMode::kRestored) return HitZone::kClient;
  const auto& ew = edges.widths;
  const auto& eh = edges.heights;
  const int left = window.x;
  const int top = window.y;
  const int right = window.x + window.width;
  const int bottom = window.y + window.height;
  // Corners come first because their areas overlap the side strips, which would otherwise claim
  // them. With the window at x 100 and a 10-wide corner, x up to and including 110 matches. There
  // is no outer bound, so points beyond the window match too.
  if (p.x <= left + ew[kTopLeft] && p.y <= top + eh[kTopLeft]) return HitZone::kTopLeft;
  if (p.x >= right - ew[kTopRight] && p.y <= top + eh[kTopRight]) return HitZone::kTopRight;
  if (p.x <= left + ew[kBottomLeft] && p.y >= bottom - eh[kBottomLeft]) return HitZone::kBottomLeft;
  if (p.x >= right - ew[kBottomRight] && p.y >= bottom - eh[kBottomRight]) {
    return HitZone::kBottomRight;
  }
  if (p.x <= left + ew[kLeft]) return HitZone::kLeft;
  if (p.x >= right - ew[kRight]) return HitZone::kRight;
  if (p.y >= bottom - eh[kBottom]) return HitZone::kBottom;
  return HitZone::kClient;
}

// Unlike MinTrackSizeFor, this keeps the full size: a 1000-wide minimum in an 800-wide area gives
// x 0 and width 1000.
ScreenRect RestoreRect(const ScreenRect& workArea, int minGameWidth, int minGameHeight) {
  // Integer division truncates toward zero, as the centring always has.
  const int x = std::max(0, (workArea.width - minGameWidth) / 2);
  const int y = std::max(0, (workArea.height - minGameHeight) / 2);
  return {x, y, minGameWidth, minGameHeight};
}

MinTrackSize MinTrackSizeFor(const ScreenRect& workArea, int minGameWidth, int minGameHeight) {
  return {std::min(minGameWidth, workArea.width), std::min(minGameHeight, workArea.height)};
}

bool InTitleBand(int windowTop, int pointerY, int titleHeight) {
  // A top of 100 and a height of 30 accept 101 to 129.
  return windowTop < pointerY && pointerY < windowTop + titleHeight;
}

bool MayMoveByTitleBar(FrameMode mode, int y, int titleHeight, bool otherButtonsOrModifiers) {
  return mode == FrameMode::kRestored && y < titleHeight && !otherButtonsOrModifiers;
}
