#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>

#include "platform/desktop.h"
#include "platform/display_problem.h"
#include "platform/gtk/pixbuf_from_png.h"
#include "platform/gtk/session_bus.h"
#include "platform/gtk/start_beacon.h"
#include "platform/gtk/status_icon_tray.h"
#include "platform/gtk/status_notifier_item.h"

namespace {

// The primary monitor, or the first one where none is marked primary (a bare
// X server marks none).
GdkMonitor* MainMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

// GDK_BACKEND as the session set it, before start-up made it "x11".
std::optional<std::string>& SessionBackend() {
  static std::optional<std::string> backend;
  return backend;
}

// GDK opens only the backends that GDK_BACKEND names, and of those only the
// allowed ones: a session's GDK_BACKEND=wayland leaves none, though XWayland
// serves X11 beside Wayland. The variable is therefore set to X11 for this
// process and what it starts (its web processes, a new instance of itself);
// the programs it opens for the player get the session's own value back.
void UseX11WhateverTheSessionSays() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* backend = std::getenv("GDK_BACKEND");
  if (!backend) return;
  SessionBackend() = backend;
  setenv("GDK_BACKEND", "x11", 1);
}

ScreenRect ToScreenRect(const GdkRectangle& r) { return {r.x, r.y, r.width, r.height}; }

struct PopupRun {
  GMainLoop* loop = nullptr;
  int chosen = -1;
};

class GtkDesktop final : public Desktop {
 public:
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons, void* owner) override {
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(owner), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
        buttons == MessageButtons::kOk ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
        text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    if (buttons == MessageButtons::kOkCancel) {
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    }
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_OK ? MessageAnswer::kOk : MessageAnswer::kCancel;
  }

  int ShowPopupMenu(const std::vector<std::string>& items, ScreenPoint at) override {
    GtkWidget* menu = gtk_menu_new();
    GObjectPtr<GtkWidget> hold = GObjectPtr<GtkWidget>::Take(menu);
    PopupRun run;
    for (size_t i = 0; i < items.size(); ++i) {
      GtkWidget* item = gtk_menu_item_new_with_label(items[i].c_str());
      g_object_set_data(G_OBJECT(item), "launcher-index", GINT_TO_POINTER(static_cast<int>(i)));
      g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer data) {
                         static_cast<PopupRun*>(data)->chosen = GPOINTER_TO_INT(
                             g_object_get_data(G_OBJECT(item), "launcher-index"));
                       }),
                       &run);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    // GTK activates the chosen item right after it deactivates the menu, so
    // the loop ends one idle turn later.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer data) {
                       g_idle_add(
                           [](gpointer loop) {
                             g_main_loop_quit(static_cast<GMainLoop*>(loop));
                             return G_SOURCE_REMOVE;
                           },
                           static_cast<PopupRun*>(data)->loop);
                     }),
                     &run);
    run.loop = g_main_loop_new(nullptr, FALSE);
    GdkRectangle point{at.x, at.y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), gdk_get_default_root_window(), &point,
                           GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    // A menu that could not grab the pointer is not shown and never ends.
    if (gtk_widget_get_visible(menu)) g_main_loop_run(run.loop);
    g_main_loop_unref(run.loop);
    g_signal_handlers_disconnect_matched(menu, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &run);
    gtk_container_foreach(
        GTK_CONTAINER(menu),
        [](GtkWidget* item, gpointer data) {
          g_signal_handlers_disconnect_matched(item, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                               data);
        },
        &run);
    gtk_widget_destroy(menu);
    return run.chosen;
  }

  std::unique_ptr<TrayIcon> AddTrayIcon(const std::vector<uint8_t>& iconPng,
                                        const std::string& tip, TrayHandler handler) override {
    GObjectPtr<GdkPixbuf> icon = PixbufFromPng(iconPng);
    // Where the panel shows StatusNotifierItems, that is the icon it shows
    // best (KDE's panel shows X11 tray icons only through a proxy, Xfce's
    // would show both kinds); elsewhere the X11 tray icon.
    GObjectPtr<GDBusConnection> bus = OpenSessionBus();
    if (bus && StatusNotifierHostPresent(bus.get())) {
      return std::make_unique<StatusNotifierItem>(std::move(bus), icon.get(), tip,
                                                  std::move(handler));
    }
    return std::make_unique<StatusIconTray>(icon.get(), tip, std::move(handler));
  }

  bool HasNotificationArea() override {
    if (::HasNotificationArea()) return true;
    GObjectPtr<GDBusConnection> bus = OpenSessionBus();
    return bus && StatusNotifierHostPresent(bus.get());
  }

  bool OpenAddress(const std::string& address) override {
    if (address.empty()) return false;
    std::string uri = address;
    char* scheme = g_uri_parse_scheme(address.c_str());
    if (scheme) {
      g_free(scheme);
    } else {
      // Not an address but a file path: hand over its file URI.
      GFile* file = g_file_new_for_path(address.c_str());
      char* fileUri = g_file_get_uri(file);
      uri = fileUri;
      g_free(fileUri);
      g_object_unref(file);
    }
    GObjectPtr<GdkAppLaunchContext> context = GObjectPtr<GdkAppLaunchContext>::Take(
        gdk_display_get_app_launch_context(gdk_display_get_default()));
    if (SessionBackend()) {
      g_app_launch_context_setenv(G_APP_LAUNCH_CONTEXT(context.get()), "GDK_BACKEND",
                                  SessionBackend()->c_str());
    }
    GError* error = nullptr;
    gboolean started = g_app_info_launch_default_for_uri(
        uri.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), &error);
    if (error) g_error_free(error);
    return started;
  }

  bool StartProcess(const std::vector<std::string>& argv, std::string* why) override {
    if (argv.empty()) {
      if (why) *why = "nothing to start";
      return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib detaches the child, so it never
    // lingers as a zombie of this process.
    gboolean started = g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_DEFAULT, nullptr,
                                     nullptr, nullptr, &error);
    if (!started && why) *why = error ? error->message : "cannot start " + argv[0];
    if (error) g_error_free(error);
    return started;
  }

  ScreenRect WorkArea() override {
    GdkMonitor* monitor = MainMonitor();
    if (!monitor) return {};
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return ToScreenRect(area);
  }

  ScreenRect ScreenBounds() override {
    GdkMonitor* monitor = MainMonitor();
    if (!monitor) return {};
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    return ToScreenRect(area);
  }

  ScreenRect MonitorAt(const ScreenRect& rect) override {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_point(display, rect.x + rect.width / 2, rect.y + rect.height / 2);
    if (!monitor) return {};
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    return ToScreenRect(area);
  }

  std::unique_ptr<StartListener> ListenForStarts(const std::string& key,
                                                 std::function<void()> handler) override {
    return StartBeacon::Listen(key, std::move(handler));
  }

  bool ReachRunningInstance(const std::string& key) override { return StartBeacon::Reach(key); }

  void PostTask(std::function<void()> task) override {
    auto* posted = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
          try {
            (*static_cast<std::function<void()>*>(data))();
          } catch (...) {
            // Tasks report their own failures; nothing unwinds into GLib.
          }
          return G_SOURCE_REMOVE;
        },
        posted, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
};

}  // namespace

std::unique_ptr<Desktop> StartGtkDesktop(int* argc, char*** argv, std::string* why) {
  // Window placement and moves behave as the launcher needs only on X11.
  UseX11WhateverTheSessionSays();
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(argc, argv)) {
    if (why) *why = ExplainNoXDisplay(ProbeDisplay());
    return nullptr;
  }
  return std::make_unique<GtkDesktop>();
}
