/*
 * Starts GTK on X11 and returns a Desktop whose message boxes block the caller until they are
 * answered.
 */
#include <gtk/gtk.h>

#include "desktop.h"

namespace {

class GtkDesktop final : public Desktop {
 public:
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons, void* owner) override {
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(owner), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
        buttons == MessageButtons::kOk ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
        text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    if (buttons == MessageButtons::kOkCancel) {
      // Enter then cancels unless the user moves to OK.
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    }
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Closing the box without a button counts as kCancel, even when OK is its only button.
    return response == GTK_RESPONSE_OK ? MessageAnswer::kOk : MessageAnswer::kCancel;
  }
};

}  // namespace

std::unique_ptr<Desktop> StartGtkDesktop(int* argc, char*** argv, std::string* why) {
  // Window placement and moves behave as the launcher needs only on X11.
  gdk_set_allowed_backends("x11");
  // The backend must be chosen before this call opens the display.
  if (!gtk_init_check(argc, argv)) {
    if (why) *why = "cannot open the X display (is DISPLAY set?)";
    return nullptr;
  }
  return std::make_unique<GtkDesktop>();
}
