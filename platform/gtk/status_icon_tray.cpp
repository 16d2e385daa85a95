#include "platform/gtk/status_icon_tray.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string>

// GtkStatusIcon is deprecated in favour of desktop-specific services, but it
// is the one icon that reports left clicks on every X11 notification area.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

StatusIconTray::StatusIconTray(GdkPixbuf* icon, const std::string& tip, TrayHandler handler)
    : handler_(std::move(handler)) {
  GtkStatusIcon* statusIcon =
      icon ? gtk_status_icon_new_from_pixbuf(icon)
           : gtk_status_icon_new_from_icon_name("application-x-executable");
  icon_ = GObjectPtr<GtkStatusIcon>::Take(statusIcon);
  SetTip(tip);
  g_signal_connect(statusIcon, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(statusIcon, "button-release-event", G_CALLBACK(OnButtonRelease), this);
  g_signal_connect(statusIcon, "notify::embedded", G_CALLBACK(OnEmbeddedChanged), this);
  // Without a notification area the icon would wait unseen forever; say so
  // at once, or after a grace period when one exists but does not embed it.
  deadline_ = g_timeout_add(HasNotificationArea() ? kEmbedGraceMs : 0, OnEmbedDeadline, this);
}

StatusIconTray::~StatusIconTray() {
  if (deadline_) g_source_remove(deadline_);
  GtkStatusIcon* icon = icon_.get();
  g_signal_handlers_disconnect_by_data(icon, this);
  gtk_status_icon_set_visible(icon, FALSE);
  // The icon may be removed from inside one of its own event handlers (the
  // exit item of its menu); GTK still uses it when the handler returns, so
  // the last reference goes one main-loop turn later.
  g_idle_add(
      [](gpointer icon) {
        g_object_unref(icon);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(icon));
}

void StatusIconTray::SetTip(const std::string& tip) {
  gtk_status_icon_set_tooltip_text(icon_.get(), tip.c_str());
  // The title names the icon's window, which is how tests and assistive
  // technology find it.
  gtk_status_icon_set_title(icon_.get(), tip.c_str());
}

bool StatusIconTray::IsEmbedded() const { return gtk_status_icon_is_embedded(icon_.get()); }

void StatusIconTray::Report(TrayEvent event, ScreenPoint at) {
  try {
    // The handler may remove this icon, and the handler with it, while it
    // runs; the copy keeps the running function alive.
    const TrayHandler handler = handler_;
    if (handler) handler(event, at);
  } catch (...) {
    // A failing handler must not unwind through GTK.
  }
}

gboolean StatusIconTray::OnButtonPress(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  if (event->button == 1 && event->type == GDK_2BUTTON_PRESS) {
    static_cast<StatusIconTray*>(self)->Report(
        TrayEvent::kLeftDoubleClick, {static_cast<int>(event->x_root), static_cast<int>(event->y_root)});
  }
  // Presses of the buttons handled here never start GTK's own activate or
  // popup-menu handling.
  return event->button == 1 || event->button == 3;
}

gboolean StatusIconTray::OnButtonRelease(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  ScreenPoint at{static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
  if (event->button == 1) {
    static_cast<StatusIconTray*>(self)->Report(TrayEvent::kLeftUp, at);
  } else if (event->button == 3) {
    static_cast<StatusIconTray*>(self)->Report(TrayEvent::kRightUp, at);
  }
  return event->button == 1 || event->button == 3;
}

void StatusIconTray::OnEmbeddedChanged(GObject*, GParamSpec*, gpointer self) {
  auto* tray = static_cast<StatusIconTray*>(self);
  if (tray->IsEmbedded()) {
    if (tray->deadline_) g_source_remove(tray->deadline_);
    tray->deadline_ = 0;
  } else if (!tray->deadline_) {
    // The notification area let the icon go (it ended, say). A new one
    // takes the icon by itself; the same grace applies before it counts as
    // unavailable.
    tray->deadline_ = g_timeout_add(kEmbedGraceMs, OnEmbedDeadline, tray);
  }
}

gboolean StatusIconTray::OnEmbedDeadline(gpointer self) {
  auto* tray = static_cast<StatusIconTray*>(self);
  tray->deadline_ = 0;
  if (!tray->IsEmbedded()) tray->Report(TrayEvent::kUnavailable, {});
  return G_SOURCE_REMOVE;
}

G_GNUC_END_IGNORE_DEPRECATIONS

bool HasNotificationArea() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(XDefaultScreen(xdisplay));
  Atom selection = XInternAtom(xdisplay, name.c_str(), False);
  return XGetSelectionOwner(xdisplay, selection) != None;
}
