// Opens one page in a browser host the way the launcher's owners do
// (about:blank, controller, saved cookies, the page), prints what the
// page's `cookiesAtStart()` answers once the document is complete, saves
// the document's cookies and exits. Usage: browser_cookie_page ADDRESS
// (DISPLAY and the XDG folders come from the environment).

#include <gtk/gtk.h>

#include <cstdio>
#include <functional>

#include "browser/gtk/web_browser_ex.h"

namespace {

bool RunUntil(const std::function<bool()>& done, double seconds) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
  guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

struct Owner : IWebBrowserEvents {
  std::string address;
  bool complete = false;
  void DocumentComplete(CWebBrowser&, const std::string& completed) override {
    if (completed == address) complete = true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ADDRESS\n", argv[0]);
    return 2;
  }
  const std::string address = argv[1];
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no display\n");
    return 3;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  gtk_widget_show_all(window);

  Owner owner;
  owner.address = address;
  int status = 0;
  {
    CWebBrowserEx browser;
    if (!browser.Create("", true, {0, 0, 400, 300}, fixed, 150)) return 4;
    browser.Advise(&owner);
    browser.Navigate("about:blank");
    browser.AttachUIController(false);
    std::printf("imported: %d\n", browser.ImportSavedCookies(address) ? 1 : 0);
    browser.Navigate(address);
    if (!RunUntil([&] { return owner.complete; }, 30)) {
      std::fprintf(stderr, "the page did not complete\n");
      return 5;
    }
    std::string atStart;
    bool answered = false;
    browser.CallPageFunction("cookiesAtStart", {}, [&](const PageCallResult& r) {
      atStart = r.ok ? r.value.text : "error: " + r.error;
      answered = true;
    });
    RunUntil([&] { return answered; }, 10);
    std::printf("cookies-at-start: %s\n", atStart.c_str());
    bool saved = false, done = false;
    const bool started = browser.SaveDocumentCookies([&](bool ok) {
      saved = ok;
      done = true;
    });
    RunUntil([&] { return done; }, 10);
    std::printf("saved: %d\n", started && saved ? 1 : 0);
    if (!saved) status = 6;
  }
  gtk_widget_destroy(window);
  std::fflush(stdout);
  return status;
}
