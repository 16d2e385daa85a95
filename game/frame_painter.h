#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <array>
#include <cstdint>
#include <string>

#include "game/game_frame.h"

// How the game window paints its frame, title text and logo, with cairo and
// pango alone: the window paints itself with it, and launcher-pack's preview
// paints the same pixels without a display.

// The frame of a width x height window at one moment.
struct GameFrameLook {
  EdgeSizes edges;
  // The eight pieces as opaque surfaces, by EdgePiece; null for a piece
  // whose number names no picture (nothing is painted for it).
  std::array<cairo_surface_t*, 8> pieces{};
  int width = 0;
  int height = 0;
  FrameMode mode = FrameMode::kRestored;
  std::string titleText;    // UTF-8; empty for none
  uint32_t titleColor = 0;  // 0x00BBGGRR
  int titleX = 0;           // the text's top-left corner
  int titleY = 0;
};

// Paints the pieces that `FramePieces` names for the mode, each stretched
// from its whole picture without smoothing, then the title text on one line
// (not clipped to its configured box), laid out in `text` (resolution, font
// options) with `titleFont`. Paints nothing in full screen: the page covers
// the window.
void PaintGameFrame(cairo_t* cr, const GameFrameLook& look, PangoContext* text,
                    const PangoFontDescription* titleFont);

// Paints the logo at the origin of `cr`, at its own size.
void PaintLogo(cairo_t* cr, cairo_surface_t* logo);
