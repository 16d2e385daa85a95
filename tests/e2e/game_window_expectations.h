#pragma once

#include <string>

// Where the game window and its page go in each of its modes, as a player
// sees them, the same for the GTK window and the Win32 one: the end-to-end
// tests of both read their expected rectangles here. The arithmetic is the
// tests' own, written from how the window is meant to behave, not taken
// from the code under test.

struct ExpectedBox {
  int x = 0, y = 0, width = 0, height = 0;

  bool operator==(const ExpectedBox&) const = default;
  // "x y width height", as the drivers print rectangles.
  std::string Text() const {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height);
  }
  // "widthxheight", as the sample page reports its size.
  std::string SizeText() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// The frame of a package: the title bar's height and the border's width on
// the left, right and bottom; the configured minimum size.
struct ExpectedFrame {
  int titleHeight = 0;
  int border = 0;
  int minWidth = 0;
  int minHeight = 0;
};

// The sample package's frame (demo/config): a title bar 27 pixels high,
// 3-pixel borders, at least 1000 x 630.
inline constexpr ExpectedFrame kSampleFrame{27, 3, 1000, 630};

struct GameWindowModes {
  // The window on the screen.
  ExpectedBox maximized, restored, fullScreen;
  // The page within the window.
  ExpectedBox maximizedPage, restoredPage, fullScreenPage;
};

// `workArea`: the work area of the window's monitor; `screen`: the primary
// monitor. Maximised covers the work area with the page right under the
// title bar, across the whole width. Restored is the minimum size centred
// in the work area's size, counted from the screen's corner, with the page
// inside the border. Full screen covers the primary monitor, the page all
// of it.
inline GameWindowModes ExpectedGameWindowModes(const ExpectedBox& workArea,
                                               const ExpectedBox& screen,
                                               const ExpectedFrame& frame) {
  GameWindowModes modes;
  modes.maximized = workArea;
  modes.maximizedPage = {0, frame.titleHeight, workArea.width,
                         workArea.height - frame.titleHeight};
  const int x = (workArea.width - frame.minWidth) / 2, y = (workArea.height - frame.minHeight) / 2;
  modes.restored = {x < 0 ? 0 : x, y < 0 ? 0 : y, frame.minWidth, frame.minHeight};
  modes.restoredPage = {frame.border, frame.titleHeight, frame.minWidth - 2 * frame.border,
                        frame.minHeight - frame.titleHeight - frame.border};
  modes.fullScreen = screen;
  modes.fullScreenPage = {0, 0, screen.width, screen.height};
  return modes;
}

// The smallest size the border's sizing leaves: the minimum, never more
// than the work area.
inline ExpectedBox SmallestWindowFrom(const ExpectedBox& corner, const ExpectedBox& workArea,
                                      const ExpectedFrame& frame) {
  return {corner.x, corner.y, frame.minWidth < workArea.width ? frame.minWidth : workArea.width,
          frame.minHeight < workArea.height ? frame.minHeight : workArea.height};
}
