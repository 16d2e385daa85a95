/*
 * Plays the panel's side of the StatusNotifierItem protocol on a D-Bus connection of its own.
 * Start launches a thread that connects, exports the watcher object, claims the name and runs a
 * main loop, and it returns once that thread reports success or failure. The thread updates the
 * item list under a mutex as programs register and leave, and a condition variable wakes tests
 * waiting on it. Calls to items use the same connection but block the calling thread, not the
 * loop. The menu helpers build on these calls, reading the layout before sending an entry's id.
 */
#include "fake_status_notifier_watcher.h"

#include <chrono>
#include <cstring>

namespace {

constexpr char kName[] = "org.kde.StatusNotifierWatcher";
constexpr char kPath[] = "/StatusNotifierWatcher";
constexpr char kItemPath[] = "/StatusNotifierItem";

// GDBus checks incoming calls and property reads against this description, so the handlers in
// Serve only see the methods, argument types and properties declared here.
constexpr char kXml[] = R"(<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
</interface></node>)";

}  // namespace

std::unique_ptr<FakeStatusNotifierWatcher> FakeStatusNotifierWatcher::Start(
    const std::string& address, std::string* why) {
  std::unique_ptr<FakeStatusNotifierWatcher> watcher(new FakeStatusNotifierWatcher);
  watcher->context_ = g_main_context_new();
  watcher->loop_ = g_main_loop_new(watcher->context_, FALSE);
  watcher->thread_ = std::thread([w = watcher.get(), address] { w->Serve(address); });
  std::unique_lock<std::mutex> lock(watcher->mutex_);
  watcher->changed_.wait(lock, [&] { return watcher->ready_; });
  if (!watcher->failure_.empty()) {
    if (why) *why = watcher->failure_;
    lock.unlock();
    return nullptr;  // the destructor joins the ended thread
  }
  return watcher;
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
  // Serve's thread owns the context while it serves, so the quit is queued there and runs inside
  // the loop. A direct quit arriving before g_main_loop_run would be lost, and the join below
  // would then wait forever.
  g_main_context_invoke(
      context_,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  if (thread_.joinable()) thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void FakeStatusNotifierWatcher::Serve(const std::string& address) {
  // GDBus delivers method calls and signals to the context that is the thread default at
  // registration, so this must come before the object and the subscription are set up.
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  bus_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  GDBusNodeInfo* node = bus_ ? g_dbus_node_info_new_for_xml(kXml, &error) : nullptr;
  guint object = 0, owners = 0;
  if (node) {
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
            const gchar* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            static_cast<FakeStatusNotifierWatcher*>(self)->OnRegister(service);
          }
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
           GError**, gpointer self) -> GVariant* {
          auto* watcher = static_cast<FakeStatusNotifierWatcher*>(self);
          if (std::strcmp(property, "IsStatusNotifierHostRegistered") == 0) {
            return g_variant_new_boolean(TRUE);
          }
          if (std::strcmp(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
          std::lock_guard<std::mutex> lock(watcher->mutex_);
          GVariantBuilder items;
          g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
          for (const std::string& item : watcher->items_) {
            g_variant_builder_add(&items, "s", item.c_str());
          }
          return g_variant_builder_end(&items);
        },
        nullptr,
        {}};
    object = g_dbus_connection_register_object(bus_, kPath, node->interfaces[0], &vtable, this,
                                               nullptr, &error);
    // Items leave the list when their names leave the bus.
    owners = g_dbus_connection_signal_subscribe(
        bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, gpointer self) {
          const gchar *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
          g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
          static_cast<FakeStatusNotifierWatcher*>(self)->OnNameOwnerChanged(name, newOwner);
        },
        this, nullptr);
  }
  // The name is claimed last, so a program that sees it appear finds the object already exported
  // and the watch for departing items in place.
  if (object) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kName, 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    guint32 answer = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &answer);
      g_variant_unref(reply);
    }
    // Reply 1 means this connection became the owner. With DO_NOT_QUEUE, a name held elsewhere
    // gives 3, which is not a D-Bus error, so the failure text is set here.
    if (answer != 1 && !error) failure_ = std::string(kName) + " is taken";
  }
  {
    // Setting `ready_` under the mutex also makes `bus_` and `failure_` visible to the thread
    // waiting in Start.
    std::lock_guard<std::mutex> lock(mutex_);
    if (error) failure_ = error->message;
    ready_ = true;
  }
  changed_.notify_all();
  // After a failure the loop is skipped, and the cleanup below releases whatever was set up.
  if (failure_.empty()) g_main_loop_run(loop_);
  if (error) g_error_free(error);
  if (owners) g_dbus_connection_signal_unsubscribe(bus_, owners);
  if (object) g_dbus_connection_unregister_object(bus_, object);
  if (node) g_dbus_node_info_unref(node);
  if (bus_) {
    // Closing leaves the bus at once; every item watching the name sees it go.
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  // Sources the connection left behind run out here.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_context_pop_thread_default(context_);
}

void FakeStatusNotifierWatcher::OnRegister(const std::string& service) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& item : items_) {
      // A repeated registration keeps the item's first place and wakes nobody.
      if (item == service) return;
    }
    items_.push_back(service);
  }
  changed_.notify_all();
}

void FakeStatusNotifierWatcher::OnNameOwnerChanged(const std::string& name,
                                                   const std::string& newOwner) {
  // A non-empty new owner means the name was gained or handed over, so the item stays.
  if (!newOwner.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase(items_, name);
  }
  changed_.notify_all();
}

std::vector<std::string> FakeStatusNotifierWatcher::WaitForItems(size_t count,
                                                                 int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count must match exactly: with 3 items, waiting for 2 lasts until one leaves or time runs
  // out, and waiting for 0 waits until all are gone. On a timeout the list is returned as it
  // stands.
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return items_.size() == count; });
  return items_;
}

GVariant* FakeStatusNotifierWatcher::CallItem(const std::string& item, const std::string& path,
                                              const std::string& interface,
                                              const std::string& method,
                                              GVariant* parameters) const {
  // Takes over a floating `parameters`, and a non-null reply is the caller's to unref. Error
  // details are dropped, so a missing item, a refused call and the 10-second timeout all give
  // null.
  return g_dbus_connection_call_sync(bus_, item.c_str(), path.c_str(), interface.c_str(),
                                     method.c_str(), parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                     10000, nullptr, nullptr);
}

bool FakeStatusNotifierWatcher::ClickItem(const std::string& item, const std::string& method, int x,
                                          int y) const {
  GVariant* reply =
      CallItem(item, kItemPath, "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", x, y));
  if (reply) g_variant_unref(reply);
  // True says that the item replied, not what it did with the click.
  return reply != nullptr;
}

GVariant* FakeStatusNotifierWatcher::ItemProperty(const std::string& item,
                                                  const std::string& name) const {
  GVariant* reply = CallItem(item, kItemPath, "org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()));
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  // Unboxes the variant that Get wraps the value in. `value` holds its own reference, so it
  // outlives the reply and the caller must unref it.
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

std::vector<std::pair<int, std::string>> FakeStatusNotifierWatcher::MenuEntries(
    const std::string& item, std::string* path) const {
  std::vector<std::pair<int, std::string>> entries;
  GVariant* menu = ItemProperty(item, "Menu");
  if (!menu) return entries;
  *path = g_variant_get_string(menu, nullptr);
  g_variant_unref(menu);
  // Parent 0 is the menu's root, depth -1 asks for all levels, and the empty list asks for all
  // properties.
  GVariant* reply = CallItem(item, *path, "com.canonical.dbusmenu", "GetLayout",
                             g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  if (!reply) return entries;
  GVariant* children = nullptr;
  // Skips the revision, the root's id and its properties. Only the root's direct children become
  // entries; deeper levels are not collected.
  g_variant_get(reply, "(u(ia{sv}@av))", nullptr, nullptr, nullptr, &children);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    g_variant_unref(boxed);
    gint32 id = 0;
    GVariant* properties = nullptr;
    g_variant_get(child, "(i@a{sv}av)", &id, &properties, nullptr);
    // An entry without a label, as a separator may be, stays in the result with empty text, so it
    // still counts towards an index.
    const gchar* label = "";
    g_variant_lookup(properties, "label", "&s", &label);
    entries.emplace_back(id, label);
    g_variant_unref(properties);
    g_variant_unref(child);
  }
  g_variant_unref(children);
  g_variant_unref(reply);
  return entries;
}

std::vector<std::string> FakeStatusNotifierWatcher::MenuLabels(const std::string& item) const {
  std::string path;
  std::vector<std::string> labels;
  for (const auto& [id, label] : MenuEntries(item, &path)) labels.push_back(label);
  return labels;
}

bool FakeStatusNotifierWatcher::ChooseMenuItem(const std::string& item, size_t index) const {
  std::string path;
  // Read afresh, so `index` refers to the layout at this moment. With entries (3, "Open") and (7,
  // "Quit"), index 1 sends the event for id 7, and index 2 returns false without sending one.
  const std::vector<std::pair<int, std::string>> entries = MenuEntries(item, &path);
  if (index >= entries.size()) return false;
  GVariant* reply = CallItem(
      item, path, "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", entries[index].first, "clicked", g_variant_new_int32(0), 0u));
  if (reply) g_variant_unref(reply);
  return reply != nullptr;
}

std::unique_ptr<StatusNotifierDesktop> StatusNotifierDesktop::Start(std::string* why) {
  auto desktop = std::make_unique<StatusNotifierDesktop>();
  desktop->bus = TestSessionBus::Start(why);
  if (!desktop->bus) return nullptr;
  // Needs the address of the running bus. Members are destroyed in reverse order of declaration,
  // so the watcher leaves the bus before the bus itself goes.
  desktop->watcher = FakeStatusNotifierWatcher::Start(desktop->bus->Address(), why);
  if (!desktop->watcher) return nullptr;
  return desktop;
}

std::vector<std::string> StatusNotifierDesktop::Environment() const {
  // No accessibility bridge: it would ask the bus for a bus of its own.
  return {"DBUS_SESSION_BUS_ADDRESS=" + bus->Address(), "NO_AT_BRIDGE=1"};
}
