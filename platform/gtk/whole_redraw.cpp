/*
 * Checks a widget's clip on every draw and queues one full draw after a partial one, with a mark
 * on the widget that lets the next draw pass unchecked.
 */
#include "platform/gtk/whole_redraw.h"

namespace {

constexpr char kAsked[] = "launcher-whole-redraw-asked";

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer) {
  if (g_object_get_data(G_OBJECT(widget), kAsked)) {
    g_object_set_data(G_OBJECT(widget), kAsked, nullptr);
    return FALSE;
  }
  GdkRectangle clip;
  if (gdk_screen_is_composited(gtk_widget_get_screen(widget)) ||
      !gdk_cairo_get_clip_rectangle(cr, &clip)) {
    return FALSE;
  }
  // In a widget of 300 by 200, a clip of 300 by 150 at 0, 0 is partial, since 0 + 150 < 200.
  const bool partial = clip.x > 0 || clip.y > 0 ||
                       clip.x + clip.width < gtk_widget_get_allocated_width(widget) ||
                       clip.y + clip.height < gtk_widget_get_allocated_height(widget);
  if (partial) {
    g_object_set_data(G_OBJECT(widget), kAsked, GINT_TO_POINTER(1));
    gtk_widget_queue_draw(widget);
  }
  return FALSE;
}

}  // namespace

void RedrawWholeAfterPartialDraws(GtkWidget* widget) {
  g_signal_connect(widget, "draw", G_CALLBACK(OnDraw), nullptr);
}
