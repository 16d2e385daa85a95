/*
 * Both functions choose the call by the parent's runtime type, since GtkFixed and GtkLayout each
 * have their own; moving a child that has neither as parent does nothing.
 */
#include "platform/gtk/child_placement.h"

void PutChild(GtkWidget* parent, GtkWidget* child, int x, int y) {
  if (GTK_IS_FIXED(parent)) {
    gtk_fixed_put(GTK_FIXED(parent), child, x, y);
  } else if (GTK_IS_LAYOUT(parent)) {
    gtk_layout_put(GTK_LAYOUT(parent), child, x, y);
  } else {
    gtk_container_add(GTK_CONTAINER(parent), child);
  }
}

void MoveChild(GtkWidget* child, int x, int y) {
  GtkWidget* parent = gtk_widget_get_parent(child);
  if (parent && GTK_IS_FIXED(parent)) {
    gtk_fixed_move(GTK_FIXED(parent), child, x, y);
  } else if (parent && GTK_IS_LAYOUT(parent)) {
    gtk_layout_move(GTK_LAYOUT(parent), child, x, y);
  }
}
