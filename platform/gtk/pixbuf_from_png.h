#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "platform/gtk/gobject_ptr.h"

// Decodes PNG bytes into a pixbuf for GTK (window and tray icons); empty when
// the bytes do not decode.
GObjectPtr<GdkPixbuf> PixbufFromPng(const std::vector<uint8_t>& png);
