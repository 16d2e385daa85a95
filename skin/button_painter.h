#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <string>

// How a skin button looks, drawn with cairo and pango alone: the button
// window paints itself with it, and launcher-pack's preview paints the same
// pixels without a display.

// Configured colours are 0x00BBGGRR; makes one cairo's source.
void SetSourceBgr(cairo_t* cr, uint32_t color);

// Makes the picture that is cr's source grow by whole pixels on a screen of
// more than one device pixel to a window pixel (scale 2): each of its pixels
// becomes a block of device pixels, as the game window's frame pieces do.
// Smoothing would blend a picture's edges with what lies beyond it, so
// pictures laid side by side (the title-bar buttons) would show seams that
// scale 1 does not.
void SetWholePixelScaling(cairo_t* cr);

// Drawn where a state has no picture, and beside a picture smaller than its
// button.
inline constexpr uint32_t kSkinButtonFaceColor = 0xF0F0F0;

// What a skin button shows at one moment.
struct SkinButtonLook {
  int width = 0;
  int height = 0;
  // The picture of the current state (an opaque surface), or null for the
  // plain button colour.
  cairo_surface_t* face = nullptr;
  std::string caption;  // UTF-8; empty for none
  uint32_t captionColor = 0;
  bool pushed = false;  // the caption moves by one pixel while pushed
};

// Paints the button over the width x height rectangle at the origin of
// `cr`: the face copied opaque and unscaled from its top-left corner, then
// the caption on one line, centred in the button less 2 pixels at each
// side. The caption is laid out in `text` (resolution, font options) with
// `font`.
void PaintSkinButton(cairo_t* cr, const SkinButtonLook& look, PangoContext* text,
                     const PangoFontDescription* font);
