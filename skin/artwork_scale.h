#pragma once

#include "platform/desktop.h"

// The whole device scale (device pixels per window pixel) at which an
// artwork window of width x height pixels is shown on a desktop of scale
// `desktopScale`, whose work area `workArea` is given in that scale's
// pixels: the desktop's own scale when the window fits the work area at it,
// else the largest smaller one at which it fits, else 1. A window larger
// than the screen would put its buttons (close, minimise) out of reach.
int ArtworkWindowScale(int desktopScale, int width, int height, const ScreenRect& workArea);

// The top-left corner of a width x height window centred in `workArea`
// (halves rounded toward zero). Both front ends place the artwork window so.
ScreenPoint CenterInWorkArea(const ScreenRect& workArea, int width, int height);
