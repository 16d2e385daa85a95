/* The game window's peer in measurements: the least a GTK program needs to
 * show one page in a WebKitWebView filling a 1920 x 1080 window. Autoplay is
 * allowed, as the game window allows it, so that a game page's sound plays
 * in both.
 *
 *   minimal_webview [--sandbox] URL
 *
 * --sandbox runs the page's web process in WebKit's sandbox, as the game
 * window does, to tell the sandbox's cost from the rest.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  const gboolean sandbox = argc == 3 && g_strcmp0(argv[1], "--sandbox") == 0;
  if (argc != 2 && !sandbox) {
    g_printerr("usage: minimal_webview [--sandbox] URL\n");
    return 2;
  }
  const char* url = argv[argc - 1];
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 1920, 1080);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, NULL);
  if (sandbox) webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "website-policies", policies, NULL));
  g_object_unref(policies);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
