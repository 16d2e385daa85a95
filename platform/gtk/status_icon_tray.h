#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/desktop.h"
#include "platform/gtk/gobject_ptr.h"

// The GTK backend of a notification-area icon: a GtkStatusIcon, which X11
// notification areas (the system tray protocol) embed.
class StatusIconTray final : public TrayIcon {
 public:
  // How long an existing notification area may take to embed the icon before
  // it counts as unavailable.
  static constexpr guint kEmbedGraceMs = 3000;

  StatusIconTray(GdkPixbuf* icon, const std::string& tip, TrayHandler handler);
  ~StatusIconTray() override;
  StatusIconTray(const StatusIconTray&) = delete;
  StatusIconTray& operator=(const StatusIconTray&) = delete;

  void SetTip(const std::string& tip) override;
  bool IsEmbedded() const override;

 private:
  static gboolean OnButtonPress(GtkStatusIcon* icon, GdkEventButton* event, gpointer self);
  static gboolean OnButtonRelease(GtkStatusIcon* icon, GdkEventButton* event, gpointer self);
  static void OnEmbeddedChanged(GObject* icon, GParamSpec* spec, gpointer self);
  static gboolean OnEmbedDeadline(gpointer self);
  void Report(TrayEvent event, ScreenPoint at);

  GObjectPtr<GtkStatusIcon> icon_;
  TrayHandler handler_;
  guint deadline_ = 0;
};

// Whether some program owns the screen's system tray selection, that is,
// whether a notification area exists at all.
bool HasNotificationArea();
