#include "browser/win32/web_browser.h"

#include <algorithm>

unsigned CWebBrowser::Advise(IWebBrowserEvents* sink) {
  const unsigned cookie = nextCookie_++;
  sinks_.push_back({cookie, sink});
  return cookie;
}

void CWebBrowser::Unadvise(unsigned cookie) {
  std::erase_if(sinks_, [cookie](const Sink& sink) { return sink.cookie == cookie; });
}

bool CWebBrowser::Notify(const std::function<void(IWebBrowserEvents&)>& event) {
  const std::shared_ptr<bool> alive = alive_;
  // A sink may advise or unadvise others while it runs: work on a copy and
  // skip sinks that left meanwhile.
  const std::vector<Sink> sinks = sinks_;
  for (const Sink& sink : sinks) {
    const bool stillAdvised = std::any_of(sinks_.begin(), sinks_.end(), [&](const Sink& s) {
      return s.cookie == sink.cookie;
    });
    if (!stillAdvised) continue;
    event(*sink.events);
    if (alive.use_count() == 1) return false;
  }
  return true;
}
