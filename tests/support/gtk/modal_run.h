#pragma once

#include <glib.h>

#include <functional>

#include "skin/gtk/modal_window.h"

// Runs `script` inside the dialog's modal run, on the UI thread; the run ends
// when the script returns, if the script did not end it.
inline DialogResult RunModalScript(CModalWindow& dialog, std::function<void()> script) {
  struct Run {
    CModalWindow* dialog;
    std::function<void()> script;
  } run{&dialog, std::move(script)};
  g_idle_add(
      [](gpointer data) {
        auto* r = static_cast<Run*>(data);
        r->script();
        r->dialog->EndDialog(DialogResult::kNone);
        return G_SOURCE_REMOVE;
      },
      &run);
  return dialog.DoModal();
}
