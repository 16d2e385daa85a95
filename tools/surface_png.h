#pragma once

#include <cairo.h>

#include <string>

// The pixels of a cairo image surface (ARGB32 or RGB24) as PNG bytes: RGBA
// with straight alpha when `alpha`, else RGB, for pictures that must carry
// no alpha channel (button faces, the logo). False when the surface is not
// an image surface or the encoder fails.
bool SurfacePng(cairo_surface_t* surface, bool alpha, std::string* png);
