#include "browser_session.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr char kCookieStoreName[] = "cookies.txt";
constexpr char kWebKitCookiesName[] = "cookies.sqlite";

// WebKit keeps its persistent cookies in an SQLite database. SQLite gives its
// journal files the database file's mode, so a database made private before
// WebKit opens it stays private with everything beside it; journals an
// earlier run left wider are narrowed too.
bool PrepareCookieDatabase(const std::string& path, std::string* why) {
  if (!MakePrivateFile(path, WhenMissing::kCreate, why)) return false;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    if (!MakePrivateFile(path + suffix, WhenMissing::kLeave, why)) return false;
  }
  return true;
}

// A page never writes a file on the player's disk: WebKit would save an
// attachment, or a link marked for download, in the downloads folder
// without asking anyone. Every download of the session ends here, before a
// place for it is chosen.
void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  try {
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    std::fprintf(stderr, "launcher: a page's download was refused: %s\n", uri ? uri : "");
    webkit_download_cancel(download);
  } catch (...) {
  }
}

void OnCachesCleared(GObject* manager, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
  GError* error = nullptr;
  const bool cleared = webkit_website_data_manager_clear_finish(
      WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error);
  if (error) {
    std::fprintf(stderr, "launcher: the browser cache was not cleared: %s\n", error->message);
    g_error_free(error);
  }
  if (!*done) return;
  try {
    (*done)(cleared);
  } catch (...) {
  }
}

}  // namespace

BrowserSession& BrowserSession::Get() {
  // Never destroyed: WebKit's helper processes and pending cookie work may
  // outlive every window, and the process ends with them.
  static BrowserSession* session = new BrowserSession();
  return *session;
}

BrowserSession::BrowserSession() : folders_(OwnLauncherFolders()) {
  std::string why;
  const bool haveData = MakePrivateFolder(folders_.data, &why);
  const bool haveCache = haveData && MakePrivateFolder(folders_.cache, &why);
  if (haveData && haveCache) {
    dataManager_ = GObjectPtr<WebKitWebsiteDataManager>::Take(webkit_website_data_manager_new(
        "base-data-directory", folders_.data.c_str(), "base-cache-directory",
        folders_.cache.c_str(), nullptr));
    cookieStorePath_ = folders_.data + "/" + kCookieStoreName;
  } else {
    // Pages still work; they just forget everything when the process ends.
    std::fprintf(stderr, "launcher: browser data is not kept: %s\n", why.c_str());
    dataManager_ = GObjectPtr<WebKitWebsiteDataManager>::Take(
        webkit_website_data_manager_new_ephemeral());
  }
  context_ = GObjectPtr<WebKitWebContext>::Take(
      webkit_web_context_new_with_website_data_manager(dataManager_.get()));
  // Page script runs in web processes that see only what WebKit's sandbox
  // lets them: no home folder, no other files of the player. It must be
  // turned on before the first web view starts one. None of the launcher's
  // folders is opened to it: cookies, storage and caches are the network
  // process's, which runs outside, and page script has no business reading
  // the cookie files.
  webkit_web_context_set_sandbox_enabled(context_.get(), TRUE);
  g_signal_connect(context_.get(), "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
  if (haveData && haveCache) {
    const std::string sqlite = folders_.data + "/" + kWebKitCookiesName;
    if (PrepareCookieDatabase(sqlite, &why)) {
      webkit_cookie_manager_set_persistent_storage(CookieManager(), sqlite.c_str(),
                                                   WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    } else {
      // The launcher's own store still keeps them.
      std::fprintf(stderr, "launcher: the browser's cookie database is not used: %s\n",
                   why.c_str());
    }
  }
  policies_ = GObjectPtr<WebKitWebsitePolicies>::Take(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

WebKitCookieManager* BrowserSession::CookieManager() const {
  return webkit_web_context_get_cookie_manager(context_.get());
}

GtkWidget* BrowserSession::NewWebView(WebKitUserContentManager* contentManager,
                                      WebKitWebView* related) const {
  // A related view takes its context from the view it is related to.
  if (related) {
    return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                   "user-content-manager", contentManager, "website-policies",
                                   policies_.get(), nullptr));
  }
  return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                 "user-content-manager", contentManager, "website-policies",
                                 policies_.get(), nullptr));
}

bool BrowserSession::WaitForCookieSaves(int timeoutMs) {
  if (cookieSavesInFlight_ == 0) return true;
  // A timer ends a blocking iteration that would otherwise sleep past the
  // deadline when nothing else happens.
  bool timedOut = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(std::max(0, timeoutMs)),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timedOut);
  while (cookieSavesInFlight_ > 0 && !timedOut) g_main_context_iteration(nullptr, TRUE);
  if (!timedOut) g_source_remove(timer);
  return cookieSavesInFlight_ == 0;
}

void BrowserSession::ClearCaches(std::function<void(bool)> done) {
  // The caches alone: a cleared cookie or local storage would log the
  // player out of the game.
  const auto types = static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_DISK_CACHE |
                                                         WEBKIT_WEBSITE_DATA_MEMORY_CACHE);
  webkit_website_data_manager_clear(dataManager_.get(), types, 0, nullptr, OnCachesCleared,
                                    new std::function<void(bool)>(std::move(done)));
}
