#include "platform/gtk/pixbuf_from_png.h"

GObjectPtr<GdkPixbuf> PixbufFromPng(const std::vector<uint8_t>& png) {
  if (png.empty()) return {};
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return {};
  GObjectPtr<GdkPixbufLoader> holder = GObjectPtr<GdkPixbufLoader>::Take(loader);
  bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  // Close even after a failed write: the loader complains when finalised open.
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  if (!written || !closed) return {};
  return GObjectPtr<GdkPixbuf>::Ref(gdk_pixbuf_loader_get_pixbuf(loader));
}
