#pragma once

#include <string>
#include <vector>

#include "sample_run.h"

// The sample package's game window run as a player runs it, opened directly
// by a configured start page on a screen of 1920 x 1080. Where the window
// put the page is read from what the sample game page reports (its size,
// where a left click landed in it).
class SampleGameRunTest : public SampleRunTest {
 protected:
  static constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
  // The sample sprite sheet: a title bar 27 pixels high, 3-pixel borders.
  static constexpr int kTitleHeight = 27, kBorder = 3;
  // Title-bar buttons of the sample, x counted from the right edge.
  static constexpr int kCloseX = -28, kMaximizeX = -56, kSettingsX = -140, kButtonSize = 28;
  // The window is named after the configured title, the tray icon after its
  // tip.
  static constexpr const char* kGameTitle = "^龙域传说$";
  static constexpr const char* kTrayTip = "^龙域传说 - 单击图标显示游戏$";
  static constexpr const char* kGamePage = "/game/play.html?gameclient=1&server=2";

  // The sample package with `firstUrl` at `page` of the test's server and
  // `sectionKeys` set, on a private X server with `desktop`'s helpers
  // (trayer only unless told otherwise); `window_` is the game window.
  void StartGame(const std::string& page, const XvfbOptions& desktop = {.trayHost = true},
                 const std::vector<SectionKey>& sectionKeys = {});

  // The latest size report of `page` (a file name of the site) after
  // `first` (a request index), waiting up to 10 s for one that reads
  // `expected`; answers the latest one seen.
  std::string PageSize(size_t first, const std::string& expected,
                       const std::string& page = "play.html");
  // Where a left click at the screen point lands in the page.
  std::string ClickInPage(int x, int y);
  // Waits until the window has the geometry (x, y, width, height); answers
  // the geometry it last had, as `Geometry` writes it.
  std::string WaitGeometry(int x, int y, int width, int height);
  static std::string Geometry(int x, int y, int width, int height);

  unsigned long window_ = 0;
};
