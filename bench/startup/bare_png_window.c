/* The peer of the launcher in the start-up measurement: a bare GTK program
 * that decodes a PNG and paints it, per-pixel alpha included, in an
 * undecorated window of its size centred on the screen; nothing else.
 *
 * Built twice: bare_png_window links GTK alone; bare_png_window_linked links
 * every library the launcher links (WITH_LAUNCHER_LIBRARIES), so that the
 * comparison leaves out what loading WebKitGTK and the rest costs and keeps
 * what the launcher does before its first frame. */
#include <gtk/gtk.h>
#ifdef WITH_LAUNCHER_LIBRARIES
#include <webkit2/webkit2.h>
#endif

static gboolean OnDraw(GtkWidget *widget, cairo_t *cr, gpointer picture) {
  (void)widget;
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, (cairo_surface_t *)picture, 0, 0);
  cairo_paint(cr);
  return FALSE;
}

int main(int argc, char **argv) {
#ifdef WITH_LAUNCHER_LIBRARIES
  /* A call into WebKitGTK keeps it among the needed libraries, whatever the
   * linker's --as-needed default, and binds one of its symbols at start. */
  if (webkit_get_major_version() < 2) return 3;
#endif
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  if (argc != 2) {
    g_printerr("usage: bare_png_window PNG\n");
    return 2;
  }
  cairo_surface_t *picture = cairo_image_surface_create_from_png(argv[1]);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    g_printerr("bare_png_window: cannot decode %s\n", argv[1]);
    return 1;
  }
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare_png_window");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_widget_set_app_paintable(window, TRUE);
  GdkScreen *screen = gtk_widget_get_screen(window);
  GdkVisual *rgba = gdk_screen_get_rgba_visual(screen);
  if (rgba) gtk_widget_set_visual(window, rgba);
  gtk_widget_set_size_request(window, width, height);
  GdkDisplay *display = gdk_display_get_default();
  GdkMonitor *monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  gtk_window_move(GTK_WINDOW(window), area.x + (area.width - width) / 2,
                  area.y + (area.height - height) / 2);
  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), picture);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show(window);
  gtk_main();
  cairo_surface_destroy(picture);
  return 0;
}
