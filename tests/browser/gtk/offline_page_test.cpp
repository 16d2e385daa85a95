// Browser hosts with the offline page, against a server on 127.0.0.1 that
// misbehaves on demand, under Xvfb: what stands in for a page that cannot
// be shown, and how the page comes back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/gtk/web_browser_ex.h"
#include "browser_host_fixture.h"
#include "support/http_test_server.h"
#include "test_display.h"

namespace {

// Adds the two events of the offline page to the inherited log. The addresses are kept in order
// and the settling is counted, so that a test also notices an event that comes twice.
struct OfflineLog : EventLog {
  std::vector<std::string> offline;
  int settled = 0;
  void OfflinePageShown(CWebBrowser&, const std::string& address) override {
    offline.push_back(address);
  }
  void FirstLoadSettled(CWebBrowser&) override { ++settled; }
};

// The charset is named because the pages and their checks are UTF-8 text.
HttpTestRoute HtmlRoute(const std::string& body, int status = 200) {
  HttpTestRoute route;
  route.status = status;
  route.body = body;
  route.contentType = "text/html; charset=utf-8";
  return route;
}

// Its visible text is exactly "the real page", which the tests compare with to tell it from the
// offline page.
const std::string kRealPage = Page("<title>Real</title>", "the real page");

class OfflinePageTest : public BrowserHost {
 protected:
  // A host opened the way both owners open theirs, with the offline page.
  std::unique_ptr<CWebBrowserEx> OpenOffline(const std::string& address, OfflineLog* log,
                                             const OfflinePageSettings& settings) {
    // The checks here are EXPECT_ ones because ASSERT_ returns without a value, which a function
    // that returns the browser does not allow.
    auto browser = std::make_unique<CWebBrowserEx>();
    EXPECT_TRUE(browser->Create("", true, {10, 20, 410, 320}, fixed_, 150));
    // Comes before the first navigation, so that no event is missed. The tests declare the log
    // before the browser, so it is destroyed after the browser that reports to it.
    browser->Advise(log);
    EXPECT_TRUE(browser->EnableOfflinePage(settings));
    browser->Navigate("about:blank");
    EXPECT_TRUE(browser->AttachUIController(false));
    browser->Navigate(address);
    return browser;
  }

  // The value of `script` in the page, as text.
  static std::string Evaluate(CWebBrowser& browser, const std::string& script) {
    // Filled by the callback below. It lives on this stack frame, so the function waits for `done`
    // before it reads the text.
    struct Outcome {
      std::string text;
      bool done = false;
    } outcome;
    // The length of -1 marks a string that ends with a null character. Without a world name the
    // script runs in the page's own world, where it sees globals of the page such as
    // `window.seen`.
    webkit_web_view_evaluate_javascript(
        browser.View(), script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Outcome*>(data);
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
          // Any result is turned into text as JavaScript would do it: the number 1 reads "1" and
          // null reads "null", which callers rely on. The string and the value both belong to the
          // caller and are released here.
          if (value) {
            char* text = jsc_value_to_string(value);
            out->text = text ? text : "";
            g_free(text);
            g_object_unref(value);
          } else {
            // A script that throws gives a text starting with "error: ", so the caller's
            // comparison fails and shows the cause.
            out->text = std::string("error: ") + (error ? error->message : "");
            g_clear_error(&error);
          }
          out->done = true;
        },
        &outcome);
    EXPECT_TRUE(RunMainLoopUntil([&] { return outcome.done; }, kPageWait));
    return outcome.text;
  }

  // Waits until the offline page shows its reason.
  static std::string ShownReason(CWebBrowser& browser, OfflineLog& log, double seconds) {
    // The event comes first and the reason may follow later, hence two waits: one for the log
    // entry, one for the attribute.
    if (!RunMainLoopUntil([&] { return !log.offline.empty(); }, seconds)) return "(not shown)";
    std::string reason;
    RunMainLoopUntil(
        [&] {
          // getAttribute() gives null while the attribute is missing, which Evaluate() turns into
          // "null". The condition runs the main loop itself through Evaluate(), and its last
          // reading is what the function returns.
          reason = Evaluate(browser, "document.documentElement.getAttribute('data-reason')");
          return reason != "null";
        },
        kPageWait);
    return reason;
  }
};

// Each row breaks a server in its own way and names the reason the page must then show. Rows with
// a `mend` go on to repair the server and press the retry button.
TEST_F(OfflinePageTest, FailuresShowTheOfflinePageWithTheirReasonAndTheRetryButtonBringsThePage) {
  const std::string path = "/page.html";
  const struct {
    const char* name;
    std::function<std::string(HttpTestServer&)> breakServer;  // answers the address
    const char* reason;
    std::function<void(HttpTestServer&)> mend;  // none: the page stays away
  } cases[] = {
      {"refused",
       [&](HttpTestServer& s) {
         EXPECT_TRUE(s.SetRefusing(true));
         return s.Url(path);
       },
       "服务器拒绝了连接", [](HttpTestServer& s) { EXPECT_TRUE(s.SetRefusing(false)); }},
      {"name not resolved",
       [](HttpTestServer&) { return std::string("http://offline-test.invalid/"); },
       "找不到服务器的地址", nullptr},
      {"a secure address on a server without TLS",
       [&](HttpTestServer& s) { return "https://127.0.0.1:" + std::to_string(s.Port()) + path; },
       "安全连接失败", nullptr},
      {"500 with a body of its own",
       [&](HttpTestServer& s) {
         // The body is there to be hidden: neither the status page nor its text may show in place
         // of the offline page, which the search for "server error body" checks.
         s.SetRoute(path,
                    HtmlRoute("<body style=\"background:#f0f\">server error body</body>", 500));
         return s.Url(path);
       },
       "服务器返回了错误 500", [&](HttpTestServer& s) { s.SetRoute(path, HtmlRoute(kRealPage)); }},
      {"502 without a body",
       [&](HttpTestServer& s) {
         s.SetRoute(path, HtmlRoute("", 502));
         return s.Url(path);
       },
       "服务器返回了错误 502", nullptr},
      {"accepted and never answered",
       [&](HttpTestServer& s) {
         // The real page stays registered while the request is held, so releasing the path is
         // enough to mend this case.
         s.Hold(path);
         return s.Url(path);
       },
       "服务器在 1 秒内没有响应", [&](HttpTestServer& s) { s.Release(path); }},
      {"headers, then nothing",
       [&](HttpTestServer& s) {
         HttpTestRoute route = HtmlRoute(kRealPage);
         route.behaviour = HttpTestRoute::Behaviour::kStallMidBody;
         // No byte of the body is sent, so the reason is the one for a missing response, although
         // the headers have arrived.
         route.sendBefore = 0;
         s.SetRoute(path, route);
         return s.Url(path);
       },
       "服务器在 1 秒内没有响应",
       [&](HttpTestServer& s) { s.SetRoute(path, HtmlRoute(kRealPage)); }},
      {"a document that stops half way",
       [&](HttpTestServer& s) {
         // The body has 25 + 8000 + 7 = 8032 characters, and the stall after 4000 falls among the
         // spaces. The document has begun by then, so the reason speaks of an unfinished page and
         // not of a missing response.
         HttpTestRoute route =
             HtmlRoute("<!DOCTYPE html><body>half" + std::string(8000, ' ') + "</body>");
         route.behaviour = HttpTestRoute::Behaviour::kStallMidBody;
         route.sendBefore = 4000;
         s.SetRoute(path, route);
         return s.Url(path);
       },
       "页面在 1 秒内没有传完", [&](HttpTestServer& s) { s.SetRoute(path, HtmlRoute(kRealPage)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A server of its own for each case, so that refusing, held paths and request counts do not
    // carry over to the next one.
    HttpTestServer server;
    server.SetRoute(path, HtmlRoute(kRealPage));
    const std::string address = c.breakServer(server);
    OfflineLog log;
    OfflinePageSettings settings;
    // The reasons that say "1 秒" take their number from this limit. The wait of 5 s below leaves
    // room for it to run out.
    settings.timeLimitSeconds = 1;
    auto browser = OpenOffline(address, &log, settings);
    EXPECT_EQ(ShownReason(*browser, log, 5), c.reason);
    // The next line reads the first entry, which must exist.
    ASSERT_FALSE(log.offline.empty());
    EXPECT_EQ(log.offline[0], address);
    const std::string text = Evaluate(*browser, "document.body.innerText");
    EXPECT_NE(text.find("无法连接到服务器"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(text.find("server error body"), std::string::npos) << text;
    EXPECT_TRUE(log.completed.empty())
        << "neither WebKit's error page nor the offline page completes";
    EXPECT_EQ(browser->get_LocationURL(), address) << "the area still stands for its address";
    // An empty std::function converts to false, so the rows with nullptr end here.
    if (!c.mend) continue;

    c.mend(server);
    // Taken after the mending and before the click, so a higher count later means that the page
    // was fetched from the server again.
    const size_t requests = server.Requests().size();
    // The trailing 'clicked' is the value of the script. Without a retry button the call on null
    // would throw, and the text would start with "error: " instead.
    EXPECT_EQ(
        Evaluate(*browser, "document.querySelector('[data-launcher-retry]').click(); 'clicked'"),
        "clicked");
    // The 3 s are shorter than the 5 s until the first automatic retry, so the click has to be
    // what brings the page.
    ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(address); }, 3))
        << "the retry button brings the page back at once";
    EXPECT_GT(server.Requests().size(), requests);
    EXPECT_EQ(Evaluate(*browser, "document.body.innerText"), "the real page");
    EXPECT_EQ(log.offline.size(), 1u);
  }
}

TEST_F(OfflinePageTest, ThePageComesBackByItselfWhenTheServerDoes) {
  server_.SetRoute("/page.html", HtmlRoute(kRealPage));
  ASSERT_TRUE(server_.SetRefusing(true));
  const std::string address = server_.Url("/page.html");
  OfflineLog log;
  // Default settings, and no click anywhere in this test: the retry has to come from the timer.
  auto browser = OpenOffline(address, &log, OfflinePageSettings{});
  EXPECT_EQ(ShownReason(*browser, log, 5), "服务器拒绝了连接");
  ASSERT_TRUE(server_.SetRefusing(false));
  // The first retry is due 5 s after the failure.
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(address); }, 8));
  EXPECT_EQ(Evaluate(*browser, "document.body.innerText"), "the real page");
  // The refused attempt never reached the server as a request, so one successful load makes
  // exactly one.
  EXPECT_EQ(server_.RequestCount("/page.html"), 1);
}

TEST_F(OfflinePageTest, AFirstLoadWithASlowPictureSettlesAtTheLimitWithItsDocumentShown) {
  server_.SetRoute("/page.html", HtmlRoute(Page("", "the real page<img src=\"/slow.png\">")));
  // The held picture keeps the page's load event back while the document itself is already there
  // to be shown.
  server_.Hold("/slow.png");
  const std::string address = server_.Url("/page.html");
  OfflineLog log;
  OfflinePageSettings settings;
  settings.timeLimitSeconds = 1;
  settings.firstLoad = PageRecovery::FirstLoad::kSettlesAtLimit;
  auto browser = OpenOffline(address, &log, settings);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.settled > 0; }, 5));
  EXPECT_TRUE(log.completed.empty()) << "the picture is still loading";
  EXPECT_TRUE(log.offline.empty());
  EXPECT_EQ(Evaluate(*browser, "document.body.innerText"), "the real page");
  server_.Release("/slow.png");
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(address); }, kPageWait));
  // Longer than the 1 s limit, so a second settling or an offline page that came late would have
  // shown up by now.
  RunMainLoopFor(1.2);
  EXPECT_EQ(log.settled, 1);
  EXPECT_TRUE(log.offline.empty());
}

TEST_F(OfflinePageTest, TheOperatorsPageGetsTheReasonAndAddressAsValues) {
  ASSERT_TRUE(server_.SetRefusing(true));
  // WebKit escapes the quote and the brackets of the address; the
  // apostrophe stays as it is.
  const std::string address = server_.Url("/it's%22%3Cb%3E.html");
  OfflineLog log;
  OfflinePageSettings settings;
  // The listener keeps the latest event in `seen` as "state|reason|address". It also adds one
  // entry per event to `shown`, with the text that the reason element held at that moment, so a
  // state that passes quickly can still be checked afterwards.
  settings.page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
      "<body style=\"background:#00a0a0\"><p id=\"why\" data-launcher-reason></p>"
      "<p id=\"where\" data-launcher-address></p><a id=\"again\" data-launcher-retry>again</a>"
      "<script>document.addEventListener('launcher-offline', function (e) {"
      "  window.seen = e.detail.state + '|' + e.detail.reason + '|' + e.detail.address;"
      "  (window.shown = window.shown || []).push("
      "      e.detail.state + ':' + document.getElementById('why').textContent); });"
      "</script></body></html>";
  auto browser = OpenOffline(address, &log, settings);
  EXPECT_EQ(ShownReason(*browser, log, 5), "服务器拒绝了连接");
  EXPECT_EQ(Evaluate(*browser, "window.seen"), "offline|服务器拒绝了连接|" + address);
  EXPECT_EQ(Evaluate(*browser, "document.getElementById('why').textContent"), "服务器拒绝了连接");
  EXPECT_EQ(Evaluate(*browser, "document.getElementById('where').textContent"), address);
  // The one match is the page's own script. An address inserted as markup could have added a <b>
  // element and raised the count.
  EXPECT_EQ(Evaluate(*browser, "document.querySelectorAll('b, script').length"), "1");
  EXPECT_EQ(Evaluate(*browser, "getComputedStyle(document.body).backgroundColor"),
            "rgb(0, 160, 160)");
  // A page with an opaque origin reports the string "null".
  EXPECT_EQ(Evaluate(*browser, "location.origin"), "null")
      << "the page has no origin of the failed server's";

  // While a retry is on its way, the page says so.
  Evaluate(*browser, "document.getElementById('again').click(); 0");
  // rfind() with position 0 can match at the start alone, so it asks whether the text begins with
  // the state.
  ASSERT_TRUE(RunMainLoopUntil(
      [&] { return Evaluate(*browser, "window.seen").rfind("retrying|", 0) == 0; }, 5));
  // Read as the state changed: the refused retry may have failed already.
  EXPECT_EQ(Evaluate(*browser, "window.shown.indexOf('retrying:正在重新连接…') > 0"), "true")
      << Evaluate(*browser, "window.shown.join(' / ')");
  // The retry fails again: the same page, with its reason back.
  ASSERT_TRUE(RunMainLoopUntil(
      [&] { return Evaluate(*browser, "window.seen").rfind("offline|", 0) == 0; }, 5));
  EXPECT_EQ(log.offline.size(), 1u) << "the page shows already; it only gets the new reason";
}

TEST_F(OfflinePageTest, ALinkToADeadServerGetsTheOfflinePageForItsOwnAddress) {
  // The port belonged to a server that is gone when the inner block ends, so a connection to it is
  // refused.
  int closedPort = 0;
  {
    HttpTestServer gone;
    closedPort = gone.Port();
  }
  const std::string dead = "http://127.0.0.1:" + std::to_string(closedPort) + "/gone.html";
  server_.SetRoute("/page.html", HtmlRoute(Page("", "<a id=\"go\" href=\"" + dead + "\">go</a>")));
  const std::string address = server_.Url("/page.html");
  OfflineLog log;
  auto browser = OpenOffline(address, &log, OfflinePageSettings{});
  // The first page must load normally, so that the failure below belongs to the link and not to
  // the address the browser was opened with.
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(address); }, kPageWait));
  Evaluate(*browser, "document.getElementById('go').click(); 0");
  EXPECT_EQ(ShownReason(*browser, log, 5), "服务器拒绝了连接");
  // The whole list is compared: one entry, with the link's address and not that of the page
  // holding the link.
  EXPECT_EQ(log.offline, std::vector<std::string>{dead});
  EXPECT_EQ(Evaluate(*browser, "document.documentElement.getAttribute('data-address')"), dead);
}

}  // namespace
