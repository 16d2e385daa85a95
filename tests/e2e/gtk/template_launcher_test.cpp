// A launcher made the way a new operator starts: `launcher-pack new` with
// the addresses of two pages, `build`, then run under Xvfb (see
// sample_run.h). It must show the template's artwork and buttons, cut to
// its outline, with the two pages in its page areas.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "package/images.h"
#include "package/package_reader.h"
#include "sample_run.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kRootColor = 0x3366CC;  // XvfbOptions' default
// Different from each other and from the desktop colour, so a single pixel tells which page, if
// any, is showing.
constexpr uint32_t kMainPageColor = 0x2E8B57, kSidePageColor = 0xFFA500;
const char* const kGamePage = "/tpl/play.html?gameclient=1";

// A page all in `color`; a click anywhere in it follows `link` when given.
HttpTestRoute Page(uint32_t color, const std::string& link = "") {
  // Room for six hex digits and the terminator. The zero padding keeps a small value at six
  // digits, as CSS needs: 0x0000FF becomes "0000FF".
  char css[8];
  std::snprintf(css, sizeof css, "%06X", color);
  HttpTestRoute route;
  route.body = std::string("<!DOCTYPE html><html><body style=\"margin:0;background:#") + css +
               "\">" +
               (link.empty() ? ""
                             : "<a href=\"" + link +
                                   "\" style=\"display:block;width:100%;height:100vh\"></a>") +
               "</body></html>";
  route.contentType = "text/html; charset=utf-8";
  return route;
}

// Pixels lie row after row without padding: in a picture 240 wide, (2, 1) is element 242. The
// alpha stays in the top byte, which the artwork check below relies on.
uint32_t ArtworkColor(const Image& image, int x, int y) {
  return image.pixels[static_cast<size_t>(y) * image.width + x];
}

// The face stores blue first, so bytes 57 8B 2E become 0x2E8B57, the order in which the colours
// above are written. Alpha is dropped.
uint32_t FaceColor(const Bitmap& face, int x, int y) {
  const uint8_t* p = face.Pixel(x, y);
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

class TemplateLauncherTest : public SampleRunTest {};

// Takes its expectations from the built package instead of fixed numbers: positions, sizes and
// pictures are read with PackageReader, then compared with the screen. A change to the template's
// layout therefore needs no change here as long as it keeps two page areas and two buttons.
TEST_F(TemplateLauncherTest, NewFolderBuildsIntoALauncherThatShowsItsArtworkAndPages) {
  // The template watches the first page area for "gameclient=".
  site_.SetRoute("/tpl/main.html", Page(kMainPageColor, kGamePage));
  site_.SetRoute("/tpl/side.html", Page(kSidePageColor));
  site_.SetRoute(kGamePage, Page(0xFFFFFF));
  const std::string folder = dir_.File("star-harbour");
  ProcessResult made =
      RunProcess({LAUNCHER_PACK_PATH, "new", folder, "--title", "Star Harbour", "--page",
                  site_.Url("/tpl/main.html"), "--side-page", site_.Url("/tpl/side.html")});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  std::filesystem::create_directories(dir_.File("app"));
  // Set by hand because BuildPackage is not used here; StartLauncher runs whatever this names.
  packagePath_ = dir_.File("app/star-harbour");
  ProcessResult built =
      RunProcess({LAUNCHER_PACK_PATH, "build", LAUNCHER_PATH, folder, "-o", packagePath_});
  ASSERT_EQ(built.exitStatus, 0) << built.out << built.err;

  // What the launcher shows, read from the package.
  PackageReader package;
  Failure failure;
  // Each step works on what the one before it loaded, and && stops at the first that fails, so
  // failure.detail describes that one.
  ASSERT_TRUE(package.Open(packagePath_, &failure) &&
              package.LoadConfigText("config/cg.txt", &failure) && package.BuildConfig(&failure))
      << failure.detail;
  Image artwork;
  ASSERT_TRUE(package.LoadImageItem("config/main1.png", &artwork, &failure));
  // Page areas fill in pageColor and leave the face empty; buttons do the opposite.
  struct Area {
    LinkItem link;
    uint32_t pageColor = 0;
    Bitmap face;
  };
  std::vector<Area> pages, buttons;
  const std::vector<LinkItem>& links = package.GetConfig().links;
  for (size_t i = 0; i < links.size(); ++i) {
    Area area;
    area.link = links[i];
    // Links of type 4 are the page areas. The first in configuration order is expected to show the
    // main page, the one after it the side page.
    if (links[i].type == 4) {
      area.pageColor = pages.empty() ? kMainPageColor : kSidePageColor;
      pages.push_back(area);
    } else {
      // The number in the name is the link's place in the whole list counted from 1, page areas
      // included: the link at index 2 has "3_n.png".
      ASSERT_TRUE(package.LoadBitmapItem("config/" + std::to_string(i + 1) + "_n.png", &area.face,
                                         &failure));
      // The button's area is taken from its picture, so that covered() leaves out exactly the
      // pixels compared with the face later.
      area.link.width = area.face.width;
      area.link.height = area.face.height;
      buttons.push_back(area);
    }
  }
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(buttons.size(), 2u);
  // The right and bottom edges are exclusive: an area at x 10 with width 5 covers 10 to 14.
  auto covered = [&](int x, int y) {
    for (const std::vector<Area>* list : {&pages, &buttons}) {
      for (const Area& a : *list) {
        const LinkItem& l = a.link;
        if (x >= l.x && x < l.x + l.width && y >= l.y && y < l.y + l.height) return true;
      }
    }
    return false;
  };

  ASSERT_NO_FATAL_FAILURE(StartSession(false));
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  std::vector<unsigned long> frames = session_->FindWindows("^Star Harbour$", true, 20000);
  ASSERT_FALSE(frames.empty()) << launcher_->Output();
  ASSERT_NE(WaitForRequest("/tpl/main.html"), "") << launcher_->Output();
  ASSERT_NE(WaitForRequest("/tpl/side.html"), "") << launcher_->Output();
  const WindowGeometry frame = session_->Geometry(frames[0]);
  EXPECT_EQ(frame.width, artwork.width);
  EXPECT_EQ(frame.height, artwork.height);

  // The pages show once the first one has loaded.
  auto pageShown = [&](const Screenshot& shot, const Area& page) {
    // The centre shows that the page is painted, the point two pixels inside the top-left corner
    // that it begins where the area does.
    const LinkItem& l = page.link;
    return ColorNear(shot.At(frame.x + l.x + l.width / 2, frame.y + l.y + l.height / 2),
                     page.pageColor, 2) &&
           ColorNear(shot.At(frame.x + l.x + 2, frame.y + l.y + 2), page.pageColor, 2);
  };
  Screenshot shot;
  // A picture is taken before the time is checked, so `shot` is filled even on a very slow run.
  // The last one also serves the artwork and button checks below.
  for (const auto deadline = Clock::now() + std::chrono::seconds(20);;) {
    shot = Shoot("template-launcher");
    if ((pageShown(shot, pages[0]) && pageShown(shot, pages[1])) || Clock::now() >= deadline) {
      break;
    }
    SleepMs(200);
  }
  for (const Area& page : pages) {
    SCOPED_TRACE(page.link.url);
    EXPECT_TRUE(pageShown(shot, page));
  }

  // Elsewhere the artwork, with the desktop showing through its corners,
  // and the buttons' faces.
  int mismatches = 0, transparent = 0, opaque = 0;
  std::string detail;
  for (int y = 0; y < artwork.height; y += 6) {
    for (int x = 0; x < artwork.width; x += 6) {
      const uint32_t pixel = ArtworkColor(artwork, x, y), alpha = pixel >> 24;
      // Half-transparent pixels are left out, since they blend with the desktop and have neither
      // of the two expected colours.
      if (covered(x, y) || (alpha != 0 && alpha != 0xFF)) continue;
      const uint32_t expected = alpha == 0 ? kRootColor : pixel & 0xFFFFFF;
      (alpha == 0 ? transparent : opaque)++;
      if (ColorNear(shot.At(frame.x + x, frame.y + y), expected, 2)) continue;
      // Only the first five places are listed, which keeps the message readable when the whole
      // picture is off.
      if (++mismatches <= 5) detail += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  }
  EXPECT_EQ(mismatches, 0) << detail;
  // Without these two counts the check would also pass if hardly any pixel had been compared.
  EXPECT_GT(transparent, 20);
  EXPECT_GT(opaque, 1000);
  for (const Area& button : buttons) {
    SCOPED_TRACE("button of link type " + std::to_string(button.link.type));
    int faceMismatches = 0;
    for (int y = 0; y < button.face.height; ++y) {
      for (int x = 0; x < button.face.width; ++x) {
        const uint32_t seen = shot.At(frame.x + button.link.x + x, frame.y + button.link.y + y);
        faceMismatches += ColorNear(seen, FaceColor(button.face, x, y), 2) ? 0 : 1;
      }
    }
    EXPECT_EQ(faceMismatches, 0);
  }

  // The game window works from the template's sprite sheet and logo: the
  // main page hands over the game address, and the maximised window's title
  // bar is what the preview draws.
  const LinkItem& main = pages[0].link;
  // The main page is one link to kGamePage, so a click at its centre follows it. The launcher
  // window has to leave the screen and the game page has to be requested.
  Click(frame.x + main.x + main.width / 2, frame.y + main.y + main.height / 2);
  ASSERT_TRUE(session_->WaitViewable(frames[0], false, 20000)) << launcher_->Output();
  ASSERT_NE(WaitForRequest(kGamePage), "") << launcher_->Output();
  SleepMs(1500);
  const Screenshot game = Shoot("template-game");
  const std::string preview = dir_.File("preview.png");
  // Drawn at the size of the screenshot, so that both bars have the same width and can be compared
  // pixel by pixel.
  ProcessResult drawn = RunProcess({LAUNCHER_PACK_PATH, "preview", packagePath_, "-o", preview,
                                    "--game", std::to_string(game.width) + "x" +
                                                  std::to_string(game.height)});
  ASSERT_EQ(drawn.exitStatus, 0) << drawn.err;
  const std::string png = ReadText(dir_.File("preview-game-maximised.png"));
  Bitmap bar;
  std::string why;
  ASSERT_TRUE(DecodePngBitmap({reinterpret_cast<const uint8_t*>(png.data()), png.size()}, &bar,
                              &why))
      << why;
  const LauncherConfig& config = package.GetConfig();
  // edgeImages counts pictures from 1, hence the - 1: a value of 3 means pictures[2]. That
  // picture's height is the height of the bar.
  const int titleHeight = config.pictures[config.edgeImages[1] - 1].height;
  int barMismatches = 0;
  for (int y = 0; y < titleHeight; ++y) {
    for (int x = 0; x < game.width; ++x) {
      // No window offset here: the maximised window starts at the screen's top-left corner.
      barMismatches += ColorNear(game.At(x, y), FaceColor(bar, x, y), 2) ? 0 : 1;
    }
  }
  EXPECT_EQ(barMismatches, 0);
}

}  // namespace
