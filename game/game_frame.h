#pragma once

#include <array>
#include <vector>

#include "package/images.h"
#include "package/launcher_config.h"
#include "platform/desktop.h"

// The game window's geometry decisions, apart from its window: the sizes of
// the eight frame pieces, where the title-bar buttons and the page go, what
// the frame paints, the resize zones of the border and the rectangles of the
// restored and full-screen modes. Rectangles are x, y, width, height.

// The frame pieces, in the order of the configured `edgeImage1`..`edgeImage8`.
enum EdgePiece {
  kTopLeft = 0,
  kTop = 1,  // the title bar
  kTopRight = 2,
  kLeft = 3,
  kRight = 4,
  kBottomLeft = 5,
  kBottom = 6,
  kBottomRight = 7,
};

// wi and hi of the picture that each `edgeImageN` names. A number that names
// no picture (below 1 or above the list) gives a 0 x 0 piece.
struct EdgeSizes {
  std::array<int, 8> widths{};
  std::array<int, 8> heights{};

  int TitleHeight() const { return heights[kTop]; }
};
EdgeSizes EdgeSizesFrom(const LauncherConfig& config);

// The picture a piece is cut from: a pointer into `config.pictures`, or null
// when its number names none.
const GamePicture* EdgePicture(const LauncherConfig& config, int piece);

// The picture of a title-bar button, or null when `image` names none (no
// button is made for it).
const GamePicture* ButtonPicture(const LauncherConfig& config, const GameButton& button);

// The normal, pressed and hover images of a button picture, cut from the
// sprite sheet: stacked `height` + `interval` rows apart from (x, y).
std::array<Bitmap, 3> CutButtonStates(const Bitmap& sheet, const GamePicture& picture);

// Where a title-bar button goes in a window `windowWidth` wide: `x` counts
// from the right edge (inside the right border unless maximised), `y` from
// the top; the size is the picture's.
ScreenRect TitleButtonRect(const GameButton& button, const GamePicture& picture,
                           const EdgeSizes& edges, int windowWidth, bool maximized);

// Where the page goes: under the title bar across the whole width when
// maximised, else inside the frame. Sizes never go below 0.
ScreenRect PageRect(const EdgeSizes& edges, int windowWidth, int windowHeight, bool maximized);

// One piece to paint: the whole piece picture stretched to `dest`.
struct PiecePaint {
  int piece = 0;  // EdgePiece
  ScreenRect dest;
};

enum class FrameMode { kRestored, kMaximized, kFullScreen };

// What the frame paints, in painting order: all eight pieces when restored
// (corners at their own size, edges stretched between their corners), only
// the stretched title strip when maximised, nothing in full screen. Pieces
// that come out empty (a window narrower than its two corners) are left out.
std::vector<PiecePaint> FramePieces(const EdgeSizes& edges, int windowWidth, int windowHeight,
                                    FrameMode mode);

// The resize zones of the border. There is no top zone: the title bar is
// moved, not sized, and the top edge sizes only at its corners.
enum class HitZone {
  kClient,
  kLeft,
  kRight,
  kTopLeft,
  kTopRight,
  kBottom,
  kBottomLeft,
  kBottomRight,
};

// The zone of the screen point `p` for a window at `window`; comparisons
// include their bounds, and the first matching rule wins (corners before
// sides). Always kClient when maximised or in full screen.
HitZone HitTest(const EdgeSizes& edges, const ScreenRect& window, ScreenPoint p, FrameMode mode);

// The restored rectangle: minGameWidth x minGameHeight centred in the work
// area's size (halves truncated toward zero, negative offsets made 0),
// measured from the screen's origin, not from the work area's corner.
ScreenRect RestoreRect(const ScreenRect& workArea, int minGameWidth, int minGameHeight);

// The smallest size while sizing: the configured minimum, but never more
// than the work area.
struct MinTrackSize {
  int width = 0;
  int height = 0;
};
MinTrackSize MinTrackSizeFor(const ScreenRect& workArea, int minGameWidth, int minGameHeight);

// Whether a screen y lies strictly inside the title band of a window whose
// top is `windowTop`: windowTop < y < windowTop + titleHeight.
bool InTitleBand(int windowTop, int pointerY, int titleHeight);

// Whether a left press at window y `y` may start moving the window: only
// while restored, only on the title bar (y < titleHeight), and only with
// the left button alone (no other button, no Ctrl, no Shift).
bool MayMoveByTitleBar(FrameMode mode, int y, int titleHeight, bool otherButtonsOrModifiers);
