#include "platform/gtk/start_beacon.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr char kMessageName[] = "_LAUNCHER_STARTED_AGAIN";

Display* XDisplayOrNull() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

// The selection's name: the key (an executable's path, say) hashed, so that
// any key makes a short, valid atom name.
std::string SelectionName(const std::string& key) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : key) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char name[64];
  std::snprintf(name, sizeof name, "_LAUNCHER_INSTANCE_%016llx",
                static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

std::unique_ptr<StartBeacon> StartBeacon::Listen(const std::string& key,
                                                 std::function<void()> handler) {
  Display* display = XDisplayOrNull();
  if (!display) return nullptr;
  const Atom selection = XInternAtom(display, SelectionName(key).c_str(), False);
  if (XGetSelectionOwner(display, selection) != None) return nullptr;
  std::unique_ptr<StartBeacon> beacon(new StartBeacon);
  beacon->handler_ = std::move(handler);
  beacon->message_ = XInternAtom(display, kMessageName, False);
  XSetWindowAttributes attributes{};
  beacon->window_ = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0,
                                  InputOnly, CopyFromParent, 0, &attributes);
  XSetSelectionOwner(display, selection, beacon->window_, CurrentTime);
  if (XGetSelectionOwner(display, selection) != beacon->window_) {
    XDestroyWindow(display, beacon->window_);
    return nullptr;
  }
  // Events of windows GDK does not know pass the filters without a window.
  gdk_window_add_filter(nullptr, Filter, beacon.get());
  XFlush(display);
  return beacon;
}

StartBeacon::~StartBeacon() {
  gdk_window_remove_filter(nullptr, Filter, this);
  if (idle_) g_source_remove(idle_);
  // Destroying the owner gives up the selection.
  if (Display* display = XDisplayOrNull()) {
    XDestroyWindow(display, window_);
    XFlush(display);
  }
}

GdkFilterReturn StartBeacon::Filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* beacon = static_cast<StartBeacon*>(self);
  const XEvent* event = static_cast<XEvent*>(xevent);
  if (event->type != ClientMessage || event->xclient.window != beacon->window_ ||
      event->xclient.message_type != beacon->message_) {
    return GDK_FILTER_CONTINUE;
  }
  // The handler shows windows: it runs outside GDK's event translation.
  if (!beacon->idle_) beacon->idle_ = g_idle_add(RunHandler, beacon);
  return GDK_FILTER_REMOVE;
}

gboolean StartBeacon::RunHandler(gpointer self) {
  auto* beacon = static_cast<StartBeacon*>(self);
  beacon->idle_ = 0;
  // The handler may end the listening, and this object with it.
  const std::function<void()> handler = beacon->handler_;
  try {
    if (handler) handler();
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

bool StartBeacon::Reach(const std::string& key) {
  Display* display = XDisplayOrNull();
  if (!display) return false;
  const Atom selection = XInternAtom(display, SelectionName(key).c_str(), True);
  if (selection == None) return false;
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdkDisplay);
  const Window owner = XGetSelectionOwner(display, selection);
  bool sent = false;
  if (owner != None) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = owner;
    event.xclient.message_type = XInternAtom(display, kMessageName, False);
    event.xclient.format = 32;
    sent = XSendEvent(display, owner, False, NoEventMask, &event) != 0;
    XSync(display, False);
  }
  // An owner that went away meanwhile is no running instance.
  if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0) sent = false;
  return sent;
}
