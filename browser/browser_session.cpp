/*
 * Builds one WebKit context for the whole process and creates web views on it, so views made here
 * share storage, cookies and autoplay policy. The constructor first decides whether both private
 * folders are usable, and that one answer selects disk or in-memory storage until the process
 * ends. Data manager, context and cookie settings follow in that order because each needs the one
 * before.
 */
#include "browser_session.h"

#include <cstdio>

namespace {

constexpr char kCookieStoreName[] = "cookies.txt";
constexpr char kWebKitCookiesName[] = "cookies.sqlite";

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
  // The cache folder is tried only once the data folder exists, so `why` holds the reason of the
  // first failure.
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
  // The cookie manager is reached through the context, so this cannot move above its creation.
  // WebKit's SQLite file is separate from the text file named by cookieStorePath_.
  if (haveData && haveCache) {
    const std::string sqlite = folders_.data + "/" + kWebKitCookiesName;
    webkit_cookie_manager_set_persistent_storage(CookieManager(), sqlite.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  policies_ = GObjectPtr<WebKitWebsitePolicies>::Take(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

WebKitCookieManager* BrowserSession::CookieManager() const {
  return webkit_web_context_get_cookie_manager(context_.get());
}

// These properties can only be set at construction. The new widget carries a floating reference,
// which the container it is added to takes over.
GtkWidget* BrowserSession::NewWebView(WebKitUserContentManager* contentManager) const {
  return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                 "user-content-manager", contentManager, "website-policies",
                                 policies_.get(), nullptr));
}
