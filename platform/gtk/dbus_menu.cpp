/*
 * Serves a list of strings to other programs on the bus as a one-level menu and turns their clicks
 * into calls of the owner's function. The constructor registers the object, and from then on GDBus
 * enters through OnMethodCall and OnGetProperty. Replies are built afresh from items_ for each
 * request, through Layout and Properties, while clicks go through OnEvent. Throughout, id 0 is the
 * root and id n stands for items_[n - 1]. SetItems replaces the list and raises the revision that
 * GetLayout reports, so a host can tell that its copy is old.
 */
#include "platform/gtk/dbus_menu.h"

#include <cstring>

namespace {

constexpr char kInterface[] = "com.canonical.dbusmenu";

// GDBus checks incoming calls against these signatures before it hands them on, so the format
// strings in OnMethodCall must change together with the argument types here.
constexpr char kMenuXml[] = R"xml(<node><interface name="com.canonical.dbusmenu">
<method name="GetLayout"><arg type="i" direction="in"/><arg type="i" direction="in"/>
<arg type="as" direction="in"/><arg type="u" direction="out"/>
<arg type="(ia{sv}av)" direction="out"/></method>
<method name="GetGroupProperties"><arg type="ai" direction="in"/><arg type="as" direction="in"/>
<arg type="a(ia{sv})" direction="out"/></method>
<method name="GetProperty"><arg type="i" direction="in"/><arg type="s" direction="in"/>
<arg type="v" direction="out"/></method>
<method name="Event"><arg type="i" direction="in"/><arg type="s" direction="in"/>
<arg type="v" direction="in"/><arg type="u" direction="in"/></method>
<method name="EventGroup"><arg type="a(isvu)" direction="in"/><arg type="ai" direction="out"/></method>
<method name="AboutToShow"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
<method name="AboutToShowGroup"><arg type="ai" direction="in"/><arg type="ai" direction="out"/>
<arg type="ai" direction="out"/></method>
<property name="Version" type="u" access="read"/>
<property name="TextDirection" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="IconThemePath" type="as" access="read"/>
<signal name="LayoutUpdated"><arg type="u"/><arg type="i"/></signal>
<signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})"/><arg type="a(ias)"/></signal>
<signal name="ItemActivationRequested"><arg type="i"/><arg type="u"/></signal>
</interface></node>)xml";

// The XML is parsed once and its node is never released, because the returned interface belongs to
// that node.
GDBusInterfaceInfo* MenuInterface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
  return node->interfaces[0];
}

// Hosts read an underscore as the mark of an access key; a doubled one is
// an underscore.
std::string MenuLabel(const std::string& text) {
  std::string label;
  for (char c : text) {
    label += c;
    // The label "a_b" goes out as "a__b" and is shown as "a_b" again.
    if (c == '_') label += '_';
  }
  return label;
}

GVariant* EmptyIntArray() { return g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0); }

}  // namespace

DbusMenu::DbusMenu(GDBusConnection* bus, std::function<void(int)> chosen)
    : bus_(bus), chosen_(std::move(chosen)) {
  // The empty third slot is the property setter: each property in the XML is read-only.
  static const GDBusInterfaceVTable vtable = {OnMethodCall, OnGetProperty, nullptr, {}};
  objectId_ = g_dbus_connection_register_object(bus_, kPath, MenuInterface(), &vtable, this,
                                                nullptr, nullptr);
}

DbusMenu::~DbusMenu() {
  // Registration yields 0 when it fails, and then there is nothing to withdraw. Otherwise it must
  // end here, since GDBus holds a bare pointer to this object.
  if (objectId_) g_dbus_connection_unregister_object(bus_, objectId_);
}

void DbusMenu::SetItems(const std::vector<std::string>& items) {
  items_ = items;
  // Raised before the signal, so that the signal and any later GetLayout reply carry the same
  // number. The first call announces 2; the 0 beside it names the root, meaning the whole menu
  // changed.
  ++revision_;
  g_dbus_connection_emit_signal(bus_, nullptr, kPath, kInterface, "LayoutUpdated",
                                g_variant_new("(ui)", revision_, 0), nullptr);
}

// The id must already be checked to lie within 0 and items_.size(), as it indexes items_
// unguarded. The result is a floating reference, which the container it is put in takes over.
GVariant* DbusMenu::Properties(int id) const {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  if (id == 0) {
    g_variant_builder_add(&properties, "{sv}", "children-display", g_variant_new_string("submenu"));
  } else {
    const std::string label = MenuLabel(items_[id - 1]);
    g_variant_builder_add(&properties, "{sv}", "label", g_variant_new_string(label.c_str()));
    g_variant_builder_add(&properties, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&properties, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  return g_variant_builder_end(&properties);
}

GVariant* DbusMenu::Layout(int id) const {
  if (id < 0 || id > static_cast<int>(items_.size())) return nullptr;
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == 0) {
    for (int child = 1; child <= static_cast<int>(items_.size()); ++child) {
      // Goes one level deep only: a child's id is never 0, so its own list of children stays
      // empty.
      g_variant_builder_add(&children, "v", Layout(child));
    }
  }
  // The @ inserts the finished dictionary as it is, while the plain "av" takes the builder and
  // ends it.
  return g_variant_new("(i@a{sv}av)", id, Properties(id), &children);
}

bool DbusMenu::OnEvent(int id, const char* event) {
  if (id < 0 || id > static_cast<int>(items_.size())) return false;
  // With three items, id 3 calls chosen_(2). The root and other kinds of event are accepted
  // without effect, so the host gets no error for them.
  if (id > 0 && std::strcmp(event, "clicked") == 0 && chosen_) chosen_(id - 1);
  return true;
}

void DbusMenu::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* method, GVariant* parameters,
                            GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<DbusMenu*>(data);
  const std::string name = method;
  // Stays null when a branch finds nothing to answer with, which becomes an error reply at the
  // end.
  GVariant* reply = nullptr;
  if (name == "GetLayout") {
    // Every entry is sent whatever depth and properties are asked for: the
    // menu is one level of a few items.
    gint32 parent = 0;
    g_variant_get_child(parameters, 0, "i", &parent);
    GVariant* layout = self->Layout(parent);
    if (layout) reply = g_variant_new("(u@(ia{sv}av))", self->revision_, layout);
  } else if (name == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    g_variant_get_child(parameters, 0, "ai", &ids);
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    while (g_variant_iter_next(ids, "i", &id)) {
      // Unknown ids are left out rather than failing the call: with two items, a request for 0, 2
      // and 5 returns entries 0 and 2.
      if (id >= 0 && id <= static_cast<int>(self->items_.size())) {
        g_variant_builder_add(&found, "(i@a{sv})", id, self->Properties(id));
      }
    }
    g_variant_iter_free(ids);
    reply = g_variant_new("(a(ia{sv}))", &found);
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    if (id >= 0 && id <= static_cast<int>(self->items_.size())) {
      // Sunk because the dictionary is only searched here and no container takes it over; the
      // value found has a reference of its own and outlives it.
      GVariant* properties = g_variant_ref_sink(self->Properties(id));
      GVariant* value = g_variant_lookup_value(properties, property, nullptr);
      g_variant_unref(properties);
      if (value) reply = g_variant_new("(v)", value);
      // The reply holds its own reference to the value, so the one from the lookup is dropped.
      if (value) g_variant_unref(value);
    }
  } else if (name == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get_child(parameters, 0, "i", &id);
    g_variant_get_child(parameters, 1, "&s", &event);
    if (self->OnEvent(id, event)) reply = g_variant_new("()");
  } else if (name == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      // One bad id does not stop the rest of the group; it is reported back in the list.
      if (!self->OnEvent(id, event)) g_variant_builder_add(&errors, "i", id);
    }
    g_variant_iter_free(events);
    reply = g_variant_new("(ai)", &errors);
  } else if (name == "AboutToShow") {
    // Entries are never filled in lazily, so the host need not fetch the layout again before
    // showing it.
    reply = g_variant_new("(b)", FALSE);
  } else if (name == "AboutToShowGroup") {
    reply = g_variant_new("(@ai@ai)", EmptyIntArray(), EmptyIntArray());
  }
  // Each invocation must be answered exactly once, and either call uses it up.
  if (reply) {
    g_dbus_method_invocation_return_value(invocation, reply);
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "no menu entry for %s", method);
  }
}

GVariant* DbusMenu::OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar* property, GError** error, gpointer) {
  const std::string name = property;
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  // A null result has to come with the error set, as GDBus sends that error to the caller.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}
