#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

// A flat menu of text items exported over D-Bus (com.canonical.dbusmenu):
// the menu a StatusNotifierItem host draws itself on a right click. Xfce's
// status tray, for one, shows a menu only from here and never asks the item
// to show its own. A click on item i reaches `chosen` with i, from inside a
// bus callback.
class DbusMenu {
 public:
  static constexpr char kPath[] = "/MenuBar";

  DbusMenu(GDBusConnection* bus, std::function<void(int)> chosen);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  void SetItems(const std::vector<std::string>& items);
  bool HasItems() const { return !items_.empty(); }

 private:
  static void OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar* path,
                           const gchar* interface, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* OnGetProperty(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* property, GError** error,
                                 gpointer data);
  // The entry with `id` (0 the root, i + 1 item i) with its children, or
  // null when there is none.
  GVariant* Layout(int id) const;
  GVariant* Properties(int id) const;
  // Answers whether the event was for an item that exists.
  bool OnEvent(int id, const char* event);

  GDBusConnection* bus_;
  std::function<void(int)> chosen_;
  std::vector<std::string> items_;
  guint32 revision_ = 1;
  guint objectId_ = 0;
};
