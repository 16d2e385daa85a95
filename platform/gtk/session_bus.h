#pragma once

#include <gio/gio.h>

#include "platform/gtk/gobject_ptr.h"

// A connection of its own to the desktop session's message bus, or empty
// where the session has none or it cannot be reached. It never starts a bus:
// GIO's own lookup launches one through X11 where none is configured, which
// would leave a daemon behind after every start on a plain X desktop. A
// connection of its own, unlike GIO's shared one, never ends the process
// when the bus goes away.
GObjectPtr<GDBusConnection> OpenSessionBus();
