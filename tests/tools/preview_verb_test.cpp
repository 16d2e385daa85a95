// `launcher-pack preview` without a display, on a package made by `new`.
// (That its pixels are the windows' pixels is tested end to end, under Xvfb.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "package/images.h"
#include "package/package_reader.h"
#include "support/run_process.h"
#include "support/test_package.h"

namespace fs = std::filesystem;

namespace {

// Written as At() answers a pixel, 0xRRGGBB, so the two can be compared directly.
constexpr uint32_t kOutlineColor = 0xFF00FF;

// Runs the launcher-pack binary the build names in LAUNCHER_PACK_PATH and waits for its result.
// The two display variables go along by name only, with no value, so that each run is one without
// a display.
ProcessResult Pack(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {LAUNCHER_PACK_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv, {"DISPLAY", "WAYLAND_DISPLAY"});
}

// Decodes a PNG file the tool wrote. A fatal ASSERT needs a function that returns nothing, so a
// failed decode is only recorded here, with path and reason, and the bitmap is returned all the
// same. Callers therefore check its size before they rely on its pixels.
Bitmap ReadPicture(const std::string& path) {
  const std::string png = ReadText(path);
  Bitmap bitmap;
  std::string why;
  EXPECT_TRUE(DecodePngBitmap({reinterpret_cast<const uint8_t*>(png.data()), png.size()}, &bitmap,
                              &why))
      << path << ": " << why;
  return bitmap;
}

// Packs the pixel's first three bytes, which lie in the order blue, green, red, into 0xRRGGBB: the
// bytes 10 20 30 (hex) give 0x302010. The position is not checked here, so it must lie inside the
// bitmap.
uint32_t At(const Bitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.Pixel(x, y);
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

class PreviewVerbTest : public testing::Test {
 protected:
  // A package made from `new`'s folder, after `change` had its way with the
  // folder.
  std::string MakePackage(const std::function<void(const std::string& folder)>& change = {}) {
    // Each call uses the same folder name, so what an earlier call left is removed first and `new`
    // begins with nothing there.
    const std::string folder = dir_.File("cfg");
    fs::remove_all(folder);
    EXPECT_EQ(Pack({"new", folder}).exitStatus, 0);
    // An empty function means the folder is packaged just as `new` made it.
    if (change) change(folder);
    const std::string package = dir_.File("launcher.bin");
    // The package path is the same in each call too, hence --force for the second and later builds
    // of a test.
    ProcessResult built =
        Pack({"build", TinyExecutablePath(), folder, "-o", package, "--force"});
    EXPECT_EQ(built.exitStatus, 0) << built.err;
    return package;
  }

  TempDir dir_;
};

// One run writes three pictures: the launcher at the -o path, and the game window beside it under
// names derived from that path, look-game-maximised.png and look-game-restored.png.
TEST_F(PreviewVerbTest, DrawsTheLauncherAndTheGameWindowWithoutADisplay) {
  const std::string package = MakePackage();
  const std::string out = dir_.File("look.png");
  ProcessResult result =
      Pack({"preview", package, "-o", out, "--state", "pressed", "--game", "640x400"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  // The expected pixels and positions are read back from the package itself, so the test holds no
  // copy of the template's layout.
  PackageReader reader;
  Failure failure;
  // The steps build on each other, and && stops at the first that fails.
  ASSERT_TRUE(reader.Open(package, &failure) && reader.LoadConfigText("config/cg.txt", &failure) &&
              reader.BuildConfig(&failure));
  const LauncherConfig& config = reader.GetConfig();
  Bitmap artwork, closePressed, sheet;
  ASSERT_TRUE(reader.LoadBitmapItem("config/main1.png", &artwork, &failure));
  ASSERT_TRUE(reader.LoadBitmapItem("config/4_d.png", &closePressed, &failure));
  ASSERT_TRUE(reader.LoadBitmapItem("config/style.png", &sheet, &failure));

  // The launcher: the close button (link 4) shows its pressed face, the
  // main page area (link 1) is outlined just inside its rectangle, and the
  // artwork lies around it.
  const Bitmap launcher = ReadPicture(out);
  // Fatal, since the loops below read pixels at positions that are only valid in a picture of this
  // size.
  ASSERT_EQ(launcher.width, artwork.width);
  ASSERT_EQ(launcher.height, artwork.height);
  // Links are numbered from 1 and stored from 0, so link 4 is at index 3.
  const LinkItem& close = config.links[3];
  for (int y = 0; y < closePressed.height; ++y) {
    for (int x = 0; x < closePressed.width; ++x) {
      // ASSERT ends the test at the first wrong pixel instead of reporting each one of the face.
      ASSERT_EQ(At(launcher, close.x + x, close.y + y), At(closePressed, x, y)) << x << "," << y;
    }
  }
  const LinkItem& page = config.links[0];
  // Two points on the outline, halfway down the left edge and near the right end of the bottom
  // row, and then the pixel just left of the rectangle, which must still be artwork.
  EXPECT_EQ(At(launcher, page.x, page.y + page.height / 2), kOutlineColor);
  EXPECT_EQ(At(launcher, page.x + page.width - 2, page.y + page.height - 1), kOutlineColor);
  EXPECT_EQ(At(launcher, page.x - 1, page.y + page.height / 2),
            At(artwork, page.x - 1, page.y + page.height / 2));

  // The game window at 640 x 400: maximised, the title bar's picture from
  // the left edge and the close button's pressed state 34 pixels from the
  // right; restored, the top-left corner's picture in the corner.
  const GamePicture& bar = config.pictures[config.edgeImages[1] - 1];
  // The image numbers in the configuration count from 1, so 1 is taken off to index `pictures`.
  const GamePicture& corner = config.pictures[config.edgeImages[0] - 1];
  const GamePicture& closeButton = config.pictures[config.buttons[0].image - 1];
  const Bitmap maximised = ReadPicture(dir_.File("look-game-maximised.png"));
  const Bitmap restored = ReadPicture(dir_.File("look-game-restored.png"));
  for (const Bitmap* window : {&maximised, &restored}) {
    EXPECT_EQ(window->width, 640);
    EXPECT_EQ(window->height, 400);
  }
  EXPECT_EQ(At(maximised, 0, 0), At(sheet, bar.x, bar.y));
  // The sheet stacks a button's states downwards with `interval` rows between them, and pressed is
  // the second. With y 10, height 20 and interval 2 it begins at row 32.
  const int pressedTop = closeButton.y + closeButton.height + closeButton.interval;
  for (int y = 0; y < closeButton.height; ++y) {
    for (int x = 0; x < closeButton.width; ++x) {
      // The button's x is counted from the window's right edge and is negative: -34 puts its left
      // column at 640 - 34 = 606.
      ASSERT_EQ(At(maximised, 640 + config.buttons[0].x + x, config.buttons[0].y + y),
                At(sheet, closeButton.x + x, pressedTop + y))
          << x << "," << y;
    }
  }
  EXPECT_EQ(At(restored, 0, 0), At(sheet, corner.x, corner.y));
}

// Pins the exit status as well as the message: 1 when the package lacks a picture the preview
// needs, 2 when an option's value is unusable, and 0 when only a button's face is missing, which
// is reported while the preview still succeeds.
TEST_F(PreviewVerbTest, SaysWhatItCannotDraw) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
    std::vector<std::string> options;
    int status;
    const char* says;
  } cases[] = {
      {"no artwork", [](const std::string& f) { fs::remove(f + "/main1.png"); }, {}, 1,
       "config/main1.png"},
      {"a missing button face", [](const std::string& f) { fs::remove(f + "/3_n.png"); }, {}, 0,
       "no links from [link3] on"},
      {"no sprite sheet for the game window",
       [](const std::string& f) { fs::remove(f + "/style.png"); }, {"--game", "800x600"}, 1,
       "config/style.png"},
      {"an unknown state", {}, {"--state", "focused"}, 2, "--state"},
      {"a game window of no size", {}, {"--game", "0x600"}, 2, "--game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The package is made anew for each case, so a file removed for one case is back for the next.
    std::vector<std::string> arguments = {"preview", MakePackage(c.change), "-o",
                                          dir_.File("look.png")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ProcessResult result = Pack(arguments);
    EXPECT_EQ(result.exitStatus, c.status);
    // Both outputs are searched together, so a case does not fix which of them carries the
    // message.
    EXPECT_NE((result.out + result.err).find(c.says), std::string::npos)
        << result.out << result.err;
  }
}

}  // namespace
