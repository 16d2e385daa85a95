/*
 * Offers a tray icon on a D-Bus connection and tracks whether a panel shows it. Registration goes
 * out once the item owns its name and a watcher is known, whichever comes first; a successful
 * answer leads to the question whether a host exists. Name, watcher and host callbacks set the
 * flags that IsEmbedded combines, and Update turns a change to "not shown" into one kUnavailable.
 * Clicks, menu choices and that report share the pending_ queue, which a main-loop source empties
 * one entry at a time. Bus callbacks reach the item through a shared Anchor, which can outlive it.
 */
#include "platform/gtk/status_notifier_item.h"

#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kWatcherInterface[] = "org.kde.StatusNotifierWatcher";
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
// A watcher answers at once; one that does not is treated as absent rather
// than holding up the boss key.
constexpr int kProbeTimeoutMs = 1000;
// For the asynchronous calls, which do not block the main loop meanwhile. A timeout gives a null
// reply and so counts as a refusal or as no host.
constexpr int kCallTimeoutMs = 3000;
// Hosts draw the pixmap nearest to their panel's icon size.
constexpr int kPixmapSizes[] = {16, 24, 32, 48};

// Menu, the path of the D-Bus menu, is there only once the window gave the
// menu its items; without it hosts ask for the menu through ContextMenu.
constexpr char kItemXml[] = R"xml(<node><interface name="org.kde.StatusNotifierItem">
<property name="Category" type="s" access="read"/>
<property name="Id" type="s" access="read"/>
<property name="Title" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="IconName" type="s" access="read"/>
<property name="IconPixmap" type="a(iiay)" access="read"/>
<property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
<property name="ItemIsMenu" type="b" access="read"/>
<property name="Menu" type="o" access="read"/>
<method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
<method name="SecondaryActivate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
<method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
<method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
<signal name="NewTitle"/>
<signal name="NewIcon"/>
<signal name="NewToolTip"/>
<signal name="NewStatus"><arg type="s"/></signal>
</interface></node>)xml";

// Parsed on the first call and kept for the life of the process. kItemXml must stay valid XML with
// the item's interface first in it.
GDBusInterfaceInfo* ItemInterface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return node->interfaces[0];
}

// The icon at each size as the protocol carries pixels: ARGB, 32 bits each,
// in network byte order, not premultiplied.
GVariant* PixmapsOf(GdkPixbuf* icon) {
  // A null icon gives an empty array, and hosts then go by IconName, which the constructor fills
  // in that case only.
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  for (int size : kPixmapSizes) {
    if (!icon) break;
    GObjectPtr<GdkPixbuf> scaled =
        GObjectPtr<GdkPixbuf>::Take(gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR));
    if (!scaled) continue;
    // The scaled copy may have three or four channels, and its rows may be padded, so rows are
    // found by the stride and not by size * channels.
    const int channels = gdk_pixbuf_get_n_channels(scaled.get());
    const bool alpha = gdk_pixbuf_get_has_alpha(scaled.get());
    const int stride = gdk_pixbuf_get_rowstride(scaled.get());
    const guint8* pixels = gdk_pixbuf_read_pixels(scaled.get());
    std::vector<guint8> argb;
    argb.reserve(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const guint8* p =
            pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * channels;
        // GdkPixbuf stores R, G, B and then A if present; the alpha moves to the front. An RGB
        // pixel 10, 20, 30 becomes 255, 10, 20, 30, so the byte order is the same on every
        // machine.
        argb.insert(argb.end(), {alpha ? p[3] : guint8{255}, p[0], p[1], p[2]});
      }
    }
    // The array constructor copies the bytes, so argb may go at the end of this round. A size of
    // 16 carries 16 * 16 * 4 = 1024 bytes.
    g_variant_builder_add(
        &pixmaps, "(ii@ay)", size, size,
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  }
  // Sinking the floating reference makes the caller the owner; the item's destructor releases it.
  return g_variant_ref_sink(g_variant_builder_end(&pixmaps));
}

// The watcher's answer to whether a host is registered; takes the reply.
bool HostInReply(GVariant* reply) {
  // Null stands for a failed call: no watcher, an error or a timeout. That and an answer of
  // another type than boolean both count as no host.
  if (!reply) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  const bool host =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return host;
}

}  // namespace

// Shared by the item and the data of its bus callbacks. The Anchor lives until the last of them
// lets go, while the pointer inside becomes null as soon as the item is destroyed.
struct StatusNotifierItem::Anchor {
  StatusNotifierItem* item;
};

StatusNotifierItem::StatusNotifierItem(GObjectPtr<GDBusConnection> bus, GdkPixbuf* icon,
                                       const std::string& tip, TrayHandler handler)
    : bus_(std::move(bus)),
      anchor_(std::make_shared<Anchor>(Anchor{this})),
      tip_(tip),
      iconName_(icon ? "" : "application-x-executable"),
      pixmaps_(PixmapsOf(icon)),
      handler_(std::move(handler)),
      menu_(bus_.get(), [this](int item) { Post(TrayEvent::kRightUp, {}, item); }) {
  // The launcher's icon and the game window's may live in one process at
  // once; the counter keeps their names apart.
  static int count = 0;
  // The second item made in process 4711 gets org.kde.StatusNotifierItem-4711-2.
  busName_ =
      std::string(kItemInterface) + "-" + std::to_string(getpid()) + "-" + std::to_string(++count);
  static const GDBusInterfaceVTable vtable = {OnMethodCall, OnGetProperty, nullptr, {}};
  // The object is exported before the name is requested, so whoever sees the name finds the object
  // behind it.
  objectId_ = g_dbus_connection_register_object(bus_.get(), kItemPath, ItemInterface(), &vtable,
                                                Hold(), Drop, nullptr);
  // Without queueing, a name that is already taken leads to OnNameLost, and so to kUnavailable,
  // instead of a silent wait.
  nameId_ = g_bus_own_name_on_connection(bus_.get(), busName_.c_str(),
                                         G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, OnNameAcquired,
                                         OnNameLost, Hold(), Drop);
  // The watch also reports the state at the start: with no watcher on the bus OnWatcherVanished
  // runs, which is how the handler first hears that the icon cannot be shown.
  watchId_ = g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            OnWatcherAppeared, OnWatcherVanished, Hold(), Drop);
}

StatusNotifierItem::~StatusNotifierItem() {
  // This comes first because unregistering does not recall callbacks that are already queued; from
  // here on they find a null item and return.
  anchor_->item = nullptr;
  // The delivery source holds a bare pointer to the item, not the Anchor, so it has to be removed
  // here. Events still queued are dropped.
  if (deliverId_) g_source_remove(deliverId_);
  StopWatching();
  g_bus_unwatch_name(watchId_);
  if (objectId_) g_dbus_connection_unregister_object(bus_.get(), objectId_);
  // Releasing the name is what tells the watcher and its hosts that the
  // item is gone; closing the connection then leaves nothing behind.
  g_bus_unown_name(nameId_);
  g_dbus_connection_close(bus_.get(), nullptr, nullptr, nullptr);
  g_variant_unref(pixmaps_);
}

// Each result needs exactly one Drop. Registrations, watches and subscriptions pass Drop as their
// destroy function; a pending call has none, so OnRegistered and OnHostAnswer drop it themselves.
gpointer StatusNotifierItem::Hold() const { return new std::shared_ptr<Anchor>(anchor_); }

StatusNotifierItem* StatusNotifierItem::Held(gpointer data) {
  return (*static_cast<std::shared_ptr<Anchor>*>(data))->item;
}

void StatusNotifierItem::Drop(gpointer data) { delete static_cast<std::shared_ptr<Anchor>*>(data); }

void StatusNotifierItem::SetTip(const std::string& tip) {
  // The signals carry no text: hosts read Title and ToolTip again when they hear them, so the new
  // tip must be in place first.
  tip_ = tip;
  Emit("NewTitle");
  Emit("NewToolTip");
}

void StatusNotifierItem::SetMenu(const std::vector<std::string>& items,
                                 std::function<void(int)> chosen) {
  // OnDeliver looks this function up at delivery, so a choice that was queued before a new menu
  // was set goes to the new function.
  menuChosen_ = std::move(chosen);
  menu_.SetItems(items);
}

bool StatusNotifierItem::IsEmbedded() const { return registered_ && hostRegistered_; }

void StatusNotifierItem::Emit(const char* signal) {
  // A null destination broadcasts to whoever listens. No arguments are sent, so this does not suit
  // NewStatus, which is declared with a string.
  g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, kItemInterface, signal, nullptr,
                                nullptr);
}

void StatusNotifierItem::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar* method, GVariant* parameters,
                                      GDBusMethodInvocation* invocation, gpointer data) {
  StatusNotifierItem* self = Held(data);
  const bool activate = std::strcmp(method, "Activate") == 0;
  if (self && (activate || std::strcmp(method, "ContextMenu") == 0)) {
    ScreenPoint at;
    // GDBus checks arguments against the interface description before it calls here, so both
    // integers are present. The call is answered even when the item is gone, so that the host does
    // not wait for a reply.
    g_variant_get(parameters, "(ii)", &at.x, &at.y);
    self->Post(activate ? TrayEvent::kLeftUp : TrayEvent::kRightUp, at);
  }
  // SecondaryActivate (a middle click) and Scroll mean nothing here.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* StatusNotifierItem::OnGetProperty(GDBusConnection*, const gchar*, const gchar*,
                                            const gchar*, const gchar* property, GError** error,
                                            gpointer data) {
  StatusNotifierItem* self = Held(data);
  const std::string name = property;
  if (!self) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "the item is gone");
    return nullptr;
  }
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(g_get_prgname() ? g_get_prgname() : "launcher");
  if (name == "Title") return g_variant_new_string(self->tip_.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "IconName") return g_variant_new_string(self->iconName_.c_str());
  // The caller takes over one reference. The other values here are new and floating, but pixmaps_
  // belongs to the item and needs an extra reference for each read.
  if (name == "IconPixmap") return g_variant_ref(self->pixmaps_);
  if (name == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "",
                         g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                         self->tip_.c_str(), "");
  }
  // TRUE would tell hosts that the item has nothing but a menu, and a primary click might then
  // never arrive as Activate.
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  // Without items this falls through to the error below, so the property looks absent.
  if (name == "Menu" && self->menu_.HasItems()) return g_variant_new_object_path(DbusMenu::kPath);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

void StatusNotifierItem::OnNameAcquired(GDBusConnection*, const gchar*, gpointer data) {
  StatusNotifierItem* self = Held(data);
  if (!self) return;
  self->nameOwned_ = true;
  self->Register();
}

void StatusNotifierItem::OnNameLost(GDBusConnection*, const gchar*, gpointer data) {
  StatusNotifierItem* self = Held(data);
  if (!self) return;
  // Without its name no host can reach the item (the bus went away, say).
  self->nameOwned_ = false;
  // hostRegistered_ may stay as it is: IsEmbedded needs both flags, and a new registration asks
  // for the host again.
  self->registered_ = false;
  self->Update();
}

void StatusNotifierItem::OnWatcherAppeared(GDBusConnection* bus, const gchar*, const gchar* owner,
                                           gpointer data) {
  StatusNotifierItem* self = Held(data);
  if (!self) return;
  // Ends any earlier subscription; it also clears watcherOwner_, so it has to run before the new
  // owner is stored.
  self->StopWatching();
  self->watcherOwner_ = owner;
  // Hosts come and go behind the watcher (a panel restarts).
  self->signalsId_ = g_dbus_connection_signal_subscribe(
      bus, owner, kWatcherInterface, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      OnWatcherSignal, self->Hold(), Drop);
  // Subscribing first means that no host change after the registration goes unheard. If the name
  // is not owned yet this does nothing, and OnNameAcquired registers later.
  self->Register();
}

void StatusNotifierItem::OnWatcherVanished(GDBusConnection*, const gchar*, gpointer data) {
  StatusNotifierItem* self = Held(data);
  if (!self) return;
  self->StopWatching();
  self->registered_ = false;
  self->hostRegistered_ = false;
  self->Update();
}

void StatusNotifierItem::OnWatcherSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar* signal, GVariant*, gpointer data) {
  StatusNotifierItem* self = Held(data);
  // Signals before the registration is confirmed can be skipped, as OnRegistered then asks for the
  // current state.
  if (!self || !self->registered_) return;
  if (std::strcmp(signal, "StatusNotifierHostRegistered") == 0) {
    self->hostRegistered_ = true;
    self->Update();
  } else if (std::strcmp(signal, "StatusNotifierHostUnregistered") == 0) {
    // Another host may still be there.
    self->AskForHost();
  }
}

void StatusNotifierItem::StopWatching() {
  if (signalsId_) g_dbus_connection_signal_unsubscribe(bus_.get(), signalsId_);
  signalsId_ = 0;
  watcherOwner_.clear();
}

void StatusNotifierItem::Register() {
  // The watcher looks the item up by its name, so the name comes first.
  if (!nameOwned_ || watcherOwner_.empty()) return;
  // Addressed to the owner's unique name, so the call goes to the same watcher whose signals are
  // subscribed.
  g_dbus_connection_call(bus_.get(), watcherOwner_.c_str(), kWatcherPath, kWatcherInterface,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", busName_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr,
                         OnRegistered, Hold());
}

void StatusNotifierItem::OnRegistered(GObject* bus, GAsyncResult* result, gpointer data) {
  // The item is read before Drop, which may free the Anchor. The result is collected even when the
  // item is gone, to release the reply or the error.
  StatusNotifierItem* self = Held(data);
  Drop(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply) g_variant_unref(reply);
  if (error) g_error_free(error);
  if (!self) return;
  // The reply is already released; only whether there was one matters.
  self->registered_ = reply != nullptr;
  if (self->registered_) {
    self->AskForHost();
  } else {
    self->Update();
  }
}

void StatusNotifierItem::AskForHost() {
  if (watcherOwner_.empty()) return;
  g_dbus_connection_call(bus_.get(), watcherOwner_.c_str(), kWatcherPath, kProperties, "Get",
                         g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                         nullptr, OnHostAnswer, Hold());
}

void StatusNotifierItem::OnHostAnswer(GObject* bus, GAsyncResult* result, gpointer data) {
  StatusNotifierItem* self = Held(data);
  Drop(data);
  GError* error = nullptr;
  const bool host =
      HostInReply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error));
  if (error) g_error_free(error);
  if (!self) return;
  self->hostRegistered_ = host;
  self->Update();
}

void StatusNotifierItem::Update() {
  // If the item is found not shown, not shown, shown and not shown again, the handler gets two
  // reports: at the first and the last.
  if (IsEmbedded()) {
    unavailableReported_ = false;
  } else if (!unavailableReported_) {
    unavailableReported_ = true;
    Post(TrayEvent::kUnavailable, {});
  }
}

void StatusNotifierItem::Post(TrayEvent event, ScreenPoint at, int menuItem) {
  pending_.push_back({event, at, menuItem});
  // One source serves the whole queue and exists only while the queue has entries, so OnDeliver
  // can take the front unchecked.
  if (!deliverId_) deliverId_ = g_idle_add_full(G_PRIORITY_DEFAULT, OnDeliver, this, nullptr);
}

gboolean StatusNotifierItem::OnDeliver(gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const Pending next = self->pending_.front();
  self->pending_.pop_front();
  const bool more = !self->pending_.empty();
  // Cleared before the handler runs, so that an event posted from inside it starts a new source.
  if (!more) self->deliverId_ = 0;
  // The handler may remove this item, and the handler with it, while it
  // runs; the copies keep the running function alive, and nothing of the
  // item is touched afterwards.
  const TrayHandler handler = self->handler_;
  const std::function<void(int)> menuChosen = self->menuChosen_;
  try {
    // A choice goes only to menuChosen; the kRightUp it travels with never reaches the handler,
    // which would open a second menu.
    if (next.menuItem >= 0) {
      if (menuChosen) menuChosen(next.menuItem);
    } else if (handler) {
      handler(next.event, next.at);
    }
  } catch (...) {
    // A failing handler must not unwind through GLib.
  }
  return more ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool StatusNotifierHostPresent(GDBusConnection* bus) {
  GError* error = nullptr;
  // Blocks the caller until the answer or the timeout. Without auto-start the question does not
  // launch a watcher just to ask it.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kWatcherName, kWatcherPath, kProperties, "Get",
      g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kProbeTimeoutMs, nullptr, &error);
  if (error) g_error_free(error);
  return HostInReply(reply);
}
