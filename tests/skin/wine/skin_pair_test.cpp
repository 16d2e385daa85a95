// The Win32 translucent window pair and skin button under Wine, driven from
// Linux: skin_window_probe.exe shows a pair from a PNG made in code on a
// private X server with a compositor; the test reads the screen's pixels,
// moves and presses with real X input (xdotool), and reads what the probe
// reports on stdout (the link callback, the click command, the tooltip).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "support/gtk/xvfb_session.h"
#include "support/wine/wine_session.h"

namespace {

constexpr int kWaitMs = 20000;
// The probe's artwork and button, in the artwork's coordinates.
constexpr int kWidth = 200, kHeight = 160;
constexpr int kButtonX = 0, kButtonY = 110;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kNormal = 0x0000FF, kPressed = 0xFFFF00, kHover = 0x00FFFF;
constexpr char kLink[] = "link\thttp://example.test/start?a=1&b=2";
constexpr char kClick[] = "click\t201";

bool WaitUntil(const std::function<bool()>& done) {
  for (int waited = 0; waited < kWaitMs; waited += 100) {
    if (done()) return true;
    SleepMs(100);
  }
  return done();
}

class SkinWindowsUnderWine : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = XvfbSession::Start({.width = 1280, .height = 1024, .compositor = true},
                                  &setupProblem_);
    if (display_) wine_ = WineSession::Start(*display_, &setupProblem_);
  }
  static void TearDownTestSuite() {
    wine_.reset();
    display_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(wine_) << setupProblem_;
    const char* probe = std::getenv("SKIN_WINDOW_PROBE");
    ASSERT_TRUE(probe && *probe) << "SKIN_WINDOW_PROBE names no skin_window_probe.exe";
    // A pointer left over the button by an earlier test would hover it.
    Xdo({"mousemove", "0", "0"});
    std::string why;
    probe_ = wine_->Launch({probe}, &why);
    ASSERT_TRUE(probe_) << why;
    ASSERT_TRUE(WaitUntil([&] { return Count("ready") == 1; })) << probe_->Output();
    ASSERT_TRUE(WaitUntil([&] { return PairWindows().size() == 2; }))
        << "the artwork window and its control window";
    place_ = display_->Geometry(PairWindows()[0]);
    // The artwork is on the screen once its opaque middle is.
    ASSERT_TRUE(WaitColor(100, 80, kRed)) << "no artwork at " << place_.x << "," << place_.y;
  }

  void TearDown() override { probe_.reset(); }

  std::vector<unsigned long> PairWindows() const {
    return display_->FindWindows("^skin probe artwork$", true, 0);
  }

  void Xdo(const std::vector<std::string>& args) {
    ProcessResult done = display_->XdoTool(args);
    EXPECT_EQ(done.exitStatus, 0) << done.err;
  }
  // Screen coordinates of a point of the artwork.
  std::string X(int x) const { return std::to_string(place_.x + x); }
  std::string Y(int y) const { return std::to_string(place_.y + y); }

  // How many of the probe's lines so far equal `line`.
  int Count(const std::string& line) const {
    std::stringstream lines(probe_->Output());
    std::string each;
    int count = 0;
    while (std::getline(lines, each)) {
      if (!each.empty() && each.back() == '\r') each.pop_back();
      if (each == line) ++count;
    }
    return count;
  }

  Screenshot Shoot(const std::string& name) const {
    Screenshot shot = display_->Capture();
    // Kept for people when asked for.
    if (const char* folder = std::getenv("LAUNCHER_TEST_SCREENSHOTS")) {
      shot.SavePng(std::string(folder) + "/" + name + ".png");
    }
    return shot;
  }

  // Waits for the artwork's point (x, y) to show `color`; answers whether it
  // did, with the last colour seen in `seen`.
  bool WaitColor(int x, int y, uint32_t color, uint32_t* seen = nullptr) const {
    uint32_t last = 0;
    const bool shown = WaitUntil([&] {
      last = display_->Capture().At(place_.x + x, place_.y + y);
      return last == color;
    });
    if (seen) *seen = last;
    return shown;
  }

  static std::unique_ptr<XvfbSession> display_;
  static std::unique_ptr<WineSession> wine_;
  static std::string setupProblem_;
  std::unique_ptr<BackgroundProcess> probe_;
  WindowGeometry place_;
};

std::unique_ptr<XvfbSession> SkinWindowsUnderWine::display_;
std::unique_ptr<WineSession> SkinWindowsUnderWine::wine_;
std::string SkinWindowsUnderWine::setupProblem_;

TEST_F(SkinWindowsUnderWine, ShowsTheArtworkWithItsAlphaAndTheControlsOverIt) {
  // Both windows cover the artwork's rectangle, centred on the screen (no
  // window manager: the work area is the whole screen).
  for (unsigned long window : PairWindows()) {
    const WindowGeometry where = display_->Geometry(window);
    EXPECT_EQ(where.x, (1280 - kWidth) / 2);
    EXPECT_EQ(where.y, (1024 - kHeight) / 2);
    EXPECT_EQ(where.width, kWidth);
    EXPECT_EQ(where.height, kHeight);
  }
  const Screenshot shot = Shoot("win32-translucent-pair");
  // The compositor paints the screen's background itself: beneath is what
  // shows beside the window.
  const uint32_t beneath = shot.At(place_.x - 20, place_.y + 10);
  auto half = [&](int shift) { return ((beneath >> shift) & 0xFF) / 2; };
  const uint32_t halfGreen = (half(16) << 16) | ((0x80 + half(8)) << 8) | half(0);
  const struct {
    const char* what;
    int x, y;
    uint32_t color;
  } cases[] = {
      {"transparent strip", 10, 10, beneath},
      {"transparent corner", 155, 5, beneath},
      {"opaque artwork", 100, 80, kRed},
      {"green at half opacity over what is beneath", 180, 80, halfGreen},
      {"the button over the transparent strip", kButtonX + 20, kButtonY + 20, kNormal},
      {"the control window's colour key over the artwork", 60, 130, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t seen = shot.At(place_.x + c.x, place_.y + c.y);
    EXPECT_TRUE(ColorNear(seen, c.color, 4)) << std::hex << seen << " vs " << c.color;
  }
}

TEST_F(SkinWindowsUnderWine, DraggingByTheArtworkMovesBothWindowsTogether) {
  const int left = place_.x, top = place_.y;
  // A press on transparent pixels is not the artwork's: no move. Then a drag
  // on the artwork through the control window's colour key moves the pair by
  // the pointer's way; the first would show as an extra offset.
  Xdo({"mousemove", X(10), Y(10), "mousedown", "1", "sleep", "0.3", "mousemove", X(60), Y(50),
       "sleep", "0.3", "mouseup", "1"});
  Xdo({"mousemove", X(100), Y(80), "mousedown", "1", "sleep", "0.3", "mousemove", X(130), Y(100),
       "sleep", "0.3", "mousemove", X(160), Y(120), "sleep", "0.3", "mouseup", "1"});
  const std::vector<unsigned long> windows = PairWindows();
  ASSERT_EQ(windows.size(), 2u);
  for (unsigned long window : windows) {
    WindowGeometry where;
    WaitUntil([&] {
      where = display_->Geometry(window);
      return where.x == left + 60 && where.y == top + 40;
    });
    EXPECT_EQ(where.x, left + 60);
    EXPECT_EQ(where.y, top + 40);
    EXPECT_EQ(where.width, kWidth);
    EXPECT_EQ(where.height, kHeight);
  }
}

TEST_F(SkinWindowsUnderWine, ButtonFacesFollowHoverAndPressAndThePressOpensTheLink) {
  auto atButton = [&](int dx, int dy) {
    return std::vector<std::string>{"mousemove", X(kButtonX + dx), Y(kButtonY + dy)};
  };
  auto then = [](std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
  };
  // Each step's input, then the face and how many link calls and click
  // commands there have been so far. A release leaves the pointer still:
  // a small move after it says where it is, so that the hover face shows.
  const struct {
    const char* what;
    std::vector<std::string> input;
    uint32_t face;
    int links, clicks;
  } steps[] = {
      {"pointer over the button", atButton(20, 20), kHover, 0, 0},
      {"left button down: the link at once", {"mousedown", "1"}, kPressed, 1, 0},
      {"held, off the button onto the artwork", atButton(100, 20), kNormal, 1, 0},
      {"held, back on the button", atButton(25, 25), kPressed, 1, 0},
      {"released over it: the click", then({"mouseup", "1"}, atButton(21, 20)), kHover, 1, 1},
      {"pressed again, released off it: no click",
       then({"mousedown", "1", "sleep", "0.3"}, then(atButton(100, 20), {"sleep", "0.3", "mouseup", "1"})),
       kNormal, 2, 1},
      {"a double-click is two presses",
       then(then(atButton(20, 20), {"sleep", "0.6", "click", "--repeat", "2", "--delay", "80", "1"}),
            atButton(21, 20)),
       kHover, 4, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    Xdo(step.input);
    uint32_t seen = 0;
    EXPECT_TRUE(WaitColor(kButtonX + 20, kButtonY + 20, step.face, &seen))
        << std::hex << seen << " vs " << step.face;
    WaitUntil([&] { return Count(kLink) >= step.links && Count(kClick) >= step.clicks; });
    EXPECT_EQ(Count(kLink), step.links) << probe_->Output();
    EXPECT_EQ(Count(kClick), step.clicks) << probe_->Output();
  }
}

TEST_F(SkinWindowsUnderWine, HoveringTheButtonShowsItsTooltip) {
  Xdo({"mousemove", X(kButtonX + 20), Y(kButtonY + 20), "sleep", "0.1", "mousemove",
       X(kButtonX + 21), Y(kButtonY + 20)});
  EXPECT_TRUE(WaitUntil([&] { return Count("tooltip\tStart the game") >= 1; }))
      << probe_->Output();
}

// Escape in the control window is its Cancel, which closes the artwork
// window and with it the pair. With no window manager the keyboard follows
// the pointer, so the pointer rests on the controls.
TEST_F(SkinWindowsUnderWine, EscapeInTheControlWindowClosesThePair) {
  Xdo({"mousemove", X(kButtonX + 20), Y(kButtonY + 20), "sleep", "0.2", "key", "Escape"});
  int status = -1;
  ASSERT_TRUE(probe_->WaitExit(kWaitMs, &status)) << probe_->Output();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Count("closed\t2"), 1) << probe_->Output();  // IDCANCEL
  EXPECT_TRUE(WaitUntil([&] { return PairWindows().empty(); }));
}

}  // namespace
