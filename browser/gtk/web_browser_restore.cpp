// The browser host's answer to a web process that ended under its page: the
// page is loaded again, unless its process keeps ending.

#include <cstdio>
#include <string>

#include "browser/gtk/web_browser.h"

namespace {

// How long the view may sit without an address and without a load before
// its page counts as lost: WebKit passes through that state for a moment
// while a first load replaces the blank page.
constexpr guint kLostPageCheckMs = 300;

}  // namespace

void CWebBrowser::OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer self) {
  // An ending asked for through the view is its owner's doing.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  try {
    static_cast<CWebBrowser*>(self)->RestoreLostPage(
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed");
  } catch (...) {
  }
}

void CWebBrowser::OnLoadingChanged(GObject*, GParamSpec*, gpointer self) {
  try {
    static_cast<CWebBrowser*>(self)->WatchForLostPage();
  } catch (...) {
  }
}

void CWebBrowser::WatchForLostPage() {
  if (lostPageCheck_ || !PageLooksLost()) return;
  lostPageCheck_ = g_timeout_add(kLostPageCheckMs, OnLostPageCheck, this);
}

bool CWebBrowser::PageLooksLost() const {
  // WebKit clears a view's address only when the process behind it ended;
  // a failed or stopped load leaves the address it had.
  if (!view_) return false;
  const char* uri = webkit_web_view_get_uri(View());
  return (!uri || !*uri) && !webkit_web_view_is_loading(View());
}

gboolean CWebBrowser::OnLostPageCheck(gpointer self) {
  try {
    auto* browser = static_cast<CWebBrowser*>(self);
    browser->lostPageCheck_ = 0;
    // Some endings (the network process turning the web process away) are
    // not reported as a signal; this state is all that is left of them.
    if (browser->PageLooksLost()) browser->RestoreLostPage("ended");
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

void CWebBrowser::RestoreLostPage(const char* how) {
  const std::string address = loadState_.AddressToRestore();
  if (address.empty()) return;
  // A page that ends its process every time it loads is left blank after a
  // few tries.
  if (!restores_.Take(g_get_monotonic_time() / 1000)) {
    std::fprintf(stderr,
                 "launcher: page %d: its web process %s again; %s stays blank (it was loaded "
                 "again %zu times within %lld minutes)\n",
                 controlId_, how, address.c_str(), restores_.Used(),
                 static_cast<long long>(RestoreBudget::kPeriodMs / 60000));
    return;
  }
  std::fprintf(stderr, "launcher: page %d: its web process %s; loading %s again\n", controlId_,
               how, address.c_str());
  Navigate(address);
}
