#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "package/images.h"

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
// A GDI bitmap that is deleted with its holder.
using GdiBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

// A device-independent bitmap section of `bitmap`'s size and depth holding
// its pixels unchanged (alpha included, for plain copies that ignore it).
// Null for an empty bitmap or when GDI cannot make the section.
GdiBitmap DibFromBitmap(const Bitmap& bitmap);

// A 32-bit section of `image`'s size with its premultiplied pixels, as a
// layered window's per-pixel-alpha update takes them. Null for an empty
// image or when GDI cannot make the section.
GdiBitmap DibFromImage(const Image& image);
