/*
 * Draws onto a cairo context the caller supplies: first the frame pieces, then the title over
 * them, with the logo as a separate call. The frame and title steps save and restore the context,
 * so one piece's clip and scale never reach the next.
 */
#include "game/frame_painter.h"

#include <pango/pangocairo.h>

#include "skin/button_painter.h"

void PaintGameFrame(cairo_t* cr, const GameFrameLook& look, PangoContext* text,
                    const PangoFontDescription* titleFont) {
  if (look.mode == FrameMode::kFullScreen) return;
  for (const PiecePaint& piece : FramePieces(look.edges, look.width, look.height, look.mode)) {
    cairo_surface_t* picture = look.pieces[piece.piece];
    if (!picture) continue;
    const int pictureWidth = cairo_image_surface_get_width(picture);
    const int pictureHeight = cairo_image_surface_get_height(picture);
    cairo_save(cr);
    cairo_rectangle(cr, piece.dest.x, piece.dest.y, piece.dest.width, piece.dest.height);
    // The clip is set in window units before scaling; the paint below is unbounded and, with the
    // padded pattern, would otherwise spill over the whole window.
    cairo_clip(cr);
    cairo_translate(cr, piece.dest.x, piece.dest.y);
    // A picture 10 pixels wide for a piece 200 wide gives a factor of 20.
    cairo_scale(cr, static_cast<double>(piece.dest.width) / pictureWidth,
                static_cast<double>(piece.dest.height) / pictureHeight);
    cairo_set_source_surface(cr, picture, 0, 0);
    // A plain stretch: no smoothing, and no blending with what lies beyond
    // the picture's edges.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  if (look.titleText.empty() || !text) return;
  // The title is not clipped to its configured box.
  PangoLayout* layout = pango_layout_new(text);
  if (titleFont) pango_layout_set_font_description(layout, titleFont);
  pango_layout_set_text(layout, look.titleText.c_str(), -1);
  // Line breaks in the text don't start new lines.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  cairo_save(cr);
  SetSourceBgr(cr, look.titleColor);
  cairo_move_to(cr, look.titleX, look.titleY);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

// Leaves the logo set as the source of `cr`.
void PaintLogo(cairo_t* cr, cairo_surface_t* logo) {
  cairo_set_source_surface(cr, logo, 0, 0);
  SetWholePixelScaling(cr);
  cairo_paint(cr);
}
