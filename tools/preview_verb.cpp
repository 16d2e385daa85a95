// The `preview` verb: what the player first sees of a package's launcher,
// and with --game its game window, painted without a display by the code
// that paints the windows.

#include <cairo.h>
#include <glib-object.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/frame_painter.h"
#include "game/game_commands.h"
#include "game/game_frame.h"
#include "game/game_frame_state.h"
#include "game/script_call.h"
#include "launcher/panel_plan.h"
#include "package/files.h"
#include "package/images.h"
#include "package/messages.h"
#include "package/package_reader.h"
#include "package/text_encoding.h"
#include "skin/artwork_painter.h"
#include "skin/bitmap_surface.h"
#include "skin/button_painter.h"
#include "skin/skin_button_state.h"
#include "surface_png.h"
#include "verbs.h"

namespace {

// The item names are fixed inside the package and are passed to the reader as they stand. The
// configuration text and the artwork are needed for every preview, the sprite sheet and the logo
// only once --game is given.
constexpr const char* kConfigText = "config/cg.txt";
constexpr const char* kArtwork = "config/main1.png";
constexpr const char* kSpriteSheet = "config/style.png";
constexpr const char* kLogo = "config/logo.png";

// The windows take their text settings from GTK. Under Xvfb here (Debian 12,
// GTK 3.24, no settings daemon) GTK reports gtk-font-name "Sans 10", which
// fontconfig resolves to DejaVu Sans, with grey antialiasing, medium
// hinting and hinted metrics at 96 dots per inch. Button captions use that
// font, the game window's title its bold form.
constexpr const char* kDesktopFont = "Sans 10";
constexpr double kDesktopDpi = 96;

// Cairo's image surfaces end at 32767 pixels a side.
constexpr int kMaxGameSide = 16384;

// unique_ptr calls its deleter only for a non-null pointer, so g_object_unref never sees NULL
// here. The same holds for the two deleters below.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using PangoContextPtr = std::unique_ptr<PangoContext, GObjectUnref>;
struct FontFree {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
using FontPtr = std::unique_ptr<PangoFontDescription, FontFree>;
struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDestroy>;

// The text of the windows, as they get it from the desktop.
struct DesktopText {
  // The context carries the font options, resolution and language for both fonts. It is shared by
  // every painting call of a run, so a change to it would show in all pictures written afterwards.
  PangoContextPtr context;
  FontPtr captionFont;
  FontPtr titleFont;
};

// Builds the text settings from constants instead of asking GTK, which would need a display. The
// default font map belongs to Pango and is not released here; the context made from it is a new
// object that the caller ends up owning.
DesktopText MakeDesktopText() {
  DesktopText text;
  text.context.reset(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_MEDIUM);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  // Pango copies the options, so they can be destroyed right after this call.
  pango_cairo_context_set_font_options(text.context.get(), options);
  cairo_font_options_destroy(options);
  // The resolution turns points into pixels: at 96 dots per inch a 10 point font is 10 * 96 / 72,
  // about 13.3 pixels high. Without this line the size would depend on the font map's own
  // resolution.
  pango_cairo_context_set_resolution(text.context.get(), kDesktopDpi);
  pango_context_set_language(text.context.get(), pango_language_get_default());
  text.captionFont.reset(pango_font_description_from_string(kDesktopFont));
  pango_context_set_font_description(text.context.get(), text.captionFont.get());
  // The title gets a description of its own because the weight is changed in place; sharing the
  // caption's would turn the captions bold as well.
  text.titleFont.reset(pango_font_description_from_string(kDesktopFont));
  pango_font_description_set_weight(text.titleFont.get(), PANGO_WEIGHT_BOLD);
  return text;
}

// One state is applied to all buttons of a picture at once, as chosen with --state.
enum class ButtonState { kNormal, kHover, kPressed };

// The face says which picture to draw. Whether the button is pushed is kept apart from it, because
// a button without pictures can be pushed too.
struct FaceChoice {
  SkinFace face = SkinFace::kPlain;
  bool pushed = false;
};

// The face a button shows in `state`, from the button's own state machine
// driven as the pointer would drive it: a button without a hover picture
// shows its normal one under the pointer.
FaceChoice ChooseFace(ButtonState state, bool hasNormal, bool hasPressed, bool hasHover) {
  SkinButtonState button;
  // Hover and pressed both begin with the pointer entering, since a press with the mouse can only
  // follow that. The order of these two calls matters for the same reason.
  if (state != ButtonState::kNormal) button.PointerMoved(true);
  if (state == ButtonState::kPressed) button.Pressed();
  // The three flags say which pictures exist, so the state machine can fall back to another face
  // when the wanted one is absent.
  return {button.Face(hasNormal, hasPressed, hasHover), button.Pushed()};
}

// Maps a face to one of the caller's surfaces, or to null for a plain button. No reference is
// taken: the result is valid only as long as the caller keeps the surface, and must not be
// destroyed through it.
cairo_surface_t* FaceSurface(SkinFace face, cairo_surface_t* normal, cairo_surface_t* pressed,
                             cairo_surface_t* hover) {
  switch (face) {
    case SkinFace::kNormal: return normal;
    case SkinFace::kPressed: return pressed;
    case SkinFace::kHover: return hover;
    case SkinFace::kPlain: break;
  }
  return nullptr;
}

// The look holds only a size, no position, so the origin is moved to the button's corner for the
// painter. Save and restore keep that shift from adding up over the next buttons.
void PaintButtonAt(cairo_t* cr, int x, int y, const SkinButtonLook& look, const DesktopText& text) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  PaintSkinButton(cr, look, text.context.get(), text.captionFont.get());
  cairo_restore(cr);
}

// The preview's own mark for an area a page covers: a line just inside its
// rectangle, so that everything around it stays as the window shows it, and
// a label in its top-left corner.
void OutlineArea(cairo_t* cr, const ScreenRect& area, const std::string& label,
                 const DesktopText& text) {
  // A page area without extent has nothing to outline, and its label is dropped with it.
  if (area.width <= 0 || area.height <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  // The clip keeps a long or tall label from spilling over the window around the area. cairo_clip
  // also clears the current path, so the rectangle below starts a fresh one.
  cairo_clip(cr);
  cairo_rectangle(cr, area.x + 1, area.y + 1, area.width - 2, area.height - 2);
  cairo_set_line_width(cr, 2);
  cairo_set_source_rgb(cr, 1, 0, 1);
  cairo_stroke(cr);
  PangoLayout* layout = pango_layout_new(text.context.get());
  pango_layout_set_font_description(layout, text.captionFont.get());
  pango_layout_set_text(layout, label.c_str(), -1);
  // The text starts 6 pixels in, and 6 more are kept free on the right. The lower bound of 1
  // matters for narrow areas: a width of 8 would give -4, and Pango takes a negative width as no
  // limit at all. PANGO_SCALE converts pixels to Pango's units.
  pango_layout_set_width(layout, std::max(1, area.width - 12) * PANGO_SCALE);
  // Cutting in the middle keeps both the control id at the start and the end of the address
  // readable. Each line of a two-line label is shortened by itself.
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
  int width = 0, height = 0;
  // The measuring has to come after the width and the ellipsis are set, since both change the size
  // of the text.
  pango_layout_get_pixel_size(layout, &width, &height);
  // The backing box leaves 4 pixels left and right of the text and 2 above and below: the box
  // starts at +2, +2 and the text at +6, +4.
  cairo_rectangle(cr, area.x + 2, area.y + 2, width + 8, height + 4);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
  cairo_fill(cr);
  // The fill has used up the path, so this sets a new current point, which is where the layout's
  // top-left corner goes.
  cairo_move_to(cr, area.x + 6, area.y + 4);
  cairo_set_source_rgb(cr, 1, 1, 1);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_restore(cr);
}

// The picture is encoded in memory first, so an encoding failure leaves the file at `path`
// untouched. On false, `why` is what the verb prints.
bool WritePicture(cairo_surface_t* surface, const std::string& path, std::string* why) {
  std::string png;
  if (!SurfacePng(surface, true, &png)) {
    *why = "cannot encode " + path;
    return false;
  }
  return WriteFileAtomically(path, png, 0644, why);
}

// Prefers the specific detail and falls back to the general message when there is none.
std::string Described(const Failure& failure) {
  if (failure.detail.empty()) return failure.message;
  return failure.detail;
}

// The launcher as it first shows: the artwork, the buttons the panel makes
// (in order, stopping where the panel stops) and its page areas, which are
// still hidden then and are outlined instead.
bool RenderLauncher(PackageReader& package, const DesktopText& text, ButtonState state,
                    CairoSurfacePtr* out, std::vector<std::string>* notes, std::string* why) {
  Image artwork;
  Failure failure;
  // An image that loads but has no pixels counts as a failure too. Without a detail to print, the
  // text says that it does not decode.
  if (!package.LoadImageItem(kArtwork, &artwork, &failure) || artwork.IsEmpty()) {
    *why = std::string(kArtwork) + ": " +
           (failure.detail.empty() ? "does not decode" : failure.detail) +
           "; the launcher shows \"" + messages::kReadImageFailed + "\" and ends";
    return false;
  }
  CairoSurfacePtr art = ArtworkSurface(artwork);
  // The canvas has exactly the artwork's size, so parts of buttons and page areas that lie beyond
  // its edge are cut off. A new image surface is fully transparent, and no background is painted
  // before the artwork.
  CairoSurfacePtr surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, artwork.width, artwork.height));
  // The context holds its own reference to the surface, so the surface can be moved to the caller
  // below while the context still exists.
  CairoPtr cr(cairo_create(surface.get()));
  PaintArtwork(cr.get(), art.get());

  const LauncherConfig& config = package.GetConfig();
  // The configuration is planned twice, once answering that this is the first run and once that it
  // is not. The loop reads both with the same index, so the two plans must hold the same controls
  // in the same order. Only the first plan is drawn; the second just supplies addresses to
  // compare.
  const std::vector<PanelControl> firstRun = PlanPanelControls(config, [] { return true; });
  const std::vector<PanelControl> laterRuns = PlanPanelControls(config, [] { return false; });
  // Page areas are collected and outlined after the loop, so that no button painted later can
  // cover an outline or a label.
  std::vector<std::pair<ScreenRect, std::string>> pageAreas;
  for (size_t i = 0; i < firstRun.size(); ++i) {
    const PanelControl& control = firstRun[i];
    if (control.kind == LinkKind::kPageArea) {
      std::string label = std::to_string(control.controlId) + "  " + control.url;
      // The second address is added only where it differs, so a label has two lines just for pages
      // that change after the first run.
      if (laterRuns[i].url != control.url) label += "\nlater runs: " + laterRuns[i].url;
      pageAreas.push_back({{control.x, control.y, control.width, control.height}, label});
      continue;
    }
    // As the panel makes a button: sized by its normal picture, without
    // pictures at all when its pressed one is missing; either missing ends
    // the links.
    Bitmap normal, pressed;
    // Without the normal picture the button has no size, so nothing is drawn for it. The break
    // also drops page areas planned after this link, while those collected before it are still
    // outlined.
    if (!package.LoadBitmapItem(control.normalImage, &normal, &failure)) {
      notes->push_back(control.normalImage + ": " + Described(failure) + "; the launcher makes " +
                       "no links from [link" + std::to_string(control.linkNumber) + "] on");
      break;
    }
    // A missing pressed picture does not stop the loop yet: the normal one has already given the
    // button its size, and the button is still painted, only without faces.
    const bool complete = package.LoadBitmapItem(control.pressedImage, &pressed, &failure);
    CairoSurfacePtr normalFace, pressedFace;
    if (complete) {
      normalFace = OpaqueSurface(normal);
      pressedFace = OpaqueSurface(pressed);
    }
    // When the pressed picture is missing both faces are null, so all three flags are false. The
    // last flag is false in any case, as launcher buttons have no hover picture.
    const FaceChoice choice =
        ChooseFace(state, normalFace != nullptr, pressedFace != nullptr, false);
    SkinButtonLook look;
    // The size comes from the picture and not from the control's width and height, which are used
    // for page areas only.
    look.width = normal.width;
    look.height = normal.height;
    look.face = FaceSurface(choice.face, normalFace.get(), pressedFace.get(), nullptr);
    look.pushed = choice.pushed;
    PaintButtonAt(cr.get(), control.x, control.y, look, text);
    // The loop ends only after the button is painted. With three button links and the second one's
    // pressed picture missing, the first shows its picture, the second is plain and the third is
    // absent.
    if (!complete) {
      notes->push_back(control.pressedImage + ": " + Described(failure) +
                       "; the button shows plain, and the launcher makes no links after it");
      break;
    }
  }
  for (const auto& [area, label] : pageAreas) OutlineArea(cr.get(), area, label, text);
  *out = std::move(surface);
  // Links cut short by a missing picture still count as success; the caller learns of them through
  // `notes`. Only unusable artwork makes this function fail.
  return true;
}

// The game window's pictures, cut from the sprite sheet as the window cuts
// them at set-up.
struct GameWindowPictures {
  // Indexed by the piece number that EdgePicture takes. An entry stays null where the
  // configuration has no picture for that piece.
  std::array<CairoSurfacePtr, 8> pieces;
  struct Button {
    size_t index = 0;  // its [gamebuttonN] entry, from 0
    // Points into the reader's configuration, so the package must outlive this struct and the
    // configuration must not be rebuilt while it is in use.
    const GamePicture* picture = nullptr;
    std::array<CairoSurfacePtr, 3> faces;  // normal, pressed, hover
  };
  std::vector<Button> buttons;
  CairoSurfacePtr logo;
};

// Both bitmaps are loaded before anything is cut, so on failure `pictures` is left as it was.
bool LoadGameWindowPictures(PackageReader& package, GameWindowPictures* pictures,
                            std::string* why) {
  const LauncherConfig& config = package.GetConfig();
  Bitmap sheet, logo;
  Failure failure;
  // Each pair joins an item name to the local bitmap it fills. The sheet comes first, so when both
  // are missing the message names the sheet.
  for (const auto& [name, bitmap] : {std::pair{kSpriteSheet, &sheet}, std::pair{kLogo, &logo}}) {
    if (!package.LoadBitmapItem(name, bitmap, &failure)) {
      *why = std::string(name) + ": " + Described(failure) +
             "; the game window stops setting up there (see launcher-pack check)";
      return false;
    }
  }
  for (int piece = 0; piece < 8; ++piece) {
    if (const GamePicture* p = EdgePicture(config, piece)) {
      pictures->pieces[piece] = OpaqueSurface(CutBitmap(sheet, p->x, p->y, p->width, p->height));
    }
  }
  for (size_t j = 0; j < config.buttons.size(); ++j) {
    const GamePicture* picture = ButtonPicture(config, config.buttons[j]);
    // Entries without a picture are left out, so positions in `buttons` and in the configuration
    // can differ. If the second of three entries has none, the list holds the indexes 0 and 2;
    // `index` is the way back to the entry.
    if (!picture) continue;
    GameWindowPictures::Button button;
    button.index = j;
    button.picture = picture;
    // The states are cut in the order of `faces`: normal, pressed, hover. RenderGame relies on
    // that order when it picks a face.
    std::array<Bitmap, 3> states = CutButtonStates(sheet, *picture);
    for (int k = 0; k < 3; ++k) button.faces[k] = OpaqueSurface(states[k]);
    pictures->buttons.push_back(std::move(button));
  }
  pictures->logo = OpaqueSurface(logo);
  return true;
}

// The game window at width x height, maximised (to a work area of that
// size) or restored.
CairoSurfacePtr RenderGame(const LauncherConfig& config, const GameWindowPictures& pictures,
                           const DesktopText& text, ButtonState state, int width, int height,
                           bool maximized) {
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  CairoPtr cr(cairo_create(surface.get()));
  // Each picture starts from a fresh frame state, so the maximised and the restored one do not
  // influence each other.
  GameFrameState frame(config.minGameWidth, config.minGameHeight);
  const ScreenRect area{0, 0, width, height};
  // The change tells which parts the window would show in this mode. It is used below for the
  // title-bar buttons and the logo.
  const GameFrameState::Change change = maximized ? frame.Maximize(area) : frame.Restore(area);

  GameFrameLook look;
  look.edges = EdgeSizesFrom(config);
  // The look borrows the surfaces; `pictures` keeps owning them and must stay alive until the
  // frame is painted.
  for (int piece = 0; piece < 8; ++piece) look.pieces[piece] = pictures.pieces[piece].get();
  look.width = width;
  look.height = height;
  // The mode is read after the change above; asked earlier, it would still be the initial one.
  look.mode = frame.Mode();
  look.titleText = GameTitleText(config.title);
  // The cast keeps the bit pattern of the signed configuration value, so -1 becomes 0xFFFFFFFF.
  look.titleColor = static_cast<uint32_t>(config.titleColor);
  look.titleX = config.titlex;
  look.titleY = config.titley;
  // The frame goes first because the page, the buttons and the logo are all painted over it.
  PaintGameFrame(cr.get(), look, text.context.get(), text.titleFont.get());

  // The page lies under the title bar; its address comes from firstUrl or
  // from the launcher's page.
  const ScreenRect page = PageRect(look.edges, width, height, maximized);
  // A white area takes the place of the page, which is not loaded here. It must be filled before
  // OutlineArea, or it would hide the outline and the label.
  cairo_rectangle(cr.get(), page.x, page.y, page.width, page.height);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_fill(cr.get());
  const std::string address = config.firstUrl.size() > 2
                                  ? ToDisplayText(config.firstUrl)
                                  : "the game address the launcher's page hands over";
  OutlineArea(cr.get(), page, std::to_string(kGameBrowserId) + "  " + address, text);

  // The window shows one of its maximise and restore buttons (the first of
  // each type), and stacks the buttons over the page and the logo over them.
  const GameWindowPictures::Button* maximize = nullptr;
  const GameWindowPictures::Button* restore = nullptr;
  for (const GameWindowPictures::Button& b : pictures.buttons) {
    // The type is looked up through the stored index, since the loop's position may not match the
    // configuration's.
    const int type = config.buttons[b.index].type;
    // Only the first button of a type is remembered, so the visibility flags below apply to that
    // one alone.
    if (type == kMaximizeButton && !maximize) maximize = &b;
    if (type == kRestoreButton && !restore) restore = &b;
  }
  for (const GameWindowPictures::Button& b : pictures.buttons) {
    // The flag is the same for every button, so without chrome the whole loop ends at once.
    if (!change.showChrome) break;
    // Comparing addresses works because both loops refer to elements of the same vector, which
    // does not change in between.
    if (&b == maximize && !change.showMaximizeButton) continue;
    if (&b == restore && !change.showRestoreButton) continue;
    const GameButton& entry = config.buttons[b.index];
    // The place depends on the window's width and on the mode, so the same button can lie
    // elsewhere in the two pictures. Its size is taken from here too.
    const ScreenRect place = TitleButtonRect(entry, *b.picture, look.edges, width, maximized);
    // Unlike the launcher's buttons, these have a hover face cut from the sheet, so --state hover
    // can show a picture of its own.
    const FaceChoice choice = ChooseFace(state, b.faces[0] != nullptr, b.faces[1] != nullptr,
                                         b.faces[2] != nullptr);
    SkinButtonLook button;
    button.width = place.width;
    button.height = place.height;
    button.face = FaceSurface(choice.face, b.faces[0].get(), b.faces[1].get(), b.faces[2].get());
    button.caption = ToDisplayText(entry.title);
    button.captionColor = static_cast<uint32_t>(entry.color);
    button.pushed = choice.pushed;
    PaintButtonAt(cr.get(), place.x, place.y, button, text);
  }
  if (change.showChrome && pictures.logo) {
    cairo_save(cr.get());
    // The logo's position counts from the window's top-left corner and is the same in both modes.
    cairo_translate(cr.get(), config.logx, config.logy);
    PaintLogo(cr.get(), pictures.logo.get());
    cairo_restore(cr.get());
  }
  return surface;
}

// Accepts digits, one lower-case x and digits. For "1024x768" the x is at 4 and the text is 8
// long, so both sides have digits. The length limits allow at most five digits a side, so
// std::stoi gets 99999 at most and cannot overflow or throw.
bool ParseSize(const std::string& text, int* width, int* height) {
  const size_t x = text.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 5 || text.size() - x > 6) {
    return false;
  }
  // Every character but the first x must be a digit, which rejects signs, spaces and a second x.
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != x && (text[i] < '0' || text[i] > '9')) return false;
  }
  *width = std::stoi(text.substr(0, x));
  *height = std::stoi(text.substr(x + 1));
  // The outputs are already written when the range check fails, so they count only if the result
  // is true. At the upper limit of 16384 on both sides, with 4 bytes a pixel, one picture takes 1
  // GiB.
  return *width >= 1 && *height >= 1 && *width <= kMaxGameSide && *height <= kMaxGameSide;
}

// "OUT.png" gives "OUT-game-maximised.png" and so on.
std::string GamePath(const std::string& out, const char* mode) {
  // The ending is matched in lower case only and needs a name before it: "a.png" gives
  // "a-game-restored.png", while "a.PNG" gives "a.PNG-game-restored.png".
  const bool png = out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0;
  return (png ? out.substr(0, out.size() - 4) : out) + "-game-" + mode + ".png";
}

// All arguments are checked before the package is opened, so a usage error never leaves a picture
// behind. Later errors go through Failed.
int RunPreview(int argc, char** argv) {
  const char* verb = "preview";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {"-o", "--output", "--state", "--game"}, {}, &args, &why)) {
    return UsageError(verb, why);
  }
  if (args.positional.size() != 1) return UsageError(verb, "needs PACKAGE");
  // When both spellings are given, -o wins. With neither, the lookup yields an empty string, which
  // the next check turns into a usage error.
  const std::string out = args.values.count("-o") ? args.values["-o"] : args.values["--output"];
  if (out.empty()) return UsageError(verb, "needs -o OUT");
  ButtonState state = ButtonState::kNormal;
  if (args.values.count("--state")) {
    const std::string& name = args.values["--state"];
    if (name == "hover") {
      state = ButtonState::kHover;
    } else if (name == "pressed") {
      state = ButtonState::kPressed;
    } else if (name != "normal") {
      return UsageError(verb, "--state is normal, hover or pressed");
    }
  }
  int gameWidth = 0, gameHeight = 0;
  const bool game = args.values.count("--game") > 0;
  if (game && !ParseSize(args.values["--game"], &gameWidth, &gameHeight)) {
    return UsageError(verb, "--game needs WIDTHxHEIGHT, each 1.." + std::to_string(kMaxGameSide));
  }

  PackageReader package;
  Failure failure;
  // The three steps build on each other: opening the package, loading its configuration text and
  // building the typed configuration from it. Each one ends the verb on failure.
  if (!package.Open(args.positional[0], &failure)) return Failed(verb, Described(failure));
  if (!package.LoadConfigText(kConfigText, &failure)) {
    return Failed(verb, std::string(kConfigText) + ": " + Described(failure) +
                            "; the launcher shows \"" + messages::kReadIniFailed + "\" and ends");
  }
  if (!package.BuildConfig(&failure)) {
    return Failed(verb, "[global] linkCount is below 1; the launcher ends without a window");
  }
  // This is a reference into `package`, which lives until the function returns, so it stays valid
  // for both game pictures.
  const LauncherConfig& config = package.GetConfig();
  const DesktopText text = MakeDesktopText();

  CairoSurfacePtr launcher;
  std::vector<std::string> notes;
  if (!RenderLauncher(package, text, state, &launcher, &notes, &why)) return Failed(verb, why);
  // The launcher is written before any game picture is tried, so its file remains when a later
  // step fails.
  if (!WritePicture(launcher.get(), out, &why)) return Failed(verb, why);
  std::printf("%s: the launcher, %dx%d\n", out.c_str(),
              cairo_image_surface_get_width(launcher.get()),
              cairo_image_surface_get_height(launcher.get()));
  // Up to two characters count as no address, the same test RenderGame uses for the page's label.
  if (config.firstUrl.size() > 2) {
    notes.push_back("[global] firstUrl is set: players go straight to the game window and never "
                    "see the launcher");
  }
  for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
  if (!game) return kExitOk;

  GameWindowPictures pictures;
  // The sheet is cut once and the pieces serve both pictures. `pictures` is declared after
  // `package` and so is destroyed before it, which keeps its pointers into the configuration
  // valid.
  if (!LoadGameWindowPictures(package, &pictures, &why)) return Failed(verb, why);
  // The maximised picture comes first. If writing the restored one fails, the maximised file is
  // already in place and the verb still reports failure.
  for (const bool maximized : {true, false}) {
    const std::string path = GamePath(out, maximized ? "maximised" : "restored");
    CairoSurfacePtr window =
        RenderGame(config, pictures, text, state, gameWidth, gameHeight, maximized);
    if (!WritePicture(window.get(), path, &why)) return Failed(verb, why);
    std::printf("%s: the game window %s, %dx%d\n", path.c_str(),
                maximized ? "maximised" : "restored", gameWidth, gameHeight);
  }
  return kExitOk;
}

}  // namespace

// A const object at namespace scope is local to its source file by default; extern makes this one
// visible to the code that looks up verbs. That is also why it stands outside the unnamed
// namespace.
extern const Verb kPreviewVerb = {
    "preview", "draw what players first see of a package, without a display",
    "Usage: launcher-pack preview PACKAGE -o OUT.png [--state normal|hover|pressed]\n"
    "                             [--game WIDTHxHEIGHT]\n"
    "\n"
    "Draws the launcher as a player first sees it, with the launcher's own\n"
    "painting code: the artwork, every button face at its place, and every page\n"
    "area outlined in magenta just inside its rectangle and labelled with its\n"
    "control id (150, 151, ...) and address (the first-run address where one\n"
    "applies). Page areas stay hidden until the first one has loaded, so the\n"
    "artwork shows through them. Where a button picture is missing the launcher\n"
    "makes no further links, and neither does the preview (a note says so).\n"
    "\n"
    "Text is set as the windows set it on a desktop without font settings of its\n"
    "own: GTK's default \"Sans 10\" (DejaVu Sans here), grey antialiasing, medium\n"
    "hinting, 96 dots per inch.\n"
    "\n"
    "  -o, --output OUT.png   the launcher picture (PNG with alpha)\n"
    "  --state STATE          the buttons' face: normal (default), hover (the\n"
    "                         pointer over them; launcher buttons have no hover\n"
    "                         face) or pressed\n"
    "  --game WxH             also the game window at W x H pixels, maximised and\n"
    "                         restored: its frame, title bar and text, title-bar\n"
    "                         buttons, logo, and the page (id 170) outlined;\n"
    "                         written as OUT-game-maximised.png and\n"
    "                         OUT-game-restored.png\n",
    RunPreview};
