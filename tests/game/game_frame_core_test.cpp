/*
 * Checks the geometry of the game window's frame: where the page, buttons and border pieces go,
 * which zone a point falls in, and what size the window may take. Piece sizes come from the
 * configuration's pictures through EdgeSizesFrom, or are made up by UnequalEdges, and the layout,
 * painting and hit tests all start from them. The mode decides how much of the frame counts: all
 * of it when restored, the title strip when maximised, nothing in full screen.
 */
#include "game/game_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes a rectangle as "x,y widthxheight", so tables can hold expected places as text and a
// failure prints readably.
std::string Text(const ScreenRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The packaged sprite sheet: a 58 x 27 title strip, 3-pixel corners and
// sides, a 3-pixel bottom; picture 9 is the close button.
LauncherConfig SampleConfig() {
  LauncherConfig config;
  config.pictures = {{0, 0, 58, 27, 0, 0},  {60, 0, 3, 27, 0, 0}, {64, 0, 3, 27, 0, 0},
                     {68, 0, 3, 27, 0, 0},  {72, 0, 3, 27, 0, 0}, {76, 0, 3, 3, 0, 0},
                     {80, 0, 20, 3, 0, 0},  {101, 0, 3, 3, 0, 0}, {0, 30, 28, 26, 1, 3}};
  // These are picture numbers counted from 1, in the order top-left, top, top-right, left, right,
  // bottom-left, bottom, bottom-right. The top strip is therefore number 1, the 58 x 27 picture,
  // and the top-left corner is number 2.
  config.edgeImages = {2, 1, 3, 4, 5, 6, 7, 8};
  GameButton close;
  close.type = 5;
  close.image = 9;
  // A negative x counts back from the right end of the title bar. Maximised that gives 1920 - 28 =
  // 1892; restored, the right side's 3 pixels come off too: 1000 - 3 - 28 = 969.
  close.x = -28;
  config.buttons = {close};
  return config;
}

// Every piece a different size, so that a piece read from the wrong slot
// shows up: the top-left corner is 6 wide and the top-right one 10.
EdgeSizes UnequalEdges() {
  EdgeSizes edges;
  edges.widths = {6, 50, 10, 4, 5, 7, 9, 11};
  edges.heights = {30, 27, 28, 9, 9, 8, 3, 6};
  return edges;
}

TEST(GameLayout, SampleSheetPlacesPageAndCloseButton) {
  const LauncherConfig config = SampleConfig();
  const EdgeSizes edges = EdgeSizesFrom(config);
  const GamePicture* closePicture = ButtonPicture(config, config.buttons[0]);
  ASSERT_NE(closePicture, nullptr);
  const struct {
    const char* name;
    int width, height;
    bool maximized;
    const char* browser;
    const char* close;
  } cases[] = {
      {"maximised to the work area", 1920, 1040, true, "0,27 1920x1013", "1892,0 28x26"},
      {"restored", 1000, 630, false, "3,27 994x600", "969,0 28x26"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored, the page loses both sides, the title and the bottom: 1000 - 3 - 3 = 994 and 630 -
    // 27 - 3 = 600. Maximised it loses only the title: 1040 - 27 = 1013.
    EXPECT_EQ(Text(PageRect(edges, c.width, c.height, c.maximized)), c.browser);
    EXPECT_EQ(Text(TitleButtonRect(config.buttons[0], *closePicture, edges, c.width, c.maximized)),
              c.close);
  }
}

TEST(GameLayout, PictureNumbersOutsideTheListNameNothing) {
  // The expected pointers point into this object's picture list, so the list must not change
  // during the loop; only the edge numbers do. Comparing addresses also shows that the very entry
  // is returned, not a copy.
  LauncherConfig config = SampleConfig();
  const struct {
    int32_t number;
    const GamePicture* picture;
  } cases[] = {
      {0, nullptr},
      {-1, nullptr},
      {10, nullptr},
      {1, &config.pictures[0]},
      {9, &config.pictures[8]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    GameButton button;
    button.image = c.number;
    EXPECT_EQ(ButtonPicture(config, button), c.picture);
    config.edgeImages[kRight] = c.number;
    EXPECT_EQ(EdgePicture(config, kRight), c.picture);
    const EdgeSizes edges = EdgeSizesFrom(config);
    // A piece without a picture takes no room rather than making the layout fail.
    EXPECT_EQ(edges.widths[kRight], c.picture ? c.picture->width : 0);
    EXPECT_EQ(edges.heights[kRight], c.picture ? c.picture->height : 0);
  }
}

// Each dimension stops at 0 by itself. Restored at 5 wide, 5 - 3 - 3 would be -1; maximised at 10
// high, 10 - 27 would be -17, while the width stays 100.
TEST(GameLayout, PageSizeNeverGoesNegative) {
  const EdgeSizes edges = EdgeSizesFrom(SampleConfig());
  const struct {
    const char* name;
    int width, height;
    bool maximized;
    const char* browser;
  } cases[] = {
      {"restored, narrower than the sides", 5, 20, false, "3,27 0x0"},
      {"maximised, lower than the title bar", 100, 10, true, "0,27 100x0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(PageRect(edges, c.width, c.height, c.maximized)), c.browser);
  }
}

// Each edge fills what its two corners leave: the top is 200 - 6 - 10 = 184 wide, the left side
// 100 - 30 - 8 = 62 high. At a width of 15 the top would be -1 and the bottom -3, so both are
// dropped, while the corners are kept and overlap.
TEST(FramePieces, PaintsEachModeInOrder) {
  // Indexed by the piece number, so the names must stay in the same order as the sizes in
  // UnequalEdges.
  const char* kNames[] = {"TL", "T", "TR", "L", "R", "BL", "B", "BR"};
  const struct {
    const char* name;
    int width, height;
    FrameMode mode;
    std::vector<std::string> pieces;
  } cases[] = {
      {"restored: edges fill exactly between unequal corners",
       200,
       100,
       FrameMode::kRestored,
       {"TL 0,0 6x30", "TR 190,0 10x28", "T 6,0 184x27", "L 0,30 4x62", "R 195,28 5x66",
        "BL 0,92 7x8", "BR 189,94 11x6", "B 7,97 182x3"}},
      {"restored narrower than the corners: empty edges left out",
       15,
       100,
       FrameMode::kRestored,
       {"TL 0,0 6x30", "TR 5,0 10x28", "L 0,30 4x62", "R 10,28 5x66", "BL 0,92 7x8",
        "BR 4,94 11x6"}},
      {"maximised: the title strip only", 1920, 1040, FrameMode::kMaximized, {"T 0,0 1920x27"}},
      {"full screen: nothing", 1920, 1080, FrameMode::kFullScreen, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> painted;
    for (const PiecePaint& p : FramePieces(UnequalEdges(), c.width, c.height, c.mode)) {
      painted.push_back(std::string(kNames[p.piece]) + " " + Text(p.dest));
    }
    EXPECT_EQ(painted, c.pieces);
  }
}

// The far bounds belong to the zone: the top-left corner reaches 100 + 6 = 106 and 50 + 30 = 80,
// and the right edge starts at 1100 - 5 = 1095. The top edge between the corners has no zone of
// its own and counts as client area.
TEST(HitTest, ZonesIncludeTheirBoundsAndCornersComeFirst) {
  // Window (100, 50)-(1100, 680) with the unequal pieces.
  const ScreenRect window{100, 50, 1000, 630};
  const struct {
    const char* name;
    ScreenPoint p;
    HitZone zone;
  } cases[] = {
      {"top-left corner, far bound", {106, 80}, HitZone::kTopLeft},
      {"window corner is the corner, not the side", {100, 50}, HitZone::kTopLeft},
      {"below the top-left corner, on the left edge", {104, 81}, HitZone::kLeft},
      {"just inside the left edge", {105, 81}, HitZone::kClient},
      {"top edge between the corners", {600, 50}, HitZone::kClient},
      {"just past the top-left corner", {107, 50}, HitZone::kClient},
      {"top-right corner, far bound", {1090, 78}, HitZone::kTopRight},
      {"below the top-right corner, inside the right edge", {1090, 79}, HitZone::kClient},
      {"right edge bound", {1095, 79}, HitZone::kRight},
      {"bottom-left corner bound", {107, 672}, HitZone::kBottomLeft},
      {"beside the bottom-left corner", {108, 672}, HitZone::kClient},
      {"bottom-right corner bound", {1089, 674}, HitZone::kBottomRight},
      {"above the bottom-right corner", {1089, 673}, HitZone::kClient},
      {"bottom edge bound", {600, 677}, HitZone::kBottom},
      {"above the bottom edge", {600, 676}, HitZone::kClient},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HitTest(UnequalEdges(), window, c.p, FrameMode::kRestored), c.zone);
    // The same points give no resize zone in the other two modes, even right on a corner.
    EXPECT_EQ(HitTest(UnequalEdges(), window, c.p, FrameMode::kMaximized), HitZone::kClient);
    EXPECT_EQ(HitTest(UnequalEdges(), window, c.p, FrameMode::kFullScreen), HitZone::kClient);
  }
}

// Half the spare space goes before the window: (1920 - 1000) / 2 = 460. An odd rest is cut, so 3
// gives 1 and 7 gives 3. With too little room the offset stops at 0 and the size stays the
// minimum, larger than the work area.
TEST(RestoreRect, CentresTheMinimumSizeFromTheScreenOrigin) {
  const struct {
    const char* name;
    ScreenRect workArea;
    int minWidth, minHeight;
    const char* restored;
  } cases[] = {
      {"packaged sizes", {0, 0, 1920, 1040}, 1000, 630, "460,205 1000x630"},
      {"work area offset is ignored", {200, 40, 1920, 1040}, 1000, 630, "460,205 1000x630"},
      {"odd spare space truncates", {0, 0, 1003, 637}, 1000, 630, "1,3 1000x630"},
      {"narrower than the minimum", {0, 0, 900, 700}, 1000, 630, "0,35 1000x630"},
      {"lower than the minimum", {0, 0, 1920, 500}, 1000, 630, "460,0 1000x630"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(RestoreRect(c.workArea, c.minWidth, c.minHeight)), c.restored);
  }
}

// Width and height are limited separately: a work area 900 wide lowers the width to 900 but leaves
// the height at 630.
TEST(MinTrackSize, IsTheMinimumButNeverMoreThanTheWorkArea) {
  const struct {
    const char* name;
    ScreenRect workArea;
    int width, height;
  } cases[] = {
      {"fits", {0, 0, 1920, 1040}, 1000, 630},
      {"narrow work area", {0, 0, 900, 1040}, 900, 630},
      {"low work area", {0, 0, 1920, 500}, 1000, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MinTrackSize size = MinTrackSizeFor(c.workArea, 1000, 630);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

TEST(TitleBar, DoubleClickBandAndDragRules) {
  const struct {
    int pointerY;
    bool inBand;
  } band[] = {{100, false}, {101, true}, {126, true}, {127, false}};
  for (const auto& c : band) {
    SCOPED_TRACE(c.pointerY);
    EXPECT_EQ(InTitleBand(100, c.pointerY, 27), c.inBand);
  }
  const struct {
    const char* name;
    FrameMode mode;
    int y;
    bool otherInput;
    bool mayMove;
  } drags[] = {
      {"restored, last title row", FrameMode::kRestored, 26, false, true},
      {"restored, below the title bar", FrameMode::kRestored, 27, false, false},
      {"restored, with a modifier or second button", FrameMode::kRestored, 5, true, false},
      {"maximised", FrameMode::kMaximized, 5, false, false},
      {"full screen", FrameMode::kFullScreen, 5, false, false},
  };
  for (const auto& c : drags) {
    SCOPED_TRACE(c.name);
    // Here y counts from the window's own top, so row 26 is the last of a title bar 27 high.
    // Dragging needs the restored mode, a row within the title and no other input, all three
    // together.
    EXPECT_EQ(MayMoveByTitleBar(c.mode, c.y, 27, c.otherInput), c.mayMove);
  }
}

}  // namespace
