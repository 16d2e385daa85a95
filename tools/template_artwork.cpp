/*
 * Paints the sample artwork for a launcher configuration with cairo and pango, and hands it back
 * as named PNGs in memory. The launcher panel comes first: one large picture is drawn and encoded,
 * then the button faces are cropped out of it and painted over, so that a face carries the
 * background of its place. The game window's sprite sheet and logo follow in the same palette.
 * Positions come from the configuration, while the colours and the outline are constants here. A
 * failed encoding stops further pictures, but the surfaces are still released.
 */
#include "template_artwork.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "game/game_commands.h"
#include "game/game_frame.h"
#include "launcher/panel_plan.h"
#include "surface_png.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kNight{0.07, 0.10, 0.14};
constexpr Rgb kSlate{0.13, 0.18, 0.25};
constexpr Rgb kSlateLight{0.21, 0.29, 0.39};
constexpr Rgb kAccent{0.25, 0.65, 0.84};
constexpr Rgb kAccentLight{0.62, 0.86, 0.96};
constexpr Rgb kInk{0.03, 0.05, 0.07};
constexpr Rgb kSnow{0.93, 0.96, 0.98};

// The outline: a body with rounded corners under a crest that carries the
// title; everything around them is transparent.
constexpr double kBodyTop = 22, kBodyRadius = 26;
// The crest reaches down to y = 72 while the body starts at 22, so the two overlap and fill as one
// shape.
constexpr double kCrestWidth = 300, kCrestHeight = 72, kCrestRadius = 18;
constexpr double kHeaderBottom = 92;
constexpr double kRim = 3;

void SetColor(cairo_t* cr, Rgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void AddStop(cairo_pattern_t* p, double offset, Rgb c) {
  cairo_pattern_add_color_stop_rgb(p, offset, c.r, c.g, c.b);
}

// Appends to the current path instead of starting a new one, so that several rectangles can be
// filled together. Cairo joins the four corner arcs with the straight edges; the new sub-path
// keeps it from also drawing a line from the previous point.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Moves both shapes inwards by `inset` and shrinks the radii by the same amount, which keeps the
// gap to the full outline even around the corners. With inset 3 the body becomes 954 x 572 at (3,
// 25) with radius 23, and the crest 294 x 66 at (333, 3) with radius 15. The inset must stay below
// the crest radius of 18.
void OutlinePath(cairo_t* cr, double inset) {
  const double w = kTemplateArtworkWidth, h = kTemplateArtworkHeight;
  cairo_new_path(cr);
  RoundedRect(cr, inset, kBodyTop + inset, w - 2 * inset, h - kBodyTop - 2 * inset,
              kBodyRadius - inset);
  RoundedRect(cr, (w - kCrestWidth) / 2 + inset, inset, kCrestWidth - 2 * inset,
              kCrestHeight - 2 * inset, kCrestRadius - inset);
  // Both rectangles run in the same direction, so the winding rule fills their overlap; the
  // even-odd rule would leave a hole there.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Writes `text` centred on (cx, cy) in `font`.
void CentredText(cairo_t* cr, const std::string& text, const char* font, double cx, double cy,
                 Rgb color) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, description);
  // The layout keeps its own copy of the description, so this one can go at once.
  pango_font_description_free(description);
  pango_layout_set_text(layout, text.c_str(), -1);
  // Line breaks in the text do not start new paragraphs, so a title stays one line.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  // The text is drawn twice: first a half-transparent black shadow one pixel right and down, then
  // the coloured text over it.
  cairo_move_to(cr, cx - width / 2.0 + 1, cy - height / 2.0 + 1);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  pango_cairo_show_layout(cr, layout);
  cairo_move_to(cr, cx - width / 2.0, cy - height / 2.0);
  SetColor(cr, color);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

void DrawBody(cairo_t* cr, const std::string& title) {
  const double w = kTemplateArtworkWidth, h = kTemplateArtworkHeight;
  // The rim: the whole outline in the accent colour, then the body inside it,
  // so that the rim follows the outline of body and crest together.
  OutlinePath(cr, 0);
  SetColor(cr, kAccent);
  cairo_fill(cr);
  // Filling consumed the path, so the outline is built again, now smaller by the rim.
  OutlinePath(cr, kRim);
  cairo_pattern_t* body = cairo_pattern_create_linear(0, 0, 0, h);
  AddStop(body, 0, kSlateLight);
  AddStop(body, 0.2, kSlate);
  AddStop(body, 1, kNight);
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);

  // The header band under the crest, with an accent line below it.
  cairo_save(cr);
  // The clip keeps the band, a plain rectangle across the full width, inside the rim and the
  // crest. A clip can only be narrowed, so the save and restore around it are what give later
  // drawing the whole picture back.
  OutlinePath(cr, kRim);
  cairo_clip(cr);
  cairo_rectangle(cr, 0, 0, w, kHeaderBottom);
  cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 0, kHeaderBottom);
  AddStop(band, 0, kSlateLight);
  AddStop(band, 1, kSlate);
  cairo_set_source(cr, band);
  cairo_fill(cr);
  cairo_pattern_destroy(band);
  // The line takes the band's last two rows, y 90 to 92.
  cairo_rectangle(cr, 0, kHeaderBottom - 2, w, 2);
  SetColor(cr, kAccent);
  cairo_fill(cr);
  cairo_restore(cr);

  // The title sits at y = 72 / 2 + 8 = 44, a little below the crest's middle.
  CentredText(cr, title, "Sans Bold 22", w / 2, kCrestHeight / 2 + 8, kSnow);
}

// A sunken well where a page area shows its page, with a hint of what goes
// there until the page has loaded.
void DrawPageWell(cairo_t* cr, const LinkItem& link, int number) {
  // The frame reaches 4 pixels beyond the page area on each side, so the area itself keeps its
  // exact configured rectangle.
  RoundedRect(cr, link.x - 4, link.y - 4, link.width + 8, link.height + 8, 6);
  SetColor(cr, kInk);
  // Preserving the path lets the stroke below follow the same rectangle.
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  SetColor(cr, kAccent, 0.6);
  cairo_stroke(cr);
  cairo_rectangle(cr, link.x, link.y, link.width, link.height);
  SetColor(cr, kNight);
  cairo_fill(cr);
  CentredText(cr, "page area " + std::to_string(number), "Sans 14", link.x + link.width / 2.0,
              link.y + link.height / 2.0, kSlateLight);
}

enum class Glyph { kClose, kMinimise, kMaximise, kRestore, kLink };

// Strokes the glyph in the colour the caller has set, centred on (cx, cy) and reaching `s` to each
// side. The path must be empty on entry, since an arc would otherwise be joined to the old current
// point by a line.
void DrawGlyph(cairo_t* cr, Glyph glyph, double cx, double cy, double s) {
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  switch (glyph) {
    case Glyph::kClose:
      cairo_move_to(cr, cx - s, cy - s);
      cairo_line_to(cr, cx + s, cy + s);
      cairo_move_to(cr, cx + s, cy - s);
      cairo_line_to(cr, cx - s, cy + s);
      break;
    case Glyph::kMinimise:
      cairo_move_to(cr, cx - s, cy + s * 0.6);
      cairo_line_to(cr, cx + s, cy + s * 0.6);
      break;
    case Glyph::kMaximise:
      cairo_rectangle(cr, cx - s, cy - s, 2 * s, 2 * s);
      break;
    case Glyph::kRestore:
      // Two overlapping squares share the glyph's box: with s = 5 each side is 7, one starting at
      // (cx - 2, cy - 5) and the other at (cx - 5, cy - 2), so together they still span 10 pixels.
      cairo_rectangle(cr, cx - s * 0.4, cy - s, s * 1.4, s * 1.4);
      cairo_rectangle(cr, cx - s, cy - s * 0.4, s * 1.4, s * 1.4);
      break;
    case Glyph::kLink:
      cairo_arc(cr, cx, cy, s, 0, 2 * kPi);
      break;
  }
  cairo_stroke(cr);
}

// A launcher button face: a plate with a glyph over the artwork behind it,
// sunk in and darker while pressed.
void DrawLauncherFace(cairo_t* cr, int w, int h, Glyph glyph, bool pressed) {
  // The 1.5 wide stroke is centred on this edge and covers 0.75 to 2.25 pixels from the border, so
  // it is not cut off.
  RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, 6);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
  AddStop(fill, 0, pressed ? kInk : kSlateLight);
  AddStop(fill, 1, pressed ? kSlate : kNight);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  cairo_set_line_width(cr, 1.5);
  SetColor(cr, kAccent);
  cairo_stroke(cr);
  SetColor(cr, pressed ? kAccent : kSnow);
  const double shift = pressed ? 1 : 0;
  DrawGlyph(cr, glyph, w / 2.0 + shift, h / 2.0 + shift, 5);
}

// An opaque copy of the w x h rectangle of `source` at (x, y): button faces
// are copied without their alpha.
cairo_surface_t* CropOpaque(cairo_surface_t* source, int x, int y, int w, int h) {
  cairo_surface_t* face = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(face);
  // Where the source is transparent, or the rectangle reaches past its edge, this colour shows
  // instead of black.
  SetColor(cr, kNight);
  cairo_paint(cr);
  // The negative offset brings the source's pixel (x, y) to the face's origin. The caller owns the
  // returned surface and must destroy it.
  cairo_set_source_surface(cr, source, -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  return face;
}

bool AddPicture(cairo_surface_t* surface, const std::string& name, bool alpha,
                std::vector<std::pair<std::string, std::string>>* pictures, std::string* why) {
  std::string png;
  // On failure the list stays as it was and only `why` is set.
  if (!SurfacePng(surface, alpha, &png)) {
    *why = "cannot encode " + name;
    return false;
  }
  pictures->emplace_back(name, std::move(png));
  return true;
}

constexpr int kFaceWidth = 32, kFaceHeight = 28;

bool DrawLauncher(const LauncherConfig& config, const std::string& title,
                  std::vector<std::pair<std::string, std::string>>* pictures, std::string* why) {
  cairo_surface_t* main = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTemplateArtworkWidth,
                                                     kTemplateArtworkHeight);
  cairo_t* cr = cairo_create(main);
  DrawBody(cr, title);
  // One plan serves both loops, so the wells and the button faces follow the same control
  // positions.
  const std::vector<PanelControl> controls = PlanPanelControls(config, [] { return false; });
  for (const PanelControl& control : controls) {
    if (control.kind == LinkKind::kPageArea) {
      // Link numbers count from 1 and page indexes from 0: link 3 reads links[2], and page index 0
      // is lettered "page area 1".
      DrawPageWell(cr, config.links[control.linkNumber - 1], control.pageIndex + 1);
    }
  }
  // Only the drawing context ends here. The surface must live on, because the faces below are
  // cropped from it.
  cairo_destroy(cr);
  bool ok = AddPicture(main, "main1.png", true, pictures, why);

  for (const PanelControl& control : controls) {
    // After a failure the remaining controls are skipped rather than returned from, so that `main`
    // is still destroyed below.
    if (!ok || control.kind == LinkKind::kPageArea) continue;
    const Glyph glyph = control.kind == LinkKind::kCloseButton      ? Glyph::kClose
                        : control.kind == LinkKind::kMinimiseButton ? Glyph::kMinimise
                                                                    : Glyph::kLink;
    for (bool pressed : {false, true}) {
      // Each state starts from a fresh crop; drawing the pressed face over the normal one would
      // let its edges show through.
      cairo_surface_t* face = CropOpaque(main, control.x, control.y, kFaceWidth, kFaceHeight);
      cairo_t* fc = cairo_create(face);
      DrawLauncherFace(fc, kFaceWidth, kFaceHeight, glyph, pressed);
      cairo_destroy(fc);
      // Link 3 yields "3_n.png" for the normal face and "3_d.png" for the pressed one.
      const std::string name = std::to_string(control.linkNumber) + (pressed ? "_d.png" : "_n.png");
      ok = ok && AddPicture(face, name, false, pictures, why);
      cairo_surface_destroy(face);
    }
  }
  cairo_surface_destroy(main);
  return ok;
}

// The game window's colours: a title bar in the launcher's slate, a thin
// frame with an accent line.
void FillTitleBar(cairo_t* cr, double x, double y, double w, double barTop, double barHeight) {
  // Paints the bar from row `y` down to its end, while the gradient is anchored at `barTop`. A
  // caller can so paint just the lower part of a bar and still get the right shades: with barTop
  // 27, y 32 and barHeight 30, 25 rows are filled, starting 5 rows into the gradient.
  cairo_rectangle(cr, x, y, w, barHeight - (y - barTop));
  cairo_pattern_t* p = cairo_pattern_create_linear(0, barTop, 0, barTop + barHeight);
  AddStop(p, 0, kSlateLight);
  AddStop(p, 1, kSlate);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_rectangle(cr, x, barTop + barHeight - 1, w, 1);
  SetColor(cr, kAccent);
  cairo_fill(cr);
}

// One border line per column (sides) or row (bottom), outside first.
void FillBorder(cairo_t* cr, const GamePicture& p, bool vertical, bool outsideFirst) {
  const Rgb lines[] = {kInk, kAccent, kSlate, kSlate};
  const int across = vertical ? p.width : p.height;
  for (int i = 0; i < across; ++i) {
    const int line = outsideFirst ? i : across - 1 - i;
    if (vertical) {
      cairo_rectangle(cr, p.x + line, p.y, 1, p.height);
    } else {
      cairo_rectangle(cr, p.x, p.y + line, p.width, 1);
    }
    // Lines beyond the fourth repeat its slate, so a border of any width is covered.
    SetColor(cr, lines[std::min(i, 3)]);
    cairo_fill(cr);
  }
}

// The three states of a title-bar button stacked `interval` rows apart:
// normal, pressed, hover. Each sits on the title bar's own rows, so that it
// blends into the bar at its configured y.
void DrawTitleButtonStates(cairo_t* cr, const GamePicture& p, int buttonY, int barHeight,
                           Glyph glyph, bool closes) {
  for (int state = 0; state < 3; ++state) {
    // With y 10, height 20 and interval 2 the states start at rows 10, 32 and 54.
    const double top = p.y + state * (p.height + p.interval);
    cairo_save(cr);
    cairo_rectangle(cr, p.x, top, p.width, p.height);
    cairo_clip(cr);
    // Passing top - buttonY as the bar's top makes the state's first row show bar row `buttonY`.
    // The clip above keeps the fill from running into the next state.
    FillTitleBar(cr, p.x, top, p.width, top - buttonY, barHeight);
    // The normal state has no plate, just the glyph on the bar.
    if (state != 0) {
      RoundedRect(cr, p.x + 2, top + 2, p.width - 4, p.height - 4, 4);
      if (state == 1) {
        SetColor(cr, kInk, 0.6);
      } else if (closes) {
        cairo_set_source_rgb(cr, 0.78, 0.18, 0.16);
      } else {
        SetColor(cr, kAccent, 0.45);
      }
      cairo_fill(cr);
    }
    SetColor(cr, state == 1 ? kAccent : kSnow);
    const double shift = state == 1 ? 1 : 0;
    DrawGlyph(cr, glyph, p.x + p.width / 2.0 + shift, top + p.height / 2.0 + shift, 5);
    cairo_restore(cr);
  }
}

bool DrawGameWindow(const LauncherConfig& config,
                    std::vector<std::pair<std::string, std::string>>* pictures,
                    std::string* why) {
  // The sheet holds every picture, button states included.
  int sheetWidth = 1, sheetHeight = 1;
  for (const GamePicture& p : config.pictures) {
    sheetWidth = std::max(sheetWidth, p.x + p.width);
    // Room for three stacked states is reserved for every picture, whether or not it belongs to a
    // button. For y 10, height 20 and interval 2 that is 10 + 60 + 4 = 74 rows, just where the
    // third state ends.
    sheetHeight = std::max(sheetHeight, p.y + 3 * p.height + 2 * p.interval);
  }
  cairo_surface_t* sheet =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheetWidth, sheetHeight);
  cairo_t* cr = cairo_create(sheet);
  const EdgeSizes edges = EdgeSizesFrom(config);
  const int barHeight = edges.TitleHeight();
  for (int piece = 0; piece < 8; ++piece) {
    const GamePicture* p = EdgePicture(config, piece);
    // A piece without a picture in the configuration is left out, and its place on the sheet stays
    // transparent.
    if (!p) continue;
    switch (piece) {
      case kTopLeft:
      case kTopRight:
        FillTitleBar(cr, p->x, p->y, p->width, p->y, barHeight);
        FillBorder(cr, *p, true, piece == kTopLeft);
        break;
      case kTop:
        FillTitleBar(cr, p->x, p->y, p->width, p->y, barHeight);
        break;
      case kLeft:
      case kRight:
        FillBorder(cr, *p, true, piece == kLeft);
        break;
      case kBottomLeft:
      case kBottomRight:
        FillBorder(cr, *p, false, false);
        FillBorder(cr, *p, true, piece == kBottomLeft);
        break;
      case kBottom:
        FillBorder(cr, *p, false, false);
        break;
    }
  }
  for (const GameButton& button : config.buttons) {
    const GamePicture* p = ButtonPicture(config, button);
    if (!p) continue;
    // Button types without a glyph of their own keep the circle.
    Glyph glyph = Glyph::kLink;
    switch (button.type) {
      case kCloseButton: glyph = Glyph::kClose; break;
      case kMaximizeButton: glyph = Glyph::kMaximise; break;
      case kRestoreButton: glyph = Glyph::kRestore; break;
      case kMinimizeButton: glyph = Glyph::kMinimise; break;
      default: break;
    }
    DrawTitleButtonStates(cr, *p, button.y, barHeight, glyph, button.type == kCloseButton);
  }
  cairo_destroy(cr);
  bool ok = AddPicture(sheet, "style.png", true, pictures, why);
  cairo_surface_destroy(sheet);

  // The logo: an accent diamond on the title bar's colours at its place.
  cairo_surface_t* logo = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
  cr = cairo_create(logo);
  // The bar's top lies `logy` rows above the logo, so the logo's first row takes the shade the bar
  // has there: with logy 6 the gradient starts at -6.
  FillTitleBar(cr, 0, 0, 16, -config.logy, barHeight);
  cairo_move_to(cr, 8, 1);
  cairo_line_to(cr, 15, 8);
  cairo_line_to(cr, 8, 15);
  cairo_line_to(cr, 1, 8);
  cairo_close_path(cr);
  SetColor(cr, kAccent);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  SetColor(cr, kAccentLight);
  cairo_stroke(cr);
  cairo_destroy(cr);
  // When the sheet failed, the logo is not encoded, so `why` keeps the first reason.
  ok = ok && AddPicture(logo, "logo.png", false, pictures, why);
  cairo_surface_destroy(logo);
  return ok;
}

}  // namespace

bool DrawTemplateArtwork(const LauncherConfig& config, const std::string& title,
                         std::vector<std::pair<std::string, std::string>>* pictures,
                         std::string* why) {
  // The game window is drawn only after the launcher succeeded. On false, `pictures` may already
  // hold those finished before the failure.
  return DrawLauncher(config, title, pictures, why) && DrawGameWindow(config, pictures, why);
}
