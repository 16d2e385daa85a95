// The cookie hand-over of the browser host: the launcher's own store on one
// side, WebKit's cookie manager on the other.

#include <libsoup/soup.h>

#include <ctime>
#include <memory>
#include <vector>

#include "browser/gtk/browser_session.h"
#include "browser/gtk/web_browser.h"

namespace {

// How long a navigation waits for cookies on their way into WebKit. They
// normally arrive in milliseconds; a stuck network process must not keep
// the page from loading at all.
constexpr guint kImportWaitMs = 3000;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

SoupCookie* ToSoupCookie(const StoredCookie& cookie) {
  // libsoup writes a domain cookie's domain with a leading dot.
  const std::string domain = cookie.hostOnly ? cookie.domain : "." + cookie.domain;
  SoupCookie* soup =
      soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), domain.c_str(),
                      cookie.path.c_str(), -1);
  if (cookie.expires) {
    GDateTime* expires = g_date_time_new_from_unix_utc(*cookie.expires);
    if (expires) {
      soup_cookie_set_expires(soup, expires);
      g_date_time_unref(expires);
    }
  }
  soup_cookie_set_secure(soup, cookie.secure);
  switch (cookie.sameSite) {
    case CookieSameSite::kNone:
      soup_cookie_set_same_site_policy(soup, SOUP_SAME_SITE_POLICY_NONE);
      break;
    case CookieSameSite::kLax:
      soup_cookie_set_same_site_policy(soup, SOUP_SAME_SITE_POLICY_LAX);
      break;
    case CookieSameSite::kStrict:
      soup_cookie_set_same_site_policy(soup, SOUP_SAME_SITE_POLICY_STRICT);
      break;
  }
  return soup;
}

StoredCookie FromSoupCookie(SoupCookie* soup) {
  StoredCookie cookie;
  const char* name = soup_cookie_get_name(soup);
  const char* value = soup_cookie_get_value(soup);
  const char* domain = soup_cookie_get_domain(soup);
  const char* path = soup_cookie_get_path(soup);
  cookie.name = name ? name : "";
  cookie.value = value ? value : "";
  std::string host = domain ? domain : "";
  cookie.hostOnly = host.empty() || host[0] != '.';
  if (!cookie.hostOnly) host.erase(0, 1);
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  cookie.domain = host;
  cookie.path = path && *path ? path : "/";
  cookie.secure = soup_cookie_get_secure(soup);
  if (GDateTime* expires = soup_cookie_get_expires(soup)) {
    cookie.expires = g_date_time_to_unix(expires);
  }
  switch (soup_cookie_get_same_site_policy(soup)) {
    case SOUP_SAME_SITE_POLICY_LAX: cookie.sameSite = CookieSameSite::kLax; break;
    case SOUP_SAME_SITE_POLICY_STRICT: cookie.sameSite = CookieSameSite::kStrict; break;
    default: cookie.sameSite = CookieSameSite::kNone;
  }
  return cookie;
}

// One step of a cookie import, for the host that waits for it.
struct ImportStep {
  std::weak_ptr<CWebBrowser*> owner;
  unsigned round = 0;
};

// The read of what WebKit holds, with the saved cookies that wait for it.
struct HeldCookiesRequest {
  ImportStep step;
  std::vector<StoredCookie> saved;
};

// Ends the count of a cookie save however its read ends.
struct CookieSaveEnd {
  ~CookieSaveEnd() { BrowserSession::Get().CookieSaveEnded(); }
};

}  // namespace

struct CookieReadRequest {
  std::weak_ptr<CWebBrowser*> owner;
  std::string address;
  std::function<void(bool)> done;

  static void OnRead(GObject* manager, GAsyncResult* result, gpointer data) {
    std::unique_ptr<CookieReadRequest> request(static_cast<CookieReadRequest*>(data));
    bool saved = false;
    {
      CookieSaveEnd end;
      BrowserSession& session = BrowserSession::Get();
      GError* error = nullptr;
      GList* list =
          webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, &error);
      // What the document's script can see: HttpOnly cookies stay WebKit's.
      std::vector<StoredCookie> current;
      for (GList* item = list; item; item = item->next) {
        auto* soup = static_cast<SoupCookie*>(item->data);
        try {
          if (!soup_cookie_get_http_only(soup)) current.push_back(FromSoupCookie(soup));
        } catch (...) {
        }
        soup_cookie_free(soup);
      }
      g_list_free(list);
      if (!error) {
        try {
          // The file is read again now: another launcher of the same name
          // may have saved since.
          CookieStore store(session.CookieStorePath());
          const int64_t now = Now();
          std::string why;
          if (store.Load(now, &why)) {
            store.Update(request->address, current,
                         [&session](const StoredCookie& c) { return session.BrowserHad(c); }, now);
            saved = store.Save(&why);
          }
          for (const StoredCookie& c : current) session.NoteBrowserHad(c);
        } catch (...) {
          saved = false;
        }
      }
      g_clear_error(&error);
    }
    if (request->owner.expired() || !request->done) return;
    try {
      request->done(saved);
    } catch (...) {
    }
  }
};

bool CWebBrowser::ImportSavedCookies(const std::string& address) {
  BrowserSession& session = BrowserSession::Get();
  if (!view_ || address.empty() || session.CookieStorePath().empty()) return false;
  CookieStore store(session.CookieStorePath());
  const int64_t now = Now();
  std::string why;
  if (!store.Load(now, &why)) return false;
  std::vector<StoredCookie> cookies = store.CookiesFor(address, now);
  if (cookies.empty()) return false;
  // What WebKit holds for the address is read first: only the cookies it
  // lacks are added, so that no saved copy replaces a newer one.
  ++pendingImports_;
  auto* request = new HeldCookiesRequest{{self_, importRound_}, std::move(cookies)};
  // Not cancelled with the host: the cookies belong to the session.
  webkit_cookie_manager_get_cookies(session.CookieManager(), address.c_str(), nullptr,
                                    OnHeldCookiesRead, request);
  if (!importTimeout_) importTimeout_ = g_timeout_add(kImportWaitMs, OnImportTimeout, this);
  return true;
}

void CWebBrowser::OnHeldCookiesRead(GObject* manager, GAsyncResult* result, gpointer data) {
  std::unique_ptr<HeldCookiesRequest> request(static_cast<HeldCookiesRequest*>(data));
  GError* error = nullptr;
  GList* list =
      webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, &error);
  // Without WebKit's answer every saved cookie is handed over, so that the
  // page at least gets the saved login.
  g_clear_error(&error);
  std::vector<StoredCookie> held;
  for (GList* item = list; item; item = item->next) {
    auto* soup = static_cast<SoupCookie*>(item->data);
    try {
      held.push_back(FromSoupCookie(soup));
    } catch (...) {
    }
    soup_cookie_free(soup);
  }
  g_list_free(list);
  try {
    BrowserSession& session = BrowserSession::Get();
    for (const StoredCookie& cookie : held) session.NoteBrowserHad(cookie);
    // The host may be gone, or have stopped waiting: the cookies are still
    // the session's, but no longer counted for the host.
    std::shared_ptr<CWebBrowser*> alive = request->step.owner.lock();
    CWebBrowser* browser = alive ? *alive : nullptr;
    const bool counted = browser && browser->importRound_ == request->step.round;
    for (const StoredCookie& cookie : CookiesToImport(request->saved, held)) {
      session.NoteBrowserHad(cookie);
      SoupCookie* soup = ToSoupCookie(cookie);
      if (counted) ++browser->pendingImports_;
      webkit_cookie_manager_add_cookie(session.CookieManager(), soup, nullptr, OnCookieAdded,
                                       new ImportStep(request->step));
      soup_cookie_free(soup);
    }
    if (counted) browser->ImportStepDone(request->step.round);
  } catch (...) {
  }
}

void CWebBrowser::OnCookieAdded(GObject* manager, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ImportStep> step(static_cast<ImportStep*>(data));
  webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
  std::shared_ptr<CWebBrowser*> alive = step->owner.lock();
  if (!alive) return;
  try {
    (*alive)->ImportStepDone(step->round);
  } catch (...) {
  }
}

void CWebBrowser::ImportStepDone(unsigned round) {
  if (round != importRound_ || pendingImports_ == 0 || --pendingImports_ > 0) return;
  if (importTimeout_) {
    g_source_remove(importTimeout_);
    importTimeout_ = 0;
  }
  LoadDeferredAddress();
}

gboolean CWebBrowser::OnImportTimeout(gpointer self) {
  auto* browser = static_cast<CWebBrowser*>(self);
  browser->importTimeout_ = 0;
  browser->pendingImports_ = 0;
  // Steps still under way when the wait ends no longer hold up navigations.
  ++browser->importRound_;
  try {
    browser->LoadDeferredAddress();
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

bool CWebBrowser::SaveDocumentCookies(std::function<void(bool)> done) {
  BrowserSession& session = BrowserSession::Get();
  const std::string address = get_LocationURL();
  CookieAddress parsed;
  if (!view_ || address.empty() || !ParseCookieAddress(address, &parsed) ||
      session.CookieStorePath().empty()) {
    return false;
  }
  auto* request = new CookieReadRequest{self_, address, std::move(done)};
  session.CookieSaveStarted();
  webkit_cookie_manager_get_cookies(session.CookieManager(), address.c_str(), nullptr,
                                    CookieReadRequest::OnRead, request);
  return true;
}
