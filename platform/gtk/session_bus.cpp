#include "platform/gtk/session_bus.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

// The address from the environment, else the per-user bus that systemd
// sessions keep in the runtime folder; empty when there is neither.
std::string SessionBusAddress() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return "";
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info;
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return "";
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string result = std::string("unix:path=") + escaped;
  g_free(escaped);
  return result;
}

}  // namespace

GObjectPtr<GDBusConnection> OpenSessionBus() {
  const std::string address = SessionBusAddress();
  if (address.empty()) return {};
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    // A configured bus that does not answer is worth one line, not one for
    // every tray icon and boss key.
    static bool told = false;
    if (!told) {
      told = true;
      std::fprintf(stderr,
                   "launcher: the session bus cannot be reached (%s); tray icons use the X11 "
                   "notification area\n",
                   error ? error->message : "unknown error");
    }
    if (error) g_error_free(error);
  }
  return GObjectPtr<GDBusConnection>::Take(bus);
}
