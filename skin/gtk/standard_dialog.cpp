#include "skin/gtk/standard_dialog.h"

#include "skin/gtk/translucent_dialog.h"

CStandardDialog::CStandardDialog(CTranslucentDialog* translucentWindow)
    : translucentWindow_(translucentWindow) {}

CStandardDialog::~CStandardDialog() {
  if (layer_) gtk_widget_destroy(layer_.get());
}

bool CStandardDialog::CreateAndShow() {
  if (!translucentWindow_ || !translucentWindow_->GetControlHost() || layer_) return false;
  const Image& artwork = translucentWindow_->GetBackgroundImage();
  GtkWidget* layer = gtk_fixed_new();
  layer_ = GObjectPtr<GtkWidget>::Take(layer);
  // A GtkFixed has no window and paints nothing of its own: where it holds
  // no control, the artwork shows and takes the input.
  gtk_widget_set_size_request(layer, artwork.width, artwork.height);
  gtk_fixed_put(translucentWindow_->GetControlHost(), layer, 0, 0);
  bool initialised = OnInitDialog();
  gtk_widget_show(layer);
  return initialised;
}

void CStandardDialog::OnOK() {
  if (translucentWindow_) translucentWindow_->SendClose();
}

void CStandardDialog::OnCancel() {
  if (translucentWindow_) translucentWindow_->SendClose();
}
