#pragma once

#include <gtk/gtk.h>

// Controls sit at fixed places in their window's container: a GtkFixed (the
// launcher's artwork-sized layer) or a GtkLayout (the game window, whose
// size must not follow its children's). These place a child in either.

// Adds `child` to `parent` at (x, y); any other container just adds it.
void PutChild(GtkWidget* parent, GtkWidget* child, int x, int y);

// Moves a child already in a GtkFixed or GtkLayout to (x, y).
void MoveChild(GtkWidget* child, int x, int y);
