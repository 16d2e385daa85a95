#pragma once

#include <gtk/gtk.h>

// Draws `widget` whole again right after a partial draw, on a screen
// without a compositor. A web view paints its page through GTK's GL
// drawing, which repaints a part of the page (one that a menu, a tooltip or
// another window uncovered) only where that part meets its own upside-down
// image within the view; the rest would stay the window's background until
// the page next paints itself. A whole draw paints everything. The draw
// asked for here is never followed by another, so partial draws cannot
// keep each other going.
void RedrawWholeAfterPartialDraws(GtkWidget* widget);
