#include "skin/button_painter.h"

#include <pango/pangocairo.h>

void SetSourceBgr(cairo_t* cr, uint32_t color) {
  cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                       ((color >> 16) & 0xFF) / 255.0);
}

void SetWholePixelScaling(cairo_t* cr) {
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
}

void PaintSkinButton(cairo_t* cr, const SkinButtonLook& look, PangoContext* text,
                     const PangoFontDescription* font) {
  const int width = look.width, height = look.height;
  cairo_save(cr);
  // Nothing lands outside the button, whatever surface it is painted on.
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Outside a picture smaller than the button, the plain button colour.
  SetSourceBgr(cr, kSkinButtonFaceColor);
  cairo_paint(cr);
  if (look.face) {
    cairo_set_source_surface(cr, look.face, 0, 0);
    SetWholePixelScaling(cr);
    cairo_paint(cr);
  }
  cairo_restore(cr);

  if (look.caption.empty() || !text) return;
  // The caption box leaves 2 pixels at each side and moves by one pixel
  // down and right while pushed.
  const int offset = look.pushed ? 1 : 0;
  const int boxX = 2 + offset, boxY = offset, boxWidth = width - 4;
  PangoLayout* layout = pango_layout_new(text);
  if (font) pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, look.caption.c_str(), -1);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  int textWidth = 0, textHeight = 0;
  pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
  cairo_save(cr);
  cairo_rectangle(cr, boxX, boxY, boxWidth, height);
  cairo_clip(cr);
  SetSourceBgr(cr, look.captionColor);
  cairo_move_to(cr, boxX + (boxWidth - textWidth) / 2, boxY + (height - textHeight) / 2);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}
