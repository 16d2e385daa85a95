#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/gtk/dbus_menu.h"
#include "platform/desktop.h"
#include "platform/gtk/gobject_ptr.h"

// A notification-area icon offered over D-Bus as a StatusNotifierItem: the
// icon that KDE Plasma, GNOME's AppIndicator extension, Xfce's status tray
// and the bars of wlroots desktops show. The panel that shows it (the host)
// calls Activate for the primary click, which arrives as a left click. The
// menu is the item's D-Bus menu where the window gave one, which hosts draw
// themselves; a host that asks for the menu through ContextMenu instead
// makes a right click at that point, so that the window's own menu opens.
// It registers with the session's StatusNotifierWatcher, again whenever a
// watcher appears, and says it is unavailable whenever no host shows it.
class StatusNotifierItem final : public TrayIcon {
 public:
  // The item lives on `bus`, a connection of its own: hosts look for every
  // item at one object path under the bus name the item owns, so two items
  // of a process need two connections.
  StatusNotifierItem(GObjectPtr<GDBusConnection> bus, GdkPixbuf* icon, const std::string& tip,
                     TrayHandler handler);
  ~StatusNotifierItem() override;
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  void SetTip(const std::string& tip) override;
  void SetMenu(const std::vector<std::string>& items, std::function<void(int)> chosen) override;
  // Registered with a watcher that has a host to show the item.
  bool IsEmbedded() const override;

 private:
  struct Anchor;

  // Borrowed by every callback from the bus; cleared when the item goes, so
  // that a callback already queued finds no item instead of a dead one.
  gpointer Hold() const;
  static StatusNotifierItem* Held(gpointer data);
  static void Drop(gpointer data);

  static void OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar* path,
                           const gchar* interface, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* OnGetProperty(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* property, GError** error,
                                 gpointer data);
  static void OnNameAcquired(GDBusConnection* bus, const gchar* name, gpointer data);
  static void OnNameLost(GDBusConnection* bus, const gchar* name, gpointer data);
  static void OnWatcherAppeared(GDBusConnection* bus, const gchar* name, const gchar* owner,
                                gpointer data);
  static void OnWatcherVanished(GDBusConnection* bus, const gchar* name, gpointer data);
  static void OnWatcherSignal(GDBusConnection* bus, const gchar* sender, const gchar* path,
                              const gchar* interface, const gchar* signal, GVariant* parameters,
                              gpointer data);
  static void OnRegistered(GObject* bus, GAsyncResult* result, gpointer data);
  static void OnHostAnswer(GObject* bus, GAsyncResult* result, gpointer data);
  static gboolean OnDeliver(gpointer self);

  void Register();
  void AskForHost();
  void StopWatching();
  void Emit(const char* signal);
  // Notes whether a host shows the item now; the first time after it was
  // shown (or at the start) that none does, the handler hears of it.
  void Update();
  // Events reach the handler from the main loop, never from inside a bus
  // callback: the handler may open a menu or remove this item.
  // A menu choice travels as a right click that carries the item's index.
  void Post(TrayEvent event, ScreenPoint at, int menuItem = -1);

  GObjectPtr<GDBusConnection> bus_;
  std::shared_ptr<Anchor> anchor_;
  std::string busName_;
  std::string tip_;
  std::string iconName_;
  GVariant* pixmaps_ = nullptr;
  TrayHandler handler_;
  std::function<void(int)> menuChosen_;
  DbusMenu menu_;
  guint objectId_ = 0;
  guint nameId_ = 0;
  guint watchId_ = 0;
  guint signalsId_ = 0;
  std::string watcherOwner_;
  bool nameOwned_ = false;
  bool registered_ = false;
  bool hostRegistered_ = false;
  bool unavailableReported_ = false;
  struct Pending {
    TrayEvent event;
    ScreenPoint at;
    int menuItem;  // a menu choice when not negative
  };
  std::deque<Pending> pending_;
  guint deliverId_ = 0;
};

// Whether a StatusNotifierWatcher on `bus` has a host that shows items.
bool StatusNotifierHostPresent(GDBusConnection* bus);
