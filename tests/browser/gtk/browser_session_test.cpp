// The session's cookie hand-over and caches with real pages from a server on
// 127.0.0.1, under Xvfb.

#include "browser/gtk/browser_session.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "browser_host_fixture.h"

namespace {

// A page that keeps what `document.cookie` held when its first script ran.
std::string CookieReportingPage(const std::string& script = "") {
  // The text is copied into a variable while the page is still being parsed, so a cookie that
  // arrives later cannot change the answer. `script` lands in the same script element, after the
  // function, and so must be plain JavaScript without tags.
  return Page("<script>var atStart = document.cookie;"
              "function cookiesAtStart() { return atStart; }" + script + "</script>",
              "");
}

// "a=1; b=2" as a map from name to value.
std::map<std::string, std::string> ParseCookieText(const std::string& text) {
  std::map<std::string, std::string> cookies;
  // For "a=1; b=2" the first separator is found at 3, which gives the pair "a=1" and moves `start`
  // to 5. The second search finds none, so `end` becomes 8, and `start` = 10 ends the loop. An
  // empty text gives an empty map.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("; ", start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    // The first '=' splits the pair, so "t=x=y" becomes the name "t" with the value "x=y". A pair
    // without '=' becomes a name with an empty value, and a repeated name keeps its last value.
    const size_t equals = pair.find('=');
    cookies[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
    start = end + 2;
  }
  return cookies;
}

// Loads the store anew from the session's path, so that the answer rests on what was saved there
// and not on what WebKit holds in memory.
std::vector<StoredCookie> StoredCookiesFor(const std::string& address) {
  CookieStore store(BrowserSession::Get().CookieStorePath());
  std::string why;
  EXPECT_TRUE(store.Load(std::time(nullptr), &why)) << why;
  return store.CookiesFor(address, std::time(nullptr));
}

// Name and value must match in the same cookie: an outdated value under the right name does not
// count.
bool StoreHolds(const std::string& address, const std::string& name, const std::string& value) {
  for (const StoredCookie& c : StoredCookiesFor(address)) {
    if (c.name == name && c.value == value) return true;
  }
  return false;
}

// Tests reach the session through BrowserSession::Get(), and those that check cookies use cookie
// names of their own, so that a value left by one test cannot satisfy the check of another.
class Session : public BrowserHost {
 protected:
  // Hands WebKit a cookie for this test's server and waits until it holds it.
  void GiveWebKit(const std::string& name, const std::string& value) {
    // The max age of -1 makes it a session cookie, which has no expiry date.
    SoupCookie* cookie = soup_cookie_new(name.c_str(), value.c_str(), "127.0.0.1", "/", -1);
    bool added = false;
    // The answer arrives through the main loop. The callback is a plain function pointer and can
    // capture nothing, so `added` travels as its user data, and this function has to wait before
    // the variable goes out of scope.
    webkit_cookie_manager_add_cookie(
        BrowserSession::Get().CookieManager(), cookie, nullptr,
        +[](GObject* manager, GAsyncResult* result, gpointer added) {
          webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
          *static_cast<bool*>(added) = true;
        },
        &added);
    soup_cookie_free(cookie);
    ASSERT_TRUE(RunMainLoopUntil([&] { return added; }, kPageWait));
  }
};

// Sets up a conflict before the page is opened: the store says "v1" for the login while WebKit
// already holds "v2". The import must leave the login alone and still bring in the cookie that
// exists in the store alone.
TEST_F(Session, ImportKeepsTheNewerCookieWebKitHolds) {
  server_.SetBody("/check.html", CookieReportingPage());
  const std::string page = server_.Url("/check.html");
  // The store has an older login and a cookie WebKit has never seen.
  {
    // The braces end this store object before Open() makes the session import from the same path.
    CookieStore store(BrowserSession::Get().CookieStorePath());
    std::string why;
    ASSERT_TRUE(store.Load(std::time(nullptr), &why)) << why;
    // The first element fixes the type as a pair of C strings; the bare braces of the second are
    // converted to it.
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

  EventLog log;
  auto browser = Open(page, &log);  // imports, then navigates
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));
  PageCallResult r = Call(*browser, "cookiesAtStart");
  ASSERT_TRUE(r.ok) << r.error;
  const std::map<std::string, std::string> seen = ParseCookieText(r.value.text);
  // at() throws for a missing name, so count() is asked first and a missing cookie reads "(none)"
  // in the failure. "v1" here would mean that the import had overwritten the newer login.
  EXPECT_EQ(seen.count("importLogin") ? seen.at("importLogin") : "(none)", "v2") << r.value.text;
  EXPECT_EQ(seen.count("importExtra") ? seen.at("importExtra") : "(none)", "e1")
      << "a saved cookie WebKit lacked arrived before the first request: " << r.value.text;
}

TEST_F(Session, WaitForCookieSavesReturnsOnceTheStoreIsWritten) {
  // A limit of 0 leaves no time for anything to finish, so the answer has to come from the count
  // of running saves.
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
  // The return value tells whether the save was started, the callback how it ended. `saved`
  // therefore stays false until the callback has run.
  ASSERT_TRUE(browser->SaveDocumentCookies([&](bool ok) { saved = ok; }));
  // The main loop has not run since the save was started, so its callback is still to come and the
  // save must be counted.
  EXPECT_EQ(BrowserSession::Get().CookieSavesInFlight(), 1);
  EXPECT_TRUE(BrowserSession::Get().WaitForCookieSaves(10000));
  // Nothing ran since the wait returned: the save had finished inside it.
  EXPECT_TRUE(saved);
  EXPECT_EQ(BrowserSession::Get().CookieSavesInFlight(), 0);
  EXPECT_TRUE(StoreHolds(page, "waitLogin", "w1"));
}

// The wait has to work while a WebKit callback is still on the stack, where the test's own main
// loop cannot turn until the handler returns.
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
  log.onBefore = [&](CWebBrowser& host, const std::string& address) {
    // `waits` is raised for the game's address alone, because || skips its right side for other
    // addresses. The first such call sees 0 and goes on; a second would return here but leave 2,
    // which the check for 1 at the end would catch.
    if (address != game || waits++ > 0) return;
    EXPECT_TRUE(host.SaveDocumentCookies());
    allSaved = BrowserSession::Get().WaitForCookieSaves(10000);
    // Read inside the handler, so a cookie that reached the store after the navigation went on
    // would not count. The address is the login page's, whose response set the cookie.
    storeHadIt = StoreHolds(login, "handOver", "h1");
  };
  auto browser = Open(login, &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(game); }, kPageWait));
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(allSaved);
  EXPECT_TRUE(storeHadIt);
}

// Files under `folder` whose name contains `part`.
std::vector<std::string> FilesNamedLike(const std::string& folder, const std::string& part) {
  std::vector<std::string> found;
  std::error_code error;
  // With an error code the iterator does not throw: a folder that cannot be opened gives the end
  // iterator at once, and a failed step ends the walk with what was found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().filename().string().find(part) != std::string::npos) {
      found.push_back(it->path().string());
    }
  }
  return found;
}

TEST_F(Session, DownloadsPagesStartLeaveNoFile) {
  HttpTestRoute attachment;
  attachment.body = "not for the player's disk";
  attachment.contentType = "text/plain";
  attachment.headers = {{"Content-Disposition", "attachment; filename=\"download-probe.txt\""}};
  server_.SetRoute("/download-probe.txt", attachment);
  server_.SetBody("/download-probe.bin", "marked for download");
  // Downloads of the session, and how each ended ("finished" follows
  // "failed" too). The session may end a download before anyone else hears
  // of it, so its end is caught for every download at once.
  struct Downloads {
    // Running totals over both cases: a cancelled download adds one to all three, so they stand at
    // 1 after the first case and at 2 after the second, in step with `expected`.
    int started = 0, failed = 0, finished = 0;
  } downloads;
  SignalConnection watch(BrowserSession::Get().Context(), "download-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitDownload*, gpointer data) {
                           ++static_cast<Downloads*>(data)->started;
                         }),
                         &downloads);
  // GObject registers the signals of a class when the class is first initialised. Before the first
  // download exists, g_signal_lookup() could find neither name and would return 0, so the class is
  // initialised here.
  g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_DOWNLOAD));
  // An emission hook is called for the signal on every instance of the type, so no handler has to
  // be connected to a download in time. One function serves both signals and tells them apart by
  // the id in the hint.
  auto hook = [](GSignalInvocationHint* hint, guint, const GValue*, gpointer data) -> gboolean {
    auto* seen = static_cast<Downloads*>(data);
    ++(hint->signal_id == g_signal_lookup("failed", WEBKIT_TYPE_DOWNLOAD) ? seen->failed
                                                                           : seen->finished);
    // TRUE keeps the hook installed. FALSE would remove it after its first call, and the second
    // case would wait in vain.
    return TRUE;
  };
  struct Hooks {
    // The hooks write into `downloads`, so they must go before it does. This object is declared
    // later and thus destroyed first, also when an ASSERT leaves the test early.
    std::vector<std::pair<guint, gulong>> added;
    ~Hooks() {
      for (const auto& [signal, id] : added) g_signal_remove_emission_hook(signal, id);
    }
  } hooks;
  for (const char* name : {"failed", "finished"}) {
    const guint signal = g_signal_lookup(name, WEBKIT_TYPE_DOWNLOAD);
    hooks.added.emplace_back(signal, g_signal_add_emission_hook(signal, 0, hook, &downloads, nullptr));
  }
  const struct {
    const char* name;
    const char* link;
  } cases[] = {
      {"an attachment response", "<a id=\"get\" href=\"/download-probe.txt\">get</a>"},
      {"a link marked for download", "<a id=\"get\" href=\"/download-probe.bin\" download>get</a>"},
  };
  int expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `expected` still has its old value here, so the pages are /offer0.html and /offer1.html.
    const std::string page = std::string("/offer") + std::to_string(expected) + ".html";
    server_.SetBody(page, Page("<script>onload = function () { document.getElementById('get').click(); };"
                               "</script>", c.link));
    EventLog log;
    auto browser = Open(server_.Url(page), &log);
    ++expected;
    ASSERT_TRUE(RunMainLoopUntil([&] {
      return downloads.started == expected && downloads.finished == expected;
    }, kPageWait)) << "downloads started " << downloads.started << ", ended " << downloads.finished;
    // A download that ran to its end would emit "finished" without "failed" and leave this count
    // one short.
    EXPECT_EQ(downloads.failed, expected) << "cancelled";
    // WebKit would have put it in the configured downloads folder, else in
    // the home folder; neither (nor anything else of the test) has it.
    EXPECT_EQ(FilesNamedLike(TestDataRoot(), "download-probe"), std::vector<std::string>{});
    EXPECT_EQ(log.completed, std::vector<std::string>{server_.Url(page)}) << "the page stays";
  }
}

struct ProcessInfo {
  int parent = 0;
  std::string name;
};

// Every process of the machine by its id, from /proc.
std::map<int, ProcessInfo> Processes() {
  std::map<int, ProcessInfo> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end meanwhile: it is left out then.
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    std::getline(file, stat);
    // "id (name) state parent ...": the name may hold spaces and parentheses.
    const size_t open = stat.find('('), close = stat.rfind(')');
    // In "42 (a b) S 7" the last ')' is at 7 and the parent's id starts four further on, at 11. A
    // process that has ended leaves an empty line, which is dropped here because it has no
    // parentheses.
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    ProcessInfo info;
    info.name = stat.substr(open + 1, close - open - 1);
    info.parent = std::atoi(stat.c_str() + close + 4);
    processes[std::stoi(id)] = info;
  }
  return processes;
}

TEST_F(Session, PagesRunInsideTheSandbox) {
  server_.SetBody("/page.html", Page("", "page"));
  EventLog log;
  auto browser = Open(server_.Url("/page.html"), &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(server_.Url("/page.html")); }, kPageWait));
  // Each web process of this one runs under bubblewrap, which keeps the
  // player's files out of reach of page script.
  const std::map<int, ProcessInfo> processes = Processes();
  int webProcesses = 0;
  for (const auto& [id, info] : processes) {
    // The kernel cuts process names to 15 characters, so "WebKitWebProcess" appears without its
    // last letter.
    if (info.name.rfind("WebKitWebProces", 0) != 0) continue;
    bool sandboxed = false, ours = false;
    // Climbs from parent to parent until it meets this test, reaches process 1 or 0, or finds a
    // parent that the snapshot lacks.
    for (int up = info.parent; up > 1 && processes.count(up); up = processes.at(up).parent) {
      // Asked before the name is looked at, so a bwrap around the test itself does not count: it
      // must stand between the test and the web process.
      if (up == getpid()) {
        ours = true;
        break;
      }
      if (processes.at(up).name == "bwrap") sandboxed = true;
    }
    // Web processes of other programs on the machine say nothing about this session.
    if (!ours) continue;
    ++webProcesses;
    EXPECT_TRUE(sandboxed) << "web process " << id;
  }
  // Without a web process the loop would have checked nothing and the test would pass for no
  // reason.
  EXPECT_GT(webProcesses, 0);
}

TEST_F(Session, ClearCachesEmptiesTheCacheAndKeepsCookiesAndStorage) {
  HttpTestRoute cached;
  cached.body = "var cachedScriptRan = true;";
  cached.contentType = "text/javascript";
  // An hour of freshness lets WebKit reuse the script without asking the server, so the request
  // count tells a cached load from a fetched one.
  cached.headers = {{"Cache-Control", "max-age=3600"}};
  server_.SetRoute("/cached.js", cached);
  const std::string script = "<script src=\"/cached.js\"></script>";
  server_.SetBody("/first.html",
                  Page(script + "<script>document.cookie = 'cacheCookie=c1; path=/';"
                                "localStorage.setItem('cacheKept', 'l1');</script>",
                       ""));
  server_.SetBody("/second.html", Page(script, ""));
  // kept() answers "cacheCookie=c1|l1|true" when all is well. A lost storage entry would read
  // "null", and a script that did not load would leave `cachedScriptRan` undeclared, which makes
  // the call throw.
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
  // The later count of 2 proves something only if the cache was in use before the clearing, hence
  // ASSERT.
  ASSERT_EQ(server_.RequestCount("/cached.js"), 1) << "served from the cache";

  const size_t completedBefore = log.completed.size();
  bool done = false, cleared = false;
  // `done` is kept apart from `cleared`, so that a failed clearing ends the wait too and is
  // reported by the check after it.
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
  // Cookies are not bound to a port, so the page may also see those of other tests on this host.
  // The part before the first bar is therefore searched by name, while the rest must match
  // exactly.
  const size_t bar = text.find('|');
  ASSERT_NE(bar, std::string::npos) << text;
  const std::map<std::string, std::string> cookies = ParseCookieText(text.substr(0, bar));
  EXPECT_EQ(cookies.count("cacheCookie") ? cookies.at("cacheCookie") : "(none)", "c1") << text;
  EXPECT_EQ(text.substr(bar), "|l1|true") << "local storage is kept";
}

}  // namespace
