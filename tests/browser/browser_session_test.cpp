// The session's cookie hand-over and caches with real pages from a server on
// 127.0.0.1, under Xvfb.

#include "browser/browser_session.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <ctime>
#include <map>

#include "browser_host_fixture.h"

namespace {

// A page that keeps what `document.cookie` held when its first script ran.
std::string CookieReportingPage(const std::string& script = "") {
  return Page("<script>var atStart = document.cookie;"
              "function cookiesAtStart() { return atStart; }" + script + "</script>",
              "");
}

// "a=1; b=2" as a map from name to value.
std::map<std::string, std::string> ParseCookieText(const std::string& text) {
  // For "a=1; b=2" the first separator is at 3, so the pair is "a=1" and start moves to 5. The
  // next search finds none, end becomes 8, and start moves to 10, past the text, which ends the
  // loop.
  std::map<std::string, std::string> cookies;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("; ", start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    const size_t equals = pair.find('=');
    // The first equals sign splits the pair, so a value may contain more of them. A pair without
    // one becomes a name with an empty value, since substr(0, npos) takes the whole pair.
    cookies[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
    start = end + 2;
  }
  return cookies;
}

// Loads a separate CookieStore from the session's file, so the answer shows what has reached the
// disk and not what the session holds in memory. A failed load is recorded as a test failure, and
// the lookup still runs.
std::vector<StoredCookie> StoredCookiesFor(const std::string& address) {
  CookieStore store(BrowserSession::Get().CookieStorePath());
  std::string why;
  EXPECT_TRUE(store.Load(std::time(nullptr), &why)) << why;
  return store.CookiesFor(address, std::time(nullptr));
}

bool StoreHolds(const std::string& address, const std::string& name, const std::string& value) {
  for (const StoredCookie& c : StoredCookiesFor(address)) {
    if (c.name == name && c.value == value) return true;
  }
  return false;
}

class Session : public BrowserHost {
 protected:
  // Hands WebKit a cookie for this test's server and waits until it holds it.
  void GiveWebKit(const std::string& name, const std::string& value) {
    // A maximum age of -1 makes this a session cookie, one without an expiry time.
    SoupCookie* cookie = soup_cookie_new(name.c_str(), value.c_str(), "127.0.0.1", "/", -1);
    bool added = false;
    // The plus turns the lambda into a plain function pointer, which works because it captures
    // nothing. The flag therefore travels as the user data pointer.
    webkit_cookie_manager_add_cookie(
        BrowserSession::Get().CookieManager(), cookie, nullptr,
        +[](GObject* manager, GAsyncResult* result, gpointer added) {
          webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
          *static_cast<bool*>(added) = true;
        },
        &added);
    soup_cookie_free(cookie);
    // The callback arrives through the main loop. Without this wait the caller could open a page
    // before WebKit holds the cookie.
    ASSERT_TRUE(RunMainLoopUntil([&] { return added; }, kPageWait));
  }
};

// Sets the same cookie to v1 in the store and v2 in WebKit, then opens a page. Seeing v2 together
// with the store's extra cookie shows that the import fills gaps without replacing what is held.
TEST_F(Session, ImportKeepsTheNewerCookieWebKitHolds) {
  server_.SetBody("/check.html", CookieReportingPage());
  const std::string page = server_.Url("/check.html");
  // The store has an older login and a cookie WebKit has never seen.
  {
    CookieStore store(BrowserSession::Get().CookieStorePath());
    std::string why;
    ASSERT_TRUE(store.Load(std::time(nullptr), &why)) << why;
    // The first element spells out std::pair so that the list's type can be deduced; the second
    // then needs no type of its own.
    for (const auto& [name, value] : {std::pair{"importLogin", "v1"}, {"importExtra", "e1"}}) {
      StoredCookie c;
      c.name = name;
      c.value = value;
      c.domain = "127.0.0.1";
      store.Put(c, std::time(nullptr));
    }
    ASSERT_TRUE(store.Save(&why)) << why;
  }
  // A launcher page of this run renewed the login.
  GiveWebKit("importLogin", "v2");

  // The log is declared ahead of the browser, so it is destroyed after the host that reports to
  // it.
  EventLog log;
  auto browser = Open(page, &log);  // imports, then navigates
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));
  PageCallResult r = Call(*browser, "cookiesAtStart");
  ASSERT_TRUE(r.ok) << r.error;
  const std::map<std::string, std::string> seen = ParseCookieText(r.value.text);
  // Checking count first avoids the exception that at() throws for a missing name, and a failure
  // then reads "(none)".
  EXPECT_EQ(seen.count("importLogin") ? seen.at("importLogin") : "(none)", "v2") << r.value.text;
  EXPECT_EQ(seen.count("importExtra") ? seen.at("importExtra") : "(none)", "e1")
      << "a saved cookie WebKit lacked arrived before the first request: " << r.value.text;
}

TEST_F(Session, WaitForCookieSavesReturnsOnceTheStoreIsWritten) {
  // With no save running, even a wait of zero succeeds.
  EXPECT_TRUE(BrowserSession::Get().WaitForCookieSaves(0)) << "nothing in flight";
  // Set by the response, so that WebKit holds it once the page is there.
  HttpTestRoute login;
  login.body = Page("", "logged in");
  login.headers = {{"Set-Cookie", "waitLogin=w1; Path=/"}};
  server_.SetRoute("/login.html", login);
  const std::string page = server_.Url("/login.html");
  EventLog log;
  auto browser = Open(page, &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));

  bool saved = false;
  ASSERT_TRUE(browser->SaveDocumentCookies([&](bool ok) { saved = ok; }));
  // A count of one here shows that the save has started but not finished, so the wait below has
  // real work to do.
  EXPECT_EQ(BrowserSession::Get().CookieSavesInFlight(), 1);
  EXPECT_TRUE(BrowserSession::Get().WaitForCookieSaves(10000));
  // Nothing ran since the wait returned: the save had finished inside it.
  EXPECT_TRUE(saved);
  EXPECT_EQ(BrowserSession::Get().CookieSavesInFlight(), 0);
  // Reads the file again, because the callback's success alone would not prove that the cookie was
  // written.
  EXPECT_TRUE(StoreHolds(page, "waitLogin", "w1"));
}

TEST_F(Session, WaitForCookieSavesWorksInsideANavigationHandler) {
  // As the launcher panel hands over to the game: the page logs in and
  // moves on, and the owner saves and waits while WebKit asks about the
  // navigation.
  HttpTestRoute loginRoute;
  loginRoute.body =
      Page("<script>onload = function () { location.href = '/game.html'; };</script>", "");
  loginRoute.headers = {{"Set-Cookie", "handOver=h1; Path=/"}};
  server_.SetRoute("/login.html", loginRoute);
  server_.SetBody("/game.html", Page("", "game"));
  const std::string login = server_.Url("/login.html");
  const std::string game = server_.Url("/game.html");
  EventLog log;
  int waits = 0;
  bool allSaved = false;
  bool storeHadIt = false;
  // Set before Open, so the handler is in place for the first navigation. It runs inside the main
  // loop, while the test body is in RunMainLoopUntil, and leaves its results in the locals above.
  log.onBefore = [&](CWebBrowser& host, const std::string& address) {
    // The counter is touched for the game address alone, because the first condition
    // short-circuits. The login page leaves waits at 0; the game page finds 0, raises it to 1 and
    // goes on. A repeat would return here but still fail the later check for exactly one.
    if (address != game || waits++ > 0) return;
    EXPECT_TRUE(host.SaveDocumentCookies());
    // The save must be able to finish while this handler is still on the stack. If it needed the
    // handler to return first, the wait could not succeed.
    allSaved = BrowserSession::Get().WaitForCookieSaves(10000);
    storeHadIt = StoreHolds(login, "handOver", "h1");
  };
  auto browser = Open(login, &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(game); }, kPageWait));
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(allSaved);
  EXPECT_TRUE(storeHadIt);
}

// Three pages load the same script, and the server's request count tells whether it came from the
// cache: 1 after the first page, still 1 after the second, and 2 after the clearing and the third.
TEST_F(Session, ClearCachesEmptiesTheCacheAndKeepsCookiesAndStorage) {
  HttpTestRoute cached;
  cached.body = "var cachedScriptRan = true;";
  cached.contentType = "text/javascript";
  // Keeps the script fresh for an hour, so the second page can reuse it without asking the server.
  cached.headers = {{"Cache-Control", "max-age=3600"}};
  server_.SetRoute("/cached.js", cached);
  const std::string script = "<script src=\"/cached.js\"></script>";
  server_.SetBody("/first.html",
                  Page(script + "<script>document.cookie = 'cacheCookie=c1; path=/';"
                                "localStorage.setItem('cacheKept', 'l1');</script>",
                       ""));
  server_.SetBody("/second.html", Page(script, ""));
  server_.SetBody("/third.html",
                  Page(script + "<script>function kept() { return document.cookie + '|' +"
                                " localStorage.getItem('cacheKept') + '|' + cachedScriptRan; }"
                                "</script>",
                       ""));
  EventLog log;
  auto browser = Open(server_.Url("/first.html"), &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(server_.Url("/first.html")); }, kPageWait));
  EXPECT_EQ(server_.RequestCount("/cached.js"), 1);

  browser->Navigate(server_.Url("/second.html"));
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(server_.Url("/second.html")); }, kPageWait));
  // An assertion that stops the test: unless the cache was used here, a later second request would
  // say nothing about the clearing.
  ASSERT_EQ(server_.RequestCount("/cached.js"), 1) << "served from the cache";

  // Remembered so that the check after the clearing can show that no further document completed
  // meanwhile.
  const size_t completedBefore = log.completed.size();
  bool done = false, cleared = false;
  BrowserSession::Get().ClearCaches([&](bool ok) {
    cleared = ok;
    done = true;
  });
  ASSERT_TRUE(RunMainLoopUntil([&] { return done; }, kPageWait));
  EXPECT_TRUE(cleared);
  EXPECT_EQ(server_.RequestCount("/second.html"), 1) << "the page is not reloaded";
  EXPECT_EQ(log.completed.size(), completedBefore);

  browser->Navigate(server_.Url("/third.html"));
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(server_.Url("/third.html")); }, kPageWait));
  EXPECT_EQ(server_.RequestCount("/cached.js"), 2) << "fetched again after the clearing";
  PageCallResult r = Call(*browser, "kept");
  ASSERT_TRUE(r.ok) << r.error;
  const std::string text = r.value.text;
  // The page answers with cookies, storage value and script flag joined by bars, such as
  // "cacheCookie=c1|l1|true". The first bar, at 14 there, ends the cookies, and the rest is
  // compared as one piece.
  const size_t bar = text.find('|');
  ASSERT_NE(bar, std::string::npos) << text;
  const std::map<std::string, std::string> cookies = ParseCookieText(text.substr(0, bar));
  EXPECT_EQ(cookies.count("cacheCookie") ? cookies.at("cacheCookie") : "(none)", "c1") << text;
  EXPECT_EQ(text.substr(bar), "|l1|true") << "local storage is kept";
}

}  // namespace
