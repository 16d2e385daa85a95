// launcher-pack's preview of the sample package against the windows as the
// launcher shows them under Xvfb (see sample_run.h): both are painted by the
// same code, so the preview must have the screen's pixels wherever it does
// not mark something up itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "package/images.h"
#include "package/package_reader.h"
#include "sample_run.h"

namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
// The page areas' outline, 2 pixels just inside their rectangles.
constexpr uint32_t kOutlineColor = 0xFF00FF;
const char* const kFrameTitle = "^龙域传说$";
// A game page that leaves the window's title as configured.
const char* const kQuietGamePage = "/game/quiet.html";

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

// A preview picture, 0xRRGGBB and alpha per pixel.
struct Picture {
  Bitmap bitmap;
  uint32_t At(int x, int y) const {
    const uint8_t* p = bitmap.Pixel(x, y);
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
  uint8_t Alpha(int x, int y) const {
    return bitmap.hasAlpha ? bitmap.Pixel(x, y)[3] : 0xFF;
  }
};

std::string Hex(uint32_t color) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", color);
  return text;
}

// Counts the opaque points of `picture` (every `step`th pixel) that `which`
// selects where the screen, with the picture's origin at (left, top), does
// not show the picture's colour; describes the first few in `detail`.
int Mismatches(const Picture& picture, const Screenshot& shot, int left, int top, int step,
               const std::function<bool(int x, int y)>& which, int* compared,
               std::string* detail) {
  int mismatches = 0;
  *compared = 0;
  for (int y = 0; y < picture.bitmap.height; y += step) {
    for (int x = 0; x < picture.bitmap.width; x += step) {
      if (!which(x, y) || picture.Alpha(x, y) != 0xFF) continue;
      ++*compared;
      const uint32_t seen = shot.At(left + x, top + y);
      if (ColorNear(seen, picture.At(x, y), 2)) continue;
      if (++mismatches <= 5) {
        *detail += " (" + std::to_string(x) + "," + std::to_string(y) + ") screen " + Hex(seen) +
                   " preview " + Hex(picture.At(x, y));
      }
    }
  }
  return mismatches;
}

class PreviewTest : public SampleRunTest {
 protected:
  // Runs `preview` of the package with `arguments`; answers the picture at
  // `name` in the test folder (`out` with the game window's suffix).
  Picture Preview(const std::vector<std::string>& arguments, const std::string& name) {
    std::vector<std::string> argv = {LAUNCHER_PACK_PATH, "preview", packagePath_, "-o",
                                     dir_.File("preview.png")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Drawn without a display.
    ProcessResult result = RunProcess(argv, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    Picture picture;
    std::string png = ReadText(dir_.File(name)), why;
    EXPECT_TRUE(DecodePngBitmap(
        {reinterpret_cast<const uint8_t*>(png.data()), png.size()}, &picture.bitmap, &why))
        << name << ": " << why;
    return picture;
  }

  // The links of the package, as the launcher places them.
  void ReadLinks() {
    PackageReader package;
    Failure failure;
    ASSERT_TRUE(package.Open(packagePath_, &failure) &&
                package.LoadConfigText("config/cg.txt", &failure) && package.BuildConfig(&failure))
        << failure.detail;
    const std::vector<LinkItem>& links = package.GetConfig().links;
    for (size_t i = 0; i < links.size(); ++i) {
      const LinkItem& link = links[i];
      if (link.type == 4) pageAreas_.push_back({link.x, link.y, link.width, link.height});
      if (link.type < 1 || link.type > 3) continue;
      Bitmap face;
      ASSERT_TRUE(package.LoadBitmapItem("config/" + std::to_string(i + 1) + "_n.png", &face,
                                         &failure));
      buttons_.push_back({link.x, link.y, face.width, face.height});
      if (link.type == 3) closeButton_ = buttons_.back();
    }
  }

  std::vector<Rect> pageAreas_;
  std::vector<Rect> buttons_;
  Rect closeButton_;
};

TEST_F(PreviewTest, LauncherPreviewHasTheScreensPixelsAroundItsMarks) {
  ASSERT_NO_FATAL_FAILURE(BuildPackage());
  ASSERT_NO_FATAL_FAILURE(MarkFirstRunDone());
  ASSERT_NO_FATAL_FAILURE(ReadLinks());
  ASSERT_EQ(pageAreas_.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(StartSession(false));
  // While the first page is held back, the page areas are hidden and the
  // launcher shows what the preview draws.
  site_.Hold("/launcher/news.html");
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  std::vector<unsigned long> frames = session_->FindWindows(kFrameTitle, true, 20000);
  ASSERT_FALSE(frames.empty()) << launcher_->Output();
  ASSERT_NE(WaitForRequest("/launcher/news.html"), "") << launcher_->Output();
  SleepMs(1500);
  const WindowGeometry frame = session_->Geometry(frames[0]);
  const Screenshot shot = Shoot("preview-launcher-screen");
  const Picture preview = Preview({}, "preview.png");
  ASSERT_EQ(preview.bitmap.width, frame.width);
  ASSERT_EQ(preview.bitmap.height, frame.height);

  auto inPageArea = [&](int x, int y) {
    for (const Rect& r : pageAreas_) {
      if (r.Contains(x, y)) return true;
    }
    return false;
  };
  auto onButton = [&](int x, int y) {
    for (const Rect& r : buttons_) {
      if (r.Contains(x, y)) return true;
    }
    return false;
  };
  // Within 3 pixels outside a page area's rectangle.
  auto aroundPageArea = [&](int x, int y) {
    for (const Rect& r : pageAreas_) {
      if (Rect{r.x - 3, r.y - 3, r.width + 6, r.height + 6}.Contains(x, y) && !r.Contains(x, y)) {
        return true;
      }
    }
    return false;
  };
  const struct {
    const char* what;
    int step;
    std::function<bool(int, int)> which;
  } regions[] = {
      {"artwork", 4, [&](int x, int y) { return !inPageArea(x, y) && !onButton(x, y); }},
      {"button faces", 1, onButton},
      {"around the page areas", 1, aroundPageArea},
  };
  for (const auto& region : regions) {
    SCOPED_TRACE(region.what);
    int compared = 0;
    std::string detail;
    EXPECT_EQ(Mismatches(preview, shot, frame.x, frame.y, region.step, region.which, &compared,
                         &detail),
              0)
        << detail;
    EXPECT_GT(compared, 100);
  }
  // The outline lies right at the rectangle's edge, inside it.
  for (const Rect& r : pageAreas_) {
    for (const auto& [x, y] : {std::pair{r.x, r.y + r.height / 2}, std::pair{r.x + 1, r.y + 5},
                               std::pair{r.x + r.width - 1, r.y + r.height - 1}}) {
      EXPECT_EQ(Hex(preview.At(x, y)), Hex(kOutlineColor)) << "at " << x << "," << y;
    }
  }

  // The close button held down shows the pressed preview's face.
  ProcessResult r = session_->XdoTool(
      {"mousemove", std::to_string(frame.x + closeButton_.x + closeButton_.width / 2),
       std::to_string(frame.y + closeButton_.y + closeButton_.height / 2), "mousedown", "1"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  SleepMs(500);
  const Screenshot pressedShot = Shoot("preview-launcher-pressed");
  // Released away from the button: no click, so nothing asks to quit.
  session_->XdoTool({"mousemove", "5", "5", "mouseup", "1"});
  const Picture pressed = Preview({"--state", "pressed"}, "preview.png");
  int compared = 0;
  std::string detail;
  EXPECT_EQ(Mismatches(pressed, pressedShot, frame.x, frame.y, 1,
                       [&](int x, int y) { return closeButton_.Contains(x, y); }, &compared,
                       &detail),
            0)
      << detail;
  EXPECT_EQ(compared, closeButton_.width * closeButton_.height);
  // The pressed face is another picture than the normal one.
  EXPECT_GT(Mismatches(pressed, shot, frame.x, frame.y, 1,
                       [&](int x, int y) { return closeButton_.Contains(x, y); }, &compared,
                       &detail),
            closeButton_.width * closeButton_.height / 4);
}

TEST_F(PreviewTest, GamePreviewHasTheScreensFrameTitleButtonsAndLogo) {
  HttpTestRoute quiet;
  quiet.body = "<!DOCTYPE html><html><body style=\"margin:0;background:#fff\"></body></html>";
  quiet.contentType = "text/html; charset=utf-8";
  site_.SetRoute(kQuietGamePage, quiet);
  // A Latin title beside the Chinese captions: both scripts are set as the
  // window sets them (hinting shows in Latin letters).
  ASSERT_NO_FATAL_FAILURE(
      BuildPackage({{"firstUrl", site_.Url(kQuietGamePage)}, {"title", "Dragon Realm"}}));
  ASSERT_NO_FATAL_FAILURE(StartSession(false));
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  std::vector<unsigned long> found = session_->FindWindows("^Dragon Realm$", true, 20000);
  ASSERT_FALSE(found.empty()) << launcher_->Output();
  ASSERT_NE(WaitForRequest(kQuietGamePage), "") << launcher_->Output();
  SleepMs(1500);

  // The sample: a title bar 27 pixels high and 3-pixel borders; the
  // maximised window covers the screen, the restored one is
  // minGameWidth x minGameHeight, centred. Everything but the page is
  // compared.
  const int restoredWidth = 1000, restoredHeight = 630;
  const int restoredX = (kScreenWidth - restoredWidth) / 2;
  const int restoredY = (kScreenHeight - restoredHeight) / 2;
  const struct {
    const char* mode;
    int width, height, left, top;
    Rect page;
  } modes[] = {
      {"maximised", kScreenWidth, kScreenHeight, 0, 0, {0, 27, kScreenWidth, kScreenHeight - 27}},
      {"restored", restoredWidth, restoredHeight, restoredX, restoredY,
       {3, 27, restoredWidth - 6, restoredHeight - 30}},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.mode);
    if (std::string(mode.mode) == "restored") {
      // A double-click on the title band restores; the pointer then leaves
      // the title bar, so no button shows its hover face.
      session_->XdoTool({"mousemove", "900", "12", "click", "--repeat", "2", "--delay", "80", "1"});
      for (int i = 0; i < 100 && session_->Geometry(found[0]).width != restoredWidth; ++i) {
        SleepMs(100);
      }
      session_->XdoTool({"mousemove", "5", std::to_string(kScreenHeight - 5)});
      SleepMs(1000);
    }
    const WindowGeometry where = session_->Geometry(found[0]);
    ASSERT_EQ(where.x, mode.left);
    ASSERT_EQ(where.y, mode.top);
    ASSERT_EQ(where.width, mode.width);
    const Screenshot shot = Shoot(std::string("preview-game-screen-") + mode.mode);
    const std::string size = std::to_string(mode.width) + "x" + std::to_string(mode.height);
    const Picture preview =
        Preview({"--game", size}, std::string("preview-game-") + mode.mode + ".png");
    ASSERT_EQ(preview.bitmap.width, mode.width);
    int compared = 0;
    std::string detail;
    EXPECT_EQ(Mismatches(preview, shot, mode.left, mode.top, 1,
                         [&](int x, int y) { return !mode.page.Contains(x, y); }, &compared,
                         &detail),
              0)
        << detail;
    EXPECT_GE(compared, mode.width * 27);
  }
}

}  // namespace
