// Draws the sample package's artwork: the launcher picture main1.png, the
// game window's sprite sheet style.png, the logo and the launcher's button
// faces. Positions of page areas and buttons come from the sample cg.txt, so
// the faces always match the picture behind them.
//
// Usage: demo-artwork CG_TXT OUT_DIR

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "package/files.h"
#include "package/ini_document.h"
#include "package/launcher_config.h"
#include "package/images.h"

namespace {

constexpr const char* kFont = "WenQuanYi Micro Hei";
constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 1, as cairo takes them, with no alpha: opacity is given separately
// wherever a colour is used.
struct Rgb {
  double r, g, b;
};
constexpr Rgb kGold{0.96, 0.80, 0.42};
constexpr Rgb kGoldLight{1.00, 0.94, 0.70};
constexpr Rgb kGoldDark{0.55, 0.36, 0.12};
constexpr Rgb kBronze{0.20, 0.12, 0.06};
constexpr Rgb kBronzeLight{0.38, 0.24, 0.11};
constexpr Rgb kParchment{0.93, 0.87, 0.72};
constexpr Rgb kLacquer{0.52, 0.07, 0.05};

// Title-bar gradient of the game window, top to bottom.
constexpr Rgb kBarTop{0.36, 0.23, 0.11};
constexpr Rgb kBarBottom{0.15, 0.09, 0.04};

void SetColor(cairo_t* cr, Rgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Stops carry their own alpha, so one gradient can fade in opacity as well as in colour. Offsets
// run from 0 at the pattern's start to 1 at its end.
void AddStop(cairo_pattern_t* p, double offset, Rgb c, double alpha = 1.0) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

// Adds the outline to the current path without drawing it, so the caller can fill, stroke or clip.
// The four arcs run clockwise and cairo joins them with straight lines. The new sub-path keeps a
// line from being drawn from an earlier current point. `r` should be at most half the shorter
// side, or the arcs overlap.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// A small deterministic random source, so every build draws the same stars.
class Random {
 public:
  // Advances a linear congruential generator whose arithmetic wraps modulo 2^64. The top 53 bits,
  // which a double holds exactly, are divided by 2^53, so the result is at least 0 and always
  // below 1. Dropping the low 11 bits discards the weakest ones of such a generator.
  double Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53);
  }

 private:
  uint64_t state_ = 0x5eed;
};

// Text helpers on the toy text API, which fontconfig resolves to the CJK font.
void UseFont(cairo_t* cr, double size, bool bold = false) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Moves to where `text` starts so that it is centred on (cx, cy).
void MoveToCentred(cairo_t* cr, const std::string& text, double cx, double cy) {
  // Measures with the font that is current on the context, so UseFont must come first. The
  // bearings are the offset from the pen to the ink: with width 40, x_bearing 2 and cx 100 the pen
  // goes to 78 and the ink spans 80 to 120. With height 20, y_bearing -16 and cy 50 the baseline
  // is 56 and the ink spans 40 to 60.
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
}

// Gold lettering with a dark outline and a soft shadow.
void EngravedText(cairo_t* cr, const std::string& text, double cx, double cy, double size,
                  double top, double bottom) {
  // The font is chosen before the save, so it stays selected after this function returns; colour
  // and line width go back to what they were.
  UseFont(cr, size, true);
  cairo_save(cr);
  MoveToCentred(cr, text, cx + 2, cy + 3);
  cairo_text_path(cr, text.c_str());
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_fill(cr);
  MoveToCentred(cr, text, cx, cy);
  cairo_text_path(cr, text.c_str());
  // `top` and `bottom` are positions on the canvas, not offsets from the text, so callers pass the
  // rows the letters roughly cover. Outside that range the end colours simply continue.
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, top, 0, bottom);
  AddStop(fill, 0, kGoldLight);
  AddStop(fill, 0.55, kGold);
  AddStop(fill, 1, kGoldDark);
  cairo_set_source(cr, fill);
  // Filling keeps the glyph path so that the same letters can be outlined below. The pattern may
  // be destroyed right afterwards because the context holds its own reference to it; the other
  // drawing functions rely on this too.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  // The outline grows with the lettering: about 1.9 pixels at size 42 and 2.2 at size 48.
  cairo_set_line_width(cr, size / 22);
  SetColor(cr, {0.25, 0.10, 0.03});
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Unlike EngravedText this saves no state: font, colour and current point stay changed on the
// context. Shapes drawn later must therefore start with a new path or a move of their own.
void PlainText(cairo_t* cr, const std::string& text, double cx, double cy, double size, Rgb color,
               double alpha = 1.0, bool bold = false) {
  UseFont(cr, size, bold);
  MoveToCentred(cr, text, cx, cy);
  SetColor(cr, color, alpha);
  cairo_show_text(cr, text.c_str());
}

// --- PNG output -----------------------------------------------------------

// Writes a cairo ARGB32 surface as PNG: RGBA (straight alpha) when `alpha`,
// otherwise RGB, for the pictures that must carry no alpha channel.
bool WritePng(cairo_surface_t* surface, const std::string& path, bool alpha) {
  // Cairo may hold back drawing, so it must be flushed before the pixel memory is read directly.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    // Rows are found through the stride, which can be larger than width * 4. Each pixel is read as
    // one native 32-bit number, so the shifts below work for either byte order. The output vector
    // has no padding between rows.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      const unsigned a = p >> 24;
      unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      // Cairo stores colours already multiplied by alpha, and PNG wants them undivided. With alpha
      // 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128; adding half of the divisor rounds to
      // nearest. Alpha 0 is skipped to avoid dividing by zero, and at 255 the values are already
      // right. A stored channel is no larger than its alpha, so the result stays within 255.
      if (a != 0 && a != 255) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
      }
      uint8_t* out = pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
      out[0] = static_cast<uint8_t>(b);
      out[1] = static_cast<uint8_t>(g);
      out[2] = static_cast<uint8_t>(r);
      if (alpha) out[3] = static_cast<uint8_t>(a);
    }
  }
  std::string bytes, why;
  // Nothing is written to disk unless encoding succeeded, and both failures are reported here, so
  // callers only need to pass the result on.
  if (!EncodePng(width, height, alpha, pixels, &bytes)) {
    std::fprintf(stderr, "demo-artwork: cannot encode %s\n", path.c_str());
    return false;
  }
  if (!WriteFileAtomically(path, bytes, 0644, &why)) {
    std::fprintf(stderr, "demo-artwork: %s\n", why.c_str());
    return false;
  }
  return true;
}

// --- The launcher picture -------------------------------------------------

constexpr int kMainWidth = 1448;
// The panel below leaves 36 pixels free on both sides, 92 above for the crest and 28 below for the
// hanging tab. Changing the picture size means checking these margins and the fixed coordinates
// used by the drawing functions.
constexpr int kMainHeight = 836;
// The panel body; ornaments reach outside it.
constexpr double kPanelX = 36, kPanelY = 92, kPanelW = 1376, kPanelH = 716, kPanelR = 30;
constexpr double kFrame = 16;  // width of the bronze frame around the inner area
constexpr double kHeaderBottom = 156;

// The panel outline pushed outwards by `grow` on every side; a negative value pulls it in. The
// corner radius changes by the same amount, which keeps the outlines concentric.
void PanelPath(cairo_t* cr, double grow) {
  RoundedRect(cr, kPanelX - grow, kPanelY - grow, kPanelW + 2 * grow, kPanelH + 2 * grow,
              kPanelR + grow);
}

// The area inside the bronze frame, from (52, 108) to (1396, 792). DrawSky and DrawHeader clip to
// it so that their rectangular paint does not spill over the frame or its rounded corners.
void InnerPath(cairo_t* cr) {
  RoundedRect(cr, kPanelX + kFrame, kPanelY + kFrame, kPanelW - 2 * kFrame,
              kPanelH - 2 * kFrame, kPanelR - kFrame / 2);
}

// A soft shadow under the whole silhouette: stacked, slightly grown copies of
// the panel at low opacity.
void DrawShadow(cairo_t* cr) {
  // Near the panel all twelve layers overlap, giving an opacity of 1 - 0.965^12, about 0.35;
  // further out fewer layers reach, so the shadow fades away. The largest copy, moved down 6
  // pixels, ends at row 826, inside the 836-pixel picture.
  for (int i = 12; i >= 1; --i) {
    cairo_save(cr);
    cairo_translate(cr, 0, 6);
    PanelPath(cr, i);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.035);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

// A round gold medallion with a lacquered centre and a jewel.
void Medallion(cairo_t* cr, double cx, double cy, double radius) {
  // An arc is joined by a line to any current point left over, for example by drawn text, so the
  // path is emptied first. Fills and strokes without "preserve" empty it again for the later arcs.
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
  // The light circle sits up and to the left of the dark one, which makes the rim look lit from
  // the upper left. It must stay inside the outer circle for the gradient to cover the whole disc.
  cairo_pattern_t* rim = cairo_pattern_create_radial(cx - radius / 3, cy - radius / 3, radius / 5,
                                                     cx, cy, radius);
  AddStop(rim, 0, kGoldLight);
  AddStop(rim, 0.6, kGold);
  AddStop(rim, 1, kGoldDark);
  cairo_set_source(cr, rim);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(rim);
  cairo_set_line_width(cr, 2);
  SetColor(cr, {0.30, 0.16, 0.04});
  cairo_stroke(cr);

  // The centre ends at 0.68 of the radius, leaving the outer 0.32 as rim. The studs below sit at
  // 0.84, halfway across that rim, so these fractions belong together.
  cairo_arc(cr, cx, cy, radius * 0.68, 0, 2 * kPi);
  cairo_pattern_t* centre =
      cairo_pattern_create_radial(cx - radius / 4, cy - radius / 4, 1, cx, cy, radius * 0.68);
  AddStop(centre, 0, {0.85, 0.20, 0.12});
  AddStop(centre, 1, {0.32, 0.03, 0.02});
  cairo_set_source(cr, centre);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(centre);
  cairo_set_line_width(cr, 1.5);
  SetColor(cr, kGoldDark);
  cairo_stroke(cr);

  // Eight small studs on the rim.
  for (int i = 0; i < 8; ++i) {
    // Steps of 45 degrees, starting at the right-hand side.
    const double a = i * kPi / 4;
    cairo_arc(cr, cx + std::cos(a) * radius * 0.84, cy + std::sin(a) * radius * 0.84,
              radius * 0.07, 0, 2 * kPi);
    SetColor(cr, kGoldLight);
    cairo_fill(cr);
  }
  // A highlight on the jewel.
  cairo_arc(cr, cx - radius * 0.2, cy - radius * 0.22, radius * 0.16, 0, 2 * kPi);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_fill(cr);
}

// A diamond-shaped gold corner plate.
void CornerPlate(cairo_t* cr, double cx, double cy, double size) {
  // `size` is the distance from the centre to each tip, so the plate is twice that wide and high.
  // The path is emptied first because anything left in it would be filled along with the diamond.
  cairo_new_path(cr);
  cairo_move_to(cr, cx, cy - size);
  cairo_line_to(cr, cx + size, cy);
  cairo_line_to(cr, cx, cy + size);
  cairo_line_to(cr, cx - size, cy);
  cairo_close_path(cr);
  // The gradient runs corner to corner over the bounding square, but the diamond's slanted edges
  // lie at a quarter and three quarters of that line. The full light and dark end colours are
  // therefore not reached inside it.
  cairo_pattern_t* p = cairo_pattern_create_linear(cx - size, cy - size, cx + size, cy + size);
  AddStop(p, 0, kGoldLight);
  AddStop(p, 0.5, kGold);
  AddStop(p, 1, kGoldDark);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 2);
  SetColor(cr, {0.30, 0.16, 0.04});
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, size * 0.32, 0, 2 * kPi);
  SetColor(cr, kLacquer);
  cairo_fill(cr);
}

void DrawFrame(cairo_t* cr) {
  // Bronze body with a gold rim.
  PanelPath(cr, 0);
  cairo_pattern_t* body = cairo_pattern_create_linear(0, kPanelY, 0, kPanelY + kPanelH);
  AddStop(body, 0, kBronzeLight);
  AddStop(body, 0.5, kBronze);
  AddStop(body, 1, {0.28, 0.17, 0.08});
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);

  // A 3-pixel line is centred on its path, so pulling the path in by 1.5 puts the outer edge of
  // the gold exactly on the edge of the body.
  PanelPath(cr, -1.5);
  cairo_set_line_width(cr, 3);
  cairo_pattern_t* rim = cairo_pattern_create_linear(0, kPanelY, 0, kPanelY + kPanelH);
  AddStop(rim, 0, kGoldLight);
  AddStop(rim, 0.5, kGold);
  AddStop(rim, 1, kGoldDark);
  cairo_set_source(cr, rim);
  cairo_stroke(cr);

  // A thin inner gold line, and a fretwork of small squares along the frame.
  RoundedRect(cr, kPanelX + 7, kPanelY + 7, kPanelW - 14, kPanelH - 14, kPanelR - 6);
  cairo_set_line_width(cr, 1);
  // The rim gradient serves both gold lines and is released only after this second use.
  cairo_set_source(cr, rim);
  cairo_stroke(cr);
  cairo_pattern_destroy(rim);
  // The squares run from x = 96 in steps of 24, 53 of them, and the single y of 796.5 keeps them
  // in the bottom strip of the frame, between rows 792 and 808. They gather in one path and are
  // filled together.
  for (double x = kPanelX + 60; x < kPanelX + kPanelW - 60; x += 24) {
    for (double y : {kPanelY + kPanelH - 11.5}) {
      cairo_rectangle(cr, x, y, 6, 6);
    }
  }
  SetColor(cr, kGoldDark, 0.9);
  cairo_fill(cr);
}

void DrawSky(cairo_t* cr) {
  // The clip can only be widened again by restoring, so everything in this function stays between
  // this save and the last restore. Later layers cover earlier ones: sky, stars, moon, clouds,
  // mountains, pagoda.
  cairo_save(cr);
  InnerPath(cr);
  cairo_clip(cr);
  const double top = kPanelY + kFrame, bottom = kPanelY + kPanelH - kFrame;

  cairo_pattern_t* sky = cairo_pattern_create_linear(0, top, 0, bottom);
  AddStop(sky, 0, {0.05, 0.06, 0.17});
  AddStop(sky, 0.45, {0.10, 0.22, 0.38});
  AddStop(sky, 0.78, {0.42, 0.36, 0.42});
  AddStop(sky, 1, {0.93, 0.58, 0.30});
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);

  // Stars, fading towards the horizon.
  Random random;
  for (int i = 0; i < 420; ++i) {
    // Each star takes four numbers in a fixed order: x, y, radius and brightness. Adding or
    // removing a draw shifts the sequence and changes all the stars after it.
    const double x = kPanelX + random.Next() * kPanelW;
    // The exponent crowds stars towards the top: a draw of 0.5 becomes about 0.33, which puts the
    // star near row 266 of a band that reaches from 108 to about 587. `fade` there is about 0.67,
    // and it falls to 0 at the lower end of the band.
    const double y = top + std::pow(random.Next(), 1.6) * (bottom - top) * 0.7;
    const double r = 0.4 + random.Next() * 1.2;
    const double fade = 1 - (y - top) / ((bottom - top) * 0.7);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    // Opacity stays between 0.25 and 0.85, so even the stars lowest in the band remain faintly
    // visible.
    cairo_set_source_rgba(cr, 1, 0.97, 0.88, 0.25 + 0.6 * fade * random.Next());
    cairo_fill(cr);
  }

  // The moon with its glow.
  const double mx = 1290, my = 250;
  // The glow reaches 190 pixels from the moon's centre and so passes the right edge of the panel;
  // the clip cuts it off there. The moon itself is painted over its bright middle.
  cairo_pattern_t* glow = cairo_pattern_create_radial(mx, my, 30, mx, my, 190);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.8, 0.35);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.95, 0.8, 0);
  cairo_set_source(cr, glow);
  cairo_arc(cr, mx, my, 190, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
  cairo_arc(cr, mx, my, 46, 0, 2 * kPi);
  cairo_pattern_t* moon = cairo_pattern_create_radial(mx - 14, my - 14, 5, mx, my, 46);
  cairo_pattern_add_color_stop_rgb(moon, 0, 1, 0.99, 0.93);
  cairo_pattern_add_color_stop_rgb(moon, 1, 0.93, 0.86, 0.66);
  cairo_set_source(cr, moon);
  cairo_fill(cr);
  cairo_pattern_destroy(moon);

  // Drifting clouds: clusters of soft ellipses.
  const struct {
    double x, y, scale;
  } clouds[] = {{260, 260, 1.3}, {640, 210, 0.9}, {980, 380, 1.1}, {1290, 250, 0.8},
                {420, 470, 1.0}, {1180, 520, 1.2}};
  for (const auto& cloud : clouds) {
    for (int k = 0; k < 7; ++k) {
      // Seven puffs lie side by side, from 102 pixels left of the centre to 102 right at scale 1,
      // and the sine lifts some of them for an uneven top. At that scale a puff reaches 54 pixels
      // to each side while the next is only 34 away, so they merge.
      const double dx = (k - 3) * 34 * cloud.scale;
      const double dy = -std::abs(std::sin(k * 1.1)) * 16 * cloud.scale;
      cairo_save(cr);
      // Moving comes before scaling, so the position is in picture pixels while the round puff is
      // stretched into a flat ellipse. Saving and restoring for each puff stops the
      // transformations from adding up.
      cairo_translate(cr, cloud.x + dx, cloud.y + dy);
      cairo_scale(cr, 1.8 * cloud.scale, 0.8 * cloud.scale);
      cairo_pattern_t* puff = cairo_pattern_create_radial(0, 0, 2, 0, 0, 30);
      cairo_pattern_add_color_stop_rgba(puff, 0, 0.85, 0.88, 0.98, 0.22);
      cairo_pattern_add_color_stop_rgba(puff, 1, 0.85, 0.88, 0.98, 0);
      cairo_set_source(cr, puff);
      cairo_arc(cr, 0, 0, 30, 0, 2 * kPi);
      cairo_fill(cr);
      cairo_pattern_destroy(puff);
      cairo_restore(cr);
    }
  }

  // Three ranges of mountains, darker towards the front.
  const struct {
    double base, height, period, phase;
    Rgb color;
    double alpha;
  } ranges[] = {{600, 120, 210, 0.3, {0.23, 0.25, 0.40}, 0.85},
                {680, 110, 150, 1.7, {0.14, 0.15, 0.27}, 0.92},
                {750, 90, 110, 2.9, {0.07, 0.07, 0.14}, 1.0}};
  for (const auto& range : ranges) {
    // Each range is one closed shape from the bottom left corner along its ridge to the bottom
    // right. The ridge steps 4 pixels at a time and the panel width of 1376 divides by that, so
    // the last point falls on the right edge.
    cairo_move_to(cr, kPanelX, bottom);
    for (double x = kPanelX; x <= kPanelX + kPanelW; x += 4) {
      // Two waves of unrelated length keep the peaks from repeating evenly, and the powers widen
      // the valleys. `peak` is between 0 and 1.15, so the first range rises at most 138 pixels
      // above its base, to row 462.
      const double t = x / range.period + range.phase;
      const double peak = std::pow(std::abs(std::sin(t)), 3) * 0.7 +
                          std::pow(std::abs(std::sin(t * 0.37 + 1.3)), 2) * 0.45;
      cairo_line_to(cr, x, range.base - peak * range.height);
    }
    cairo_line_to(cr, kPanelX + kPanelW, bottom);
    cairo_close_path(cr);
    SetColor(cr, range.color, range.alpha);
    cairo_fill(cr);
  }
  // A pagoda silhouette on the middle range.
  cairo_save(cr);
  cairo_translate(cr, 820, 640);
  for (int level = 0; level < 4; ++level) {
    // Storeys get narrower as they rise: half-widths of 46, 37, 28 and 19, each 22 pixels above
    // the one before. Roofs and walls all run clockwise, so where they overlap the default winding
    // rule still fills them solid.
    const double w = 46 - level * 9, y = -level * 22;
    cairo_move_to(cr, -w, y);
    cairo_curve_to(cr, -w * 0.6, y - 6, -w * 0.4, y - 14, 0, y - 16);
    cairo_curve_to(cr, w * 0.4, y - 14, w * 0.6, y - 6, w, y);
    cairo_close_path(cr);
    cairo_rectangle(cr, -w * 0.55, y, w * 1.1, 10);
  }
  cairo_rectangle(cr, -2, -110, 4, 24);
  SetColor(cr, {0.10, 0.10, 0.19});
  cairo_fill(cr);
  cairo_restore(cr);

  cairo_restore(cr);
}

void DrawHeader(cairo_t* cr) {
  // Runs after DrawSky, which fills the whole inner area, and covers rows 108 to 156 of it. The
  // clip gives the band the rounded upper corners of the frame's opening and ends before the two
  // lines and the text are drawn.
  cairo_save(cr);
  InnerPath(cr);
  cairo_clip(cr);
  const double top = kPanelY + kFrame;
  cairo_rectangle(cr, kPanelX, top, kPanelW, kHeaderBottom - top);
  cairo_pattern_t* band = cairo_pattern_create_linear(0, top, 0, kHeaderBottom);
  AddStop(band, 0, {0.30, 0.18, 0.08});
  AddStop(band, 1, {0.12, 0.07, 0.03});
  cairo_set_source(cr, band);
  cairo_fill(cr);
  cairo_pattern_destroy(band);
  cairo_restore(cr);

  // The two lines stop at the frame's inner sides. The bright one covers rows 154 and 155, the
  // last of the band; the thin one lies just below, over the sky.
  cairo_move_to(cr, kPanelX + kFrame, kHeaderBottom - 1);
  cairo_line_to(cr, kPanelX + kPanelW - kFrame, kHeaderBottom - 1);
  cairo_set_line_width(cr, 2);
  SetColor(cr, kGold);
  cairo_stroke(cr);
  cairo_move_to(cr, kPanelX + kFrame, kHeaderBottom + 2);
  cairo_line_to(cr, kPanelX + kPanelW - kFrame, kHeaderBottom + 2);
  cairo_set_line_width(cr, 1);
  SetColor(cr, kGoldDark, 0.8);
  cairo_stroke(cr);

  // The launcher's name at the left of the band.
  CornerPlate(cr, 78, 132, 11);
  UseFont(cr, 17, true);
  // This text is placed by its left end and baseline, not centred, so both pieces share row 139
  // whatever their size. The second starts at a fixed x, so a longer name on the left would run
  // into it.
  cairo_move_to(cr, 98, 139);
  SetColor(cr, kGold);
  cairo_show_text(cr, "龙域传说 · 官方登录器");
  UseFont(cr, 12);
  cairo_move_to(cr, 300, 139);
  SetColor(cr, kParchment, 0.6);
  cairo_show_text(cr, "版本 1.30");
}

// A curved roof with upturned eaves and a title plaque, rising above the
// panel's top edge.
void DrawCrest(cairo_t* cr) {
  const double cx = kMainWidth / 2.0;

  // Roof.
  auto roof = [&](double grow) {
    cairo_move_to(cr, cx - 212 - grow, 96 + grow);
    cairo_curve_to(cr, cx - 236 - grow, 86, cx - 250 - grow, 70, cx - 262 - grow, 52 - grow);
    cairo_curve_to(cr, cx - 228, 62, cx - 170, 52 - grow, cx - 120, 34 - grow);
    cairo_line_to(cr, cx + 120, 34 - grow);
    cairo_curve_to(cr, cx + 170, 52 - grow, cx + 228, 62, cx + 262 + grow, 52 - grow);
    cairo_curve_to(cr, cx + 250 + grow, 70, cx + 236 + grow, 86, cx + 212 + grow, 96 + grow);
    cairo_close_path(cr);
  };
  // Works like DrawShadow: eight layers of 0.04 add up to an opacity of about 0.28 next to the
  // roof and thin out with distance.
  for (int i = 8; i >= 1; --i) {
    cairo_save(cr);
    cairo_translate(cr, 0, 5);
    roof(i);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.04);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  roof(0);
  cairo_pattern_t* tiles = cairo_pattern_create_linear(0, 34, 0, 96);
  AddStop(tiles, 0, {0.16, 0.46, 0.42});
  AddStop(tiles, 1, {0.05, 0.20, 0.20});
  cairo_set_source(cr, tiles);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(tiles);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  // Rows of glazed tiles fanning out from the ridge.
  for (int i = -22; i <= 22; ++i) {
    // The lines are 5.2 pixels apart at the ridge and 10.5 at the eaves, so the outermost runs
    // from 114 to 231 pixels off the centre. The clip trims what passes the roof's curved outline.
    cairo_move_to(cr, cx + i * 5.2, 36);
    cairo_line_to(cr, cx + i * 10.5, 98);
  }
  cairo_set_line_width(cr, 1.4);
  cairo_set_source_rgba(cr, 0.02, 0.10, 0.10, 0.55);
  cairo_stroke(cr);
  cairo_restore(cr);
  cairo_set_line_width(cr, 3);
  SetColor(cr, kGold);
  cairo_stroke(cr);

  // Ridge beam with dragon-tail ends.
  RoundedRect(cr, cx - 132, 27, 264, 10, 5);
  SetColor(cr, kGold);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.5);
  SetColor(cr, {0.30, 0.16, 0.04});
  cairo_stroke(cr);
  for (int side : {-1, 1}) {
    // `side` mirrors the shape: all horizontal offsets are multiplied by -1 or 1, so one set of
    // numbers serves both ends of the ridge.
    cairo_move_to(cr, cx + side * 128, 32);
    cairo_curve_to(cr, cx + side * 150, 28, cx + side * 154, 14, cx + side * 142, 8);
    cairo_curve_to(cr, cx + side * 150, 18, cx + side * 140, 26, cx + side * 128, 27);
    cairo_close_path(cr);
    SetColor(cr, kGold);
    cairo_fill_preserve(cr);
    SetColor(cr, {0.30, 0.16, 0.04});
    cairo_stroke(cr);
  }
  // The flaming pearl on the ridge.
  for (int k = 0; k < 5; ++k) {
    // Angles grow clockwise because y points down, so -90 degrees is straight up; the five flames
    // spread one radian to either side of it. Each is a triangle with its base on a circle of
    // radius 10. The medallion drawn next has radius 12 and hides those bases.
    const double a = -kPi / 2 + (k - 2) * 0.5;
    cairo_move_to(cr, cx + std::cos(a) * 10, 18 + std::sin(a) * 10);
    cairo_line_to(cr, cx + std::cos(a) * 22, 16 + std::sin(a) * 20);
    cairo_line_to(cr, cx + std::cos(a + 0.25) * 10, 18 + std::sin(a + 0.25) * 10);
  }
  SetColor(cr, {1.0, 0.55, 0.15}, 0.9);
  cairo_fill(cr);
  Medallion(cr, cx, 18, 12);

  // Title plaque.
  const double px = cx - 150, py = 78, pw = 300, ph = 70;
  for (int i = 6; i >= 1; --i) {
    RoundedRect(cr, px - i, py - i + 4, pw + 2 * i, ph + 2 * i, 8 + i);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.05);
    cairo_fill(cr);
  }
  RoundedRect(cr, px, py, pw, ph, 8);
  cairo_pattern_t* plaque = cairo_pattern_create_linear(0, py, 0, py + ph);
  AddStop(plaque, 0, {0.66, 0.12, 0.08});
  AddStop(plaque, 1, {0.30, 0.03, 0.02});
  cairo_set_source(cr, plaque);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(plaque);
  cairo_set_line_width(cr, 4);
  SetColor(cr, kGold);
  cairo_stroke(cr);
  RoundedRect(cr, px + 6, py + 6, pw - 12, ph - 12, 5);
  cairo_set_line_width(cr, 1);
  SetColor(cr, kGoldLight, 0.8);
  cairo_stroke(cr);
  // The plates are centred on the plaque's left and right edges, so half of each covers the gold
  // border.
  for (int side : {-1, 1}) CornerPlate(cr, cx + side * (pw / 2), py + ph / 2, 12);
  EngravedText(cr, "龙域传说", cx, py + ph / 2, 42, py + 10, py + ph - 10);
}

// DrawLauncher calls this before and after the frame. Positions and colours are fixed, so the
// second pass lands exactly on the first and covers the frame where they meet.
void DrawSideOrnaments(cairo_t* cr) {
  // Centred on the panel's side edges, the medallions stick out 30 pixels and come within 6 pixels
  // of the picture's border, not counting their outline.
  for (double x : {kPanelX, kPanelX + kPanelW}) Medallion(cr, x, 450, 30);
  CornerPlate(cr, kPanelX + 14, kPanelY + 14, 20);
  CornerPlate(cr, kPanelX + kPanelW - 14, kPanelY + 14, 20);
  CornerPlate(cr, kPanelX + 14, kPanelY + kPanelH - 14, 20);
  CornerPlate(cr, kPanelX + kPanelW - 14, kPanelY + kPanelH - 14, 20);

  // A gold tab hanging below the middle of the panel.
  const double cx = kMainWidth / 2.0, top = kPanelY + kPanelH - 6;
  cairo_move_to(cr, cx - 120, top);
  cairo_line_to(cr, cx + 120, top);
  cairo_curve_to(cr, cx + 100, top + 10, cx + 80, top + 26, cx + 40, top + 28);
  cairo_line_to(cr, cx - 40, top + 28);
  cairo_curve_to(cr, cx - 80, top + 26, cx - 100, top + 10, cx - 120, top);
  cairo_close_path(cr);
  cairo_pattern_t* tab = cairo_pattern_create_linear(0, top, 0, top + 28);
  AddStop(tab, 0, kGold);
  AddStop(tab, 1, kGoldDark);
  cairo_set_source(cr, tab);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(tab);
  cairo_set_line_width(cr, 1.5);
  SetColor(cr, {0.30, 0.16, 0.04});
  cairo_stroke(cr);
  Medallion(cr, cx, top + 13, 10);
}

// A gold-framed, darkened well where a page area sits.
void DrawPageWell(cairo_t* cr, const LinkItem& link) {
  // The link's rectangle is used as it stands in the picture's own pixels. The frame lines are
  // drawn outside it: the thick one covers 1 to 4 pixels beyond the edge and the thin one 6 to 7,
  // so neither takes space from the page.
  const double x = link.x, y = link.y, w = link.width, h = link.height;
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source_rgba(cr, 0.03, 0.03, 0.08, 0.5);
  cairo_fill(cr);
  cairo_rectangle(cr, x - 2.5, y - 2.5, w + 5, h + 5);
  cairo_set_line_width(cr, 3);
  SetColor(cr, kGold);
  cairo_stroke(cr);
  cairo_rectangle(cr, x - 6.5, y - 6.5, w + 13, h + 13);
  cairo_set_line_width(cr, 1);
  SetColor(cr, kGoldDark, 0.9);
  cairo_stroke(cr);
  for (double cx : {x - 3, x + w + 3}) {
    for (double cy : {y - 3, y + h + 3}) CornerPlate(cr, cx, cy, 7);
  }
  // The words stand in the middle of the well, at half opacity, as part of the picture itself.
  PlainText(cr, "正在加载…", x + w / 2, y + h / 2, 16, kParchment, 0.5);
}

// The box under the notice page: an emblem and a line of news.
void DrawEmblemBox(cairo_t* cr, double x, double y, double w, double h) {
  RoundedRect(cr, x, y, w, h, 8);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(fill, 0, 0.18, 0.05, 0.04, 0.88);
  cairo_pattern_add_color_stop_rgba(fill, 1, 0.06, 0.02, 0.02, 0.92);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  cairo_set_line_width(cr, 2);
  SetColor(cr, kGold);
  cairo_stroke(cr);

  // The emblem needs 50 pixels above and below its centre, so it fits only a box at least 100
  // high. It spans x + 20 to x + 120, and the text lines are centred on x + 260 whatever the box
  // width is.
  const double mx = x + 70, my = y + h / 2;
  Medallion(cr, mx, my, 50);
  EngravedText(cr, "龙", mx, my, 48, my - 24, my + 24);

  PlainText(cr, "新服「烈焰」火爆开启", x + 140 + 120, y + 42, 20, kGold, 1.0, true);
  PlainText(cr, "每日 10:00 整点开新区", x + 140 + 120, y + 76, 15, kParchment, 0.9);
  PlainText(cr, "首充即送绝版坐骑 · 登录领好礼", x + 140 + 120, y + 104, 14, kParchment, 0.75);
}

void DrawHealthAdvice(cairo_t* cr) {
  // Both lines are centred on the whole picture and lie above row 792, where the inner area ends.
  // They go on after the page wells and the emblem box, so those cannot cover them.
  const double cx = kMainWidth / 2.0;
  PlainText(cr, "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。", cx, 752, 13,
            kParchment, 0.75);
  PlainText(cr, "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。", cx, 772, 13,
            kParchment, 0.75);
}

// --- Launcher button faces (no alpha: painted over the picture behind) -----

cairo_surface_t* CropOpaque(cairo_surface_t* main, int x, int y, int w, int h) {
  cairo_surface_t* face = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(face);
  // A solid bronze ground goes down first, so translucent pixels of the picture, or a button
  // reaching past its edge, still give an opaque face. The face can then be saved without alpha
  // and lose nothing.
  SetColor(cr, kBronze);
  cairo_paint(cr);
  // The negative offset brings pixel (x, y) of the picture to the face's origin. The caller owns
  // the returned surface and must destroy it.
  cairo_set_source_surface(cr, main, -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  return face;
}

// A lacquered button with a gold border and a label; `pressed` darkens it and
// moves the label down a pixel.
void DrawLabelButton(cairo_t* cr, int w, int h, const std::string& label, bool pressed) {
  const double inset = 2;
  // The corners outside this rounded shape are left alone, so the picture copied by CropOpaque
  // shows through there and the button joins its surroundings.
  RoundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, 9);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, inset, 0, h - inset);
  // The pressed face is dark at the top and lighter below, the reverse of the normal one, which
  // makes it look pushed in.
  if (pressed) {
    AddStop(fill, 0, {0.30, 0.04, 0.03});
    AddStop(fill, 1, {0.52, 0.10, 0.06});
  } else {
    AddStop(fill, 0, {0.80, 0.22, 0.12});
    AddStop(fill, 0.5, {0.58, 0.09, 0.05});
    AddStop(fill, 1, {0.40, 0.05, 0.03});
  }
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  cairo_set_line_width(cr, 2.5);
  SetColor(cr, pressed ? kGoldDark : kGold);
  cairo_stroke(cr);
  RoundedRect(cr, inset + 4, inset + 4, w - 2 * inset - 8, h - 2 * inset - 8, 6);
  cairo_set_line_width(cr, 1);
  SetColor(cr, kGoldLight, pressed ? 0.3 : 0.55);
  cairo_stroke(cr);
  if (!pressed) {
    // Gloss over the upper half.
    RoundedRect(cr, inset + 5, inset + 5, w - 2 * inset - 10, (h - 2 * inset) / 2 - 4, 5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    cairo_fill(cr);
  }
  const double shift = pressed ? 1 : 0;
  // The label is drawn twice, first as a dark copy 1 pixel right and 1.5 down, then in gold. Both
  // take `shift`, so the shadow moves along with the label when pressed.
  UseFont(cr, 19, true);
  MoveToCentred(cr, label, w / 2.0 + 1 + shift, h / 2.0 + 1.5 + shift);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_show_text(cr, label.c_str());
  MoveToCentred(cr, label, w / 2.0 + shift, h / 2.0 + shift);
  SetColor(cr, pressed ? kGold : kGoldLight);
  cairo_show_text(cr, label.c_str());
}

enum class Glyph { kClose, kMinimise, kMaximise, kRestore, kBossKey, kSettings };

// `s` is half the glyph's size, measured from its centre. Colour, and line width for the stroked
// shapes, come from the caller; the round caps and joins set here stay on the context afterwards.
void DrawGlyph(cairo_t* cr, Glyph glyph, double cx, double cy, double s) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (glyph) {
    case Glyph::kClose:
      cairo_move_to(cr, cx - s, cy - s);
      cairo_line_to(cr, cx + s, cy + s);
      cairo_move_to(cr, cx + s, cy - s);
      cairo_line_to(cr, cx - s, cy + s);
      cairo_stroke(cr);
      break;
    case Glyph::kMinimise:
      cairo_move_to(cr, cx - s, cy + s * 0.6);
      cairo_line_to(cr, cx + s, cy + s * 0.6);
      cairo_stroke(cr);
      break;
    case Glyph::kMaximise:
      cairo_rectangle(cr, cx - s, cy - s * 0.85, 2 * s, 1.8 * s);
      cairo_stroke(cr);
      cairo_move_to(cr, cx - s, cy - s * 0.55);
      cairo_line_to(cr, cx + s, cy - s * 0.55);
      cairo_stroke(cr);
      break;
    case Glyph::kRestore:
      // The rear window is stroked before the front one is added to the path. Nothing is filled,
      // so both outlines stay visible where they cross.
      cairo_rectangle(cr, cx - s * 0.5, cy - s, s * 1.5, s * 1.3);
      cairo_stroke(cr);
      cairo_rectangle(cr, cx - s, cy - s * 0.3, s * 1.5, s * 1.3);
      cairo_stroke(cr);
      break;
    case Glyph::kBossKey:
      // Into the tray: an arrow down onto a tray.
      cairo_move_to(cr, cx, cy - s);
      cairo_line_to(cr, cx, cy + s * 0.3);
      cairo_move_to(cr, cx - s * 0.55, cy - s * 0.2);
      cairo_line_to(cr, cx, cy + s * 0.35);
      cairo_line_to(cr, cx + s * 0.55, cy - s * 0.2);
      cairo_move_to(cr, cx - s, cy + s * 0.4);
      cairo_line_to(cr, cx - s, cy + s);
      cairo_line_to(cr, cx + s, cy + s);
      cairo_line_to(cr, cx + s, cy + s * 0.4);
      cairo_stroke(cr);
      break;
    case Glyph::kSettings: {
      // A gear: teeth around a ring.
      const int teeth = 8;
      for (int i = 0; i < teeth * 2; ++i) {
        // Sixteen arcs of 22.5 degrees alternate between the outer radius of 1.05 * s and the
        // inner 0.75 * s. Each adds a flat piece at its own radius, and the line to the next forms
        // the side of a tooth.
        const double a0 = i * kPi / teeth, a1 = (i + 1) * kPi / teeth;
        const double r = (i % 2 == 0) ? s * 1.05 : s * 0.75;
        if (i == 0) cairo_move_to(cr, cx + std::cos(a0) * r, cy + std::sin(a0) * r);
        cairo_line_to(cr, cx + std::cos(a0) * r, cy + std::sin(a0) * r);
        cairo_line_to(cr, cx + std::cos(a1) * r, cy + std::sin(a1) * r);
      }
      cairo_close_path(cr);
      // The hole is a sub-path of its own, as otherwise a line would join it to the teeth. The
      // even-odd rule leaves it unfilled, and the winding rule is put back because later shapes on
      // this context expect the default.
      cairo_new_sub_path(cr);
      cairo_arc_negative(cr, cx, cy, s * 0.35, 2 * kPi, 0);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      break;
    }
  }
}

// A small square button of the launcher's header: a gold-rimmed plate with a
// glyph.
void DrawHeaderButton(cairo_t* cr, int w, int h, Glyph glyph, bool pressed) {
  RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, 5);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
  if (pressed) {
    AddStop(fill, 0, {0.10, 0.06, 0.03});
    AddStop(fill, 1, {0.24, 0.14, 0.06});
  } else {
    AddStop(fill, 0, {0.42, 0.27, 0.12});
    AddStop(fill, 1, {0.20, 0.12, 0.05});
  }
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  cairo_set_line_width(cr, 1.5);
  SetColor(cr, pressed ? kGoldDark : kGold);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 2.2);
  SetColor(cr, pressed ? kGold : kGoldLight);
  // A pressed glyph moves one pixel right and down, the same movement DrawLabelButton gives its
  // label.
  const double shift = pressed ? 1 : 0;
  DrawGlyph(cr, glyph, w / 2.0 + shift, h / 2.0 + shift, 6);
}

struct Face {
  cairo_surface_t* normal;
  cairo_surface_t* pressed;
};

// Draws the launcher picture and, from it, the faces of its link buttons.
bool DrawLauncher(const LauncherConfig& config, const std::string& outDir) {
  // The order of the calls is the stacking order. Page wells and the emblem box need the finished
  // background, and the button faces are cut from the picture only once all of it is drawn. At
  // least one link is required, as the first is read without a check.
  cairo_surface_t* main = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMainWidth, kMainHeight);
  cairo_t* cr = cairo_create(main);
  DrawShadow(cr);
  DrawSideOrnaments(cr);  // medallions sit under the frame's edge
  DrawFrame(cr);
  DrawSky(cr);
  DrawHeader(cr);
  // Corner plates and medallions again over the frame, so they read as
  // mounted on it.
  DrawSideOrnaments(cr);

  // Labels of the address buttons, by link number.
  const std::map<size_t, std::string> labels = {{3, "官方网站"}, {4, "账号充值"}, {5, "游戏论坛"}};

  double lowestButton = 0;
  for (const LinkItem& link : config.links) {
    if (link.type == 4) DrawPageWell(cr, link);
    // Finds the lower edge of the lowest address button; 52 is the height these buttons get
    // further down, so the two must change together. It stays 0 when there are none, and then no
    // emblem box is drawn.
    if (link.type == 1) lowestButton = std::max(lowestButton, double(link.y) + 52);
  }
  // The emblem box fills the right column under the address buttons.
  const LinkItem& notice = config.links.size() > 1 ? config.links[1] : config.links[0];
  const LinkItem& news = config.links[0];
  // The box starts 14 pixels under the buttons and ends level with the first link's area. With the
  // lowest button ending at 500 and that area at 660, it starts at 514 and is 146 high. If no more
  // than 40 pixels are left, it is omitted.
  if (lowestButton > 0 && news.y + news.height > lowestButton + 40) {
    DrawEmblemBox(cr, notice.x, lowestButton + 14, notice.width,
                  news.y + news.height - lowestButton - 14);
  }
  DrawHealthAdvice(cr);
  DrawCrest(cr);
  cairo_destroy(cr);

  // The launcher picture keeps its alpha, since the space around the panel is transparent or only
  // shadowed.
  bool ok = WritePng(main, outDir + "/main1.png", true);
  for (size_t n = 1; n <= config.links.size(); ++n) {
    const LinkItem& link = config.links[n - 1];
    // Types 1 to 3 are buttons: 1 a labelled one of 124 by 52, 2 minimise and 3 close, both 34 by
    // 30. Others get no faces, but they still count, so file names and labels follow the link's
    // position in the list.
    if (link.type < 1 || link.type > 3) continue;
    const bool header = link.type != 1;
    const int w = header ? 34 : 124, h = header ? 30 : 52;
    for (bool pressed : {false, true}) {
      cairo_surface_t* face = CropOpaque(main, link.x, link.y, w, h);
      cairo_t* fc = cairo_create(face);
      if (header) {
        DrawHeaderButton(fc, w, h, link.type == 2 ? Glyph::kMinimise : Glyph::kClose, pressed);
      } else {
        auto label = labels.find(n);
        DrawLabelButton(fc, w, h, label != labels.end() ? label->second : "链接", pressed);
      }
      cairo_destroy(fc);
      // Link 3, for instance, gives 3_n.png for the normal face and 3_d.png for the pressed one.
      const std::string name =
          outDir + "/" + std::to_string(n) + (pressed ? "_d.png" : "_n.png");
      // The write stands before `&& ok`, so the remaining faces are still written after one has
      // failed, while the failure is kept for the result.
      ok = WritePng(face, name, false) && ok;
      cairo_surface_destroy(face);
    }
  }
  cairo_surface_destroy(main);
  return ok;
}

// --- The game window's sprite sheet and logo --------------------------------

constexpr int kSheetWidth = 260, kSheetHeight = 120;
constexpr int kBarHeight = 27;

// The gradient is tied to the row where the bar starts, so pieces drawn at different places on the
// sheet get the same colour at the same depth in the bar. The caller must destroy the pattern.
cairo_pattern_t* BarGradient(double top) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, top, 0, top + kBarHeight);
  AddStop(p, 0, kBarTop);
  AddStop(p, 1, kBarBottom);
  return p;
}

// The title bar background for rows top .. top + kBarHeight over columns
// x .. x + w, with a highlight line on top and a gold line at the bottom.
void FillBar(cairo_t* cr, double x, double top, double w, bool goldLine = true) {
  // Of the 27 rows, row 0 is the highlight, 25 the gold line and 26 a dark closing line, each
  // painted over the gradient. Whole-pixel rectangles keep the rows sharp, so pieces can meet
  // without a seam.
  cairo_rectangle(cr, x, top, w, kBarHeight);
  cairo_pattern_t* p = BarGradient(top);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_rectangle(cr, x, top, w, 1);
  SetColor(cr, {0.55, 0.38, 0.18});
  cairo_fill(cr);
  if (goldLine) {
    cairo_rectangle(cr, x, top + kBarHeight - 2, w, 1);
    SetColor(cr, kGold);
    cairo_fill(cr);
    cairo_rectangle(cr, x, top + kBarHeight - 1, w, 1);
    SetColor(cr, {0.08, 0.04, 0.02});
    cairo_fill(cr);
  }
}

// Vertical frame edge, 3 pixels wide: dark outer line, gold, dark bronze.
void FillSideEdge(cairo_t* cr, double x, double y, double h, bool leftSide) {
  // Colours are listed from the outside in. The left edge takes them in that order, and the right
  // edge is mirrored through 2 - i, so the dark line is outermost on both.
  const Rgb columns[3] = {{0.08, 0.04, 0.02}, kGoldDark, kBarBottom};
  for (int i = 0; i < 3; ++i) {
    cairo_rectangle(cr, x + (leftSide ? i : 2 - i), y, 1, h);
    SetColor(cr, columns[i]);
    cairo_fill(cr);
  }
}

void FillBottomEdge(cairo_t* cr, double x, double y, double w) {
  const Rgb rows[3] = {kBarBottom, kGoldDark, {0.08, 0.04, 0.02}};
  for (int i = 0; i < 3; ++i) {
    cairo_rectangle(cr, x, y + i, w, 1);
    SetColor(cr, rows[i]);
    cairo_fill(cr);
  }
}

// The three states of a title-bar button stacked with one row between them:
// normal, pressed, hover.
void DrawBarButtonStates(cairo_t* cr, double x, double y, Glyph glyph) {
  const int w = 28, h = 26;
  for (int state = 0; state < 3; ++state) {
    // States are 27 rows apart, so a strip at y = 0 starts them at 0, 27 and 54 and takes 80 rows
    // in all. The row between them is left untouched.
    const double top = y + state * (h + 1);
    cairo_save(cr);
    // FillBar paints 27 rows but a button has 26, so the clip cuts off the dark last row. Without
    // it that row would land in the gap between two states.
    cairo_rectangle(cr, x, top, w, h);
    cairo_clip(cr);
    // The bar's own rows 0..25, its gold line included, so the button
    // blends into the title bar.
    FillBar(cr, x, top, w);
    if (state != 0) {
      RoundedRect(cr, x + 2, top + 3, w - 4, h - 6, 4);
      // State 1 is pressed and 2 is hover. Only the close button turns red, and only on hover;
      // pressed it is darkened like the others.
      if (glyph == Glyph::kClose && state == 2) {
        SetColor(cr, {0.78, 0.16, 0.10});
      } else if (state == 1) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
      } else {
        cairo_set_source_rgba(cr, 0.96, 0.80, 0.42, 0.28);
      }
      cairo_fill(cr);
    }
    cairo_set_line_width(cr, 1.8);
    if (state == 2) {
      cairo_set_source_rgb(cr, 1, 1, 1);
    } else {
      SetColor(cr, state == 1 ? kGold : kParchment);
    }
    const double shift = state == 1 ? 1 : 0;
    DrawGlyph(cr, glyph, x + w / 2.0 + shift, top + h / 2.0 + shift, 5);
    cairo_restore(cr);
  }
}

// A pill for captioned title-bar buttons (the caption is drawn by the
// window); states stacked like the others.
void DrawPillStates(cairo_t* cr, double x, double y, bool red) {
  const int w = 52, h = 18;
  for (int state = 0; state < 3; ++state) {
    const double top = y + state * (h + 1);
    // Pressed is darkened to 0.85 and hover brightened by 1.12. Brightening can pass the top of
    // the range, as 0.92 * 1.12 = 1.03 does, so each channel is capped at 1.
    const double shade = state == 1 ? 0.85 : (state == 2 ? 1.12 : 1.0);
    auto c = [&](Rgb rgb) {
      return Rgb{std::min(1.0, rgb.r * shade), std::min(1.0, rgb.g * shade),
                 std::min(1.0, rgb.b * shade)};
    };
    // Title-bar rows behind the pill (it sits 4 rows down the bar).
    cairo_save(cr);
    cairo_rectangle(cr, x, top, w, h);
    cairo_clip(cr);
    // The bar is started 4 rows higher, so the 18 visible rows are its rows 4 to 21. The clip
    // removes the rest, which would otherwise run into the neighbouring states.
    FillBar(cr, x, top - 4, w, false);
    RoundedRect(cr, x + 0.5, top + 0.5, w - 1, h - 1, h / 2.0 - 0.5);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, top, 0, top + h);
    // Pressed: the gradient turned over and darkened.
    Rgb upper = red ? Rgb{0.92, 0.30, 0.16} : kGoldLight;
    Rgb lower = red ? Rgb{0.55, 0.07, 0.04} : Rgb{0.80, 0.58, 0.24};
    // Swapping the two ends turns the light around for the pressed state; the shade is applied
    // afterwards, when the stops are added.
    if (state == 1) std::swap(upper, lower);
    AddStop(fill, 0, c(upper));
    AddStop(fill, 1, c(lower));
    cairo_set_source(cr, fill);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(fill);
    cairo_set_line_width(cr, 1);
    SetColor(cr, {0.25, 0.12, 0.03});
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

bool DrawSheet(const LauncherConfig& config, const std::string& outDir) {
  cairo_surface_t* sheet =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSheetWidth, kSheetHeight);
  cairo_t* cr = cairo_create(sheet);
  // Picture numbers in the configuration count from 1, so this subtracts one; a number outside the
  // list makes `at` throw. The edge numbers were checked in main, and button images go through
  // `known` first.
  auto picture = [&](int n) -> const GamePicture& { return config.pictures.at(n - 1); };
  auto known = [&](int32_t n) { return n >= 1 && static_cast<size_t>(n) <= config.pictures.size(); };
  const auto& edges = config.edgeImages;

  // Title bar and frame pieces, wherever the configuration puts them.
  const GamePicture& bar = picture(edges[1]);
  FillBar(cr, bar.x, bar.y, bar.width);
  for (int corner : {0, 2}) {
    const GamePicture& p = picture(edges[corner]);
    FillBar(cr, p.x, p.y, p.width);
    // Drawn after the bar, so the side edge replaces the bar's pixels in its three columns over
    // the piece's full height.
    FillSideEdge(cr, p.x, p.y, p.height, corner == 0);
    // The gold line of the bar turns down into the side edge.
  }
  FillSideEdge(cr, picture(edges[3]).x, picture(edges[3]).y, picture(edges[3]).height, true);
  FillSideEdge(cr, picture(edges[4]).x, picture(edges[4]).y, picture(edges[4]).height, false);
  const GamePicture& bottom = picture(edges[6]);
  FillBottomEdge(cr, bottom.x, bottom.y, bottom.width);
  for (int corner : {5, 7}) {
    const GamePicture& p = picture(edges[corner]);
    FillBottomEdge(cr, p.x, p.y, p.width);
    // Just one row of the side edge is painted, so its columns continue into the corner before the
    // bottom edge takes over. The outermost column is then darkened over the whole height, which
    // closes the outline.
    FillSideEdge(cr, p.x, p.y, 1, corner == 5);
    // Outer corner pixel dark on both sides.
    cairo_rectangle(cr, p.x + (corner == 5 ? 0 : p.width - 1), p.y, 1, p.height);
    SetColor(cr, {0.08, 0.04, 0.02});
    cairo_fill(cr);
  }

  // Button strips, by the command of the button that uses them.
  std::map<int32_t, int32_t> pictureOfType;
  // If several buttons share a type, the last one in the list decides which picture is drawn.
  for (const GameButton& button : config.buttons) pictureOfType[button.type] = button.image;
  const std::pair<int32_t, Glyph> glyphs[] = {
      {5, Glyph::kClose},   {6, Glyph::kMaximise}, {10, Glyph::kRestore},
      {7, Glyph::kMinimise}, {8, Glyph::kBossKey},  {11, Glyph::kSettings}};
  for (const auto& [type, glyph] : glyphs) {
    auto it = pictureOfType.find(type);
    // A command without a button, or whose image number is out of range, is skipped, and its place
    // on the sheet stays transparent.
    if (it == pictureOfType.end() || !known(it->second)) continue;
    DrawBarButtonStates(cr, picture(it->second).x, picture(it->second).y, glyph);
  }
  // Type 1 gets the gold pill and type 12 the red one. They are handled apart from the glyph
  // buttons because their size and their way of showing states differ.
  for (const auto& [type, red] : {std::pair{1, false}, std::pair{12, true}}) {
    auto it = pictureOfType.find(type);
    if (it == pictureOfType.end() || !known(it->second)) continue;
    DrawPillStates(cr, picture(it->second).x, picture(it->second).y, red);
  }
  cairo_destroy(cr);
  bool ok = WritePng(sheet, outDir + "/style.png", true);
  cairo_surface_destroy(sheet);

  // The logo: a gold diamond with a red jewel on the title bar's colours.
  cairo_surface_t* logo = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cr = cairo_create(logo);
  // Starting the gradient `logy` rows above the logo gives its first row the colour the bar has
  // that far down. With logy = 5 the gradient runs from -5 to 22, so logo row 0 matches bar row 5.
  // The file can then be written without alpha.
  cairo_pattern_t* p = BarGradient(-config.logy);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  CornerPlate(cr, 8, 8, 7.2);
  cairo_destroy(cr);
  ok = WritePng(logo, outDir + "/logo.png", false) && ok;
  cairo_surface_destroy(logo);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: demo-artwork CG_TXT OUT_DIR\n");
    return 2;
  }
  std::string text, why;
  if (!ReadRegularFile(argv[1], kMaxToolInputBytes, &text, &why)) {
    std::fprintf(stderr, "demo-artwork: %s\n", why.c_str());
    return 1;
  }
  IniDocument ini;
  LauncherConfig config;
  // The steps depend on each other: the text must parse before a configuration can be built from
  // it. DrawSheet uses eight edge pieces, hence the minimum of eight pictures.
  if (!ini.Load(text) || !BuildConfig(ini, &config) || config.pictures.size() < 8) {
    std::fprintf(stderr, "demo-artwork: %s has no usable links or pictures\n", argv[1]);
    return 1;
  }
  // Checking each edge number here lets DrawSheet look the pictures up directly, and gives a clear
  // message in place of an exception halfway through the drawing.
  for (int32_t edge : config.edgeImages) {
    if (edge < 1 || static_cast<size_t>(edge) > config.pictures.size()) {
      std::fprintf(stderr, "demo-artwork: edge picture %d does not exist\n", edge);
      return 1;
    }
  }
  const std::string outDir = argv[2];
  // The sheet and logo are not attempted if the launcher pictures fail. Files written before a
  // failure stay in the directory. The exit code is 1 here, while 2 is kept for wrong usage.
  if (!DrawLauncher(config, outDir) || !DrawSheet(config, outDir)) {
    std::fprintf(stderr, "demo-artwork: cannot write the pictures into %s\n", outDir.c_str());
    return 1;
  }
  return 0;
}
