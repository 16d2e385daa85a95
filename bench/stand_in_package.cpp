/*
 * Builds a benchmark package from nothing but code: paint functions compute each pixel from its
 * coordinates, PaintPng gathers the pixels and encodes them, and the pictures are zipped with a
 * fixed configuration text and joined to the executable. No clock or random source is used, so
 * repeated runs paint the same pixels. A failure in painting or zipping returns before the package
 * file is written.
 */
#include "stand_in_package.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "package/images.h"
#include "package/package_writer.h"

namespace {

// Pixels are B, G, R, A, straight alpha.
using Paint = void (*)(int x, int y, int width, int height, uint8_t* pixel);

// Calls `paint` once per pixel, row by row from the top, into tightly packed rows without padding.
bool PaintPng(int width, int height, bool alpha, Paint paint, std::string* png) {
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t pixel[4];
      paint(x, y, width, height, pixel);
      // Painters fill four bytes, but an opaque picture keeps only B, G and R. In the 16-wide
      // logo, pixel (2, 1) starts at byte (16 + 2) * 3 = 54.
      std::memcpy(pixels.data() + (static_cast<size_t>(y) * width + x) * channels, pixel, channels);
    }
  }
  return EncodePng(width, height, alpha, pixels, png);
}

// Limits the value first, because converting an out-of-range double to uint8_t is undefined; the
// fraction is dropped, so 254.9 gives 254.
uint8_t Clamp(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

// Grain like that of painted artwork, so that the picture compresses about as
// well as real launcher art does.
uint32_t Noise(int x, int y) {
  // Unsigned arithmetic wraps by definition, so the same coordinates give the same grain
  // everywhere.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// An irregular blob with a wavy outline that fades out over a few pixels.
void PaintArtwork(int x, int y, int width, int height, uint8_t* p) {
  const double cx = width / 2.0, cy = height / 2.0;
  // Scaled so that the picture's edges lie at -1 and 1, which makes the blob an ellipse fitted to
  // the picture.
  const double dx = (x - cx) / cx, dy = (y - cy) / cy;
  const double angle = std::atan2(dy, dx);
  // Stays between 0.865 and 0.995, inside the picture's edges. The whole multipliers 5 and 13 make
  // the outline meet itself where the angle jumps from pi to -pi.
  const double radius = 0.93 + 0.04 * std::sin(5 * angle) + 0.025 * std::sin(13 * angle + 1);
  const double distance = std::sqrt(dx * dx + dy * dy);
  // With a width of 1448, one pixel sideways changes the distance by 1/724 and so the edge by 1/6.
  // Negative values lie outside the blob and become alpha 0.
  const double edge = (radius - distance) * cx / 6.0;  // about 6 pixels of feathering
  const uint32_t grain = Noise(x, y);
  const double shade = 0.5 + 0.5 * std::sin(x / 97.0) * std::cos(y / 61.0);
  p[0] = Clamp(40 + 120 * shade + (grain & 3));
  p[1] = Clamp(70 + 90 * (1 - shade) + ((grain >> 4) & 1));
  p[2] = Clamp(150 + 80 * shade * dy + ((grain >> 8) & 1));
  p[3] = Clamp(255 * std::clamp(edge, 0.0, 1.0));
}

// The casts wrap at 256: x = 100 gives blue 300 - 256 = 44. Rows 0 to 26 are opaque, the rows
// below partly transparent.
void PaintSprites(int x, int y, int, int, uint8_t* p) {
  p[0] = static_cast<uint8_t>(x * 3);
  p[1] = static_cast<uint8_t>(y * 2);
  p[2] = static_cast<uint8_t>(120 + (x ^ y));
  p[3] = static_cast<uint8_t>(y < 27 ? 255 : 128 + x % 128);
}

void PaintFace(int x, int y, int width, int, uint8_t* p) {
  // Multiplying before the integer division keeps the gradient; x / width alone would always be 0.
  p[0] = static_cast<uint8_t>(60 + 100 * x / width);
  p[1] = static_cast<uint8_t>(90 + y);
  p[2] = 200;
  p[3] = 255;
}

// The counts in [global] match the numbered sections below, and the gamePic rectangles fit the 260
// x 120 sprite sheet; keep both true when editing.
const char kConfigText[] =
    "[global]\r\n"
    "gameheader=client=1\r\n"
    "linkCount=4\r\n"
    "minGameWidth=1024\r\n"
    "minGameHeight=640\r\n"
    "edgeImage1=1\r\nedgeImage2=2\r\nedgeImage3=3\r\nedgeImage4=4\r\n"
    "edgeImage5=5\r\nedgeImage6=6\r\nedgeImage7=7\r\nedgeImage8=8\r\n"
    "titleColor=16777215\r\n"
    "title=Stand-in game\r\n"
    "closeMsg=Close the game?\r\n"
    "versionUrl=/version.txt\r\n"
    "exeUrl=/launcher\r\n"
    "server=127.0.0.1\r\n"
    "port=8080\r\n"
    "version=1.30\r\n"
    "menuCount=3\r\n"
    "logx=6\r\nlogy=5\r\n"
    "titlex=30\r\ntitley=6\r\ntitleWidth=400\r\ntitleHeight=18\r\n"
    "picCount=10\r\n"
    "gameButtonCount=4\r\n"
    "[link1]\r\nurl=http://127.0.0.1:8080/launcher.html\r\nx=24\r\ny=120\r\nwidth=900\r\n"
    "height=560\r\ntype=7\r\n"
    "[link2]\r\nurl=http://127.0.0.1:8080/news.html\r\nx=940\r\ny=120\r\nwidth=480\r\n"
    "height=560\r\ntype=7\r\n"
    "[link3]\r\nurl=_blank\r\nx=1380\r\ny=30\r\ntype=1\r\n"
    "[link4]\r\nurl=_blank\r\nx=1340\r\ny=30\r\ntype=2\r\n"
    "[menu1]\r\ntitle=Restart\r\ntype=1\r\nshortCut=0\r\n"
    "[menu2]\r\ntitle=Clear cache\r\ntype=3\r\n"
    "[menu3]\r\ntitle=Ve\r\ntype=4\r\n"
    "[gamePic1]\r\nx=0\r\ny=0\r\nwidth=3\r\nheight=27\r\n"
    "[gamePic2]\r\nx=3\r\ny=0\r\nwidth=58\r\nheight=27\r\n"
    "[gamePic3]\r\nx=61\r\ny=0\r\nwidth=3\r\nheight=27\r\n"
    "[gamePic4]\r\nx=0\r\ny=27\r\nwidth=3\r\nheight=3\r\n"
    "[gamePic5]\r\nx=3\r\ny=27\r\nwidth=3\r\nheight=3\r\n"
    "[gamePic6]\r\nx=6\r\ny=27\r\nwidth=3\r\nheight=3\r\n"
    "[gamePic7]\r\nx=9\r\ny=27\r\nwidth=3\r\nheight=3\r\n"
    "[gamePic8]\r\nx=12\r\ny=27\r\nwidth=3\r\nheight=3\r\n"
    "[gamePic9]\r\nx=70\r\ny=0\r\nwidth=28\r\nheight=26\r\ninterval=1\r\n"
    "[gamePic10]\r\nx=100\r\ny=0\r\nwidth=28\r\nheight=26\r\ninterval=1\r\n"
    "[gamebutton1]\r\nx=-28\r\ny=0\r\ntype=1\r\nimage=9\r\ntips=Close\r\n"
    "[gamebutton2]\r\nx=-56\r\ny=0\r\ntype=2\r\nimage=10\r\ntips=Minimise\r\n"
    "[gamebutton3]\r\nx=-120\r\ny=4\r\ntype=8\r\nshortCut=9\r\ntitle=Boss\r\ncolor=255\r\n"
    "[gamebutton4]\r\nx=-200\r\ny=4\r\ntype=5\r\ntitle=Pay\r\nurl=http://127.0.0.1:8080/pay\r\n";

}  // namespace

bool BuildStandInPackage(const std::string& executable, const std::string& outPath,
                         std::string* why) {
  std::string artwork, sprites, logo, face;
  if (!PaintPng(1448, 836, true, PaintArtwork, &artwork) ||
      !PaintPng(260, 120, true, PaintSprites, &sprites) ||
      !PaintPng(16, 16, false, PaintFace, &logo) ||
      !PaintPng(64, 24, false, PaintFace, &face)) {
    if (why) *why = "cannot encode the stand-in pictures";
    return false;
  }
  std::string zip;
  // One face picture serves four items, whose numbers 3 and 4 match the link sections that give no
  // size.
  if (!MakeZip({{"config/cg.txt", kConfigText},
                {"config/main1.png", artwork},
                {"config/style.png", sprites},
                {"config/logo.png", logo},
                {"config/3_n.png", face},
                {"config/3_d.png", face},
                {"config/4_n.png", face},
                {"config/4_d.png", face}},
               &zip, why)) {
    return false;
  }
  return WritePackageFile(executable, zip, outPath, why);
}
