#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"

// How a later start of the program reaches the running one on an X display:
// the running one owns a selection named after the key, with a window of
// its own that is never shown; a later start finds the owner and sends that
// window one message, which carries nothing. Only clients of the same
// display can do either, and all the message can do is run the handler.
class StartBeacon final : public StartListener {
 public:
  // Null when the display is not X11 or another client owns the selection.
  static std::unique_ptr<StartBeacon> Listen(const std::string& key, std::function<void()> handler);
  ~StartBeacon() override;
  StartBeacon(const StartBeacon&) = delete;
  StartBeacon& operator=(const StartBeacon&) = delete;

  // Whether an instance listens for `key`; it has been told when true.
  static bool Reach(const std::string& key);

 private:
  StartBeacon() = default;
  static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  static gboolean RunHandler(gpointer self);

  unsigned long window_ = 0;   // the X window that owns the selection
  unsigned long message_ = 0;  // the message's atom
  std::function<void()> handler_;
  guint idle_ = 0;
};
