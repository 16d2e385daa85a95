// Browser hosts with real pages from a server on 127.0.0.1, under Xvfb.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "browser/gtk/browser_session.h"
#include "browser/gtk/jsc_values.h"
#include "browser/gtk/web_browser_ex.h"
#include "browser_host_fixture.h"
#include "package/package_writer.h"
#include "support/http_test_server.h"
#include "support/run_process.h"
#include "support/test_package.h"
#include "test_display.h"

namespace {

// The page and its frame share one event log: `before` gets the navigations of both, `mainFrame`
// those of the page, `completed` the finished loads. The frame replaces itself once loaded, so the
// log ends up with navigations that must appear in the first list and stay out of the other two.
TEST_F(BrowserHost, PageLoadsAndTheOwnerSeesItsNavigationsFramesIncluded) {
  server_.SetBody("/main.html", Page("<title>Main page</title><script>function go(to) { location.href = to; }</script>",
                                     "main<iframe src=\"/frame.html\"></iframe>"));
  // The frame moves on by itself once loaded: a navigation of the frame alone.
  server_.SetBody("/frame.html",
                  Page("", "frame<script>onload = function () { location.replace('/frame2.html'); };</script>"));
  server_.SetBody("/frame2.html", Page("", "frame 2"));
  const std::string main = server_.Url("/main.html");

  // This host is never given a view, so each call has to answer false or empty. Callers can
  // therefore try these methods early and test the answer, without first asking whether the host
  // was created.
  CWebBrowserEx early;
  EXPECT_FALSE(early.CallPageFunction("f", {})) << "no view yet";
  EXPECT_FALSE(early.AttachUIController(false));
  EXPECT_FALSE(early.get_Document()) << "no view, no document";

  EventLog log;
  auto browser = Open(main, &log);
  // Nothing committed yet: the document is there for callers to hold on
  // to, but has no address, and there is nothing to save.
  std::optional<CWebDocument> earlyDocument = browser->get_Document();
  // An assertion rather than an expectation, because the lines after it dereference the optional.
  // The object is kept and read again once the page has loaded.
  ASSERT_TRUE(earlyDocument);
  EXPECT_EQ(earlyDocument->Address(), "");
  EXPECT_EQ(browser->get_LocationURL(), "");
  EXPECT_FALSE(browser->SaveDocumentCookies());

  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(main); }, kPageWait));
  // Waited for separately: the frame asks for its second page from its own load handler, and
  // nothing ties that moment to the completion of the main page.
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.SawBefore(server_.Url("/frame2.html")); }, kPageWait));
  EXPECT_EQ(log.before.front(), "about:blank");
  EXPECT_TRUE(log.SawBefore(main));
  EXPECT_TRUE(log.SawBefore(server_.Url("/frame.html")));
  // Comparing the whole list catches a second completion of the page and a completion of
  // about:blank or of a frame alike.
  EXPECT_EQ(log.completed, std::vector<std::string>{main})
      << "the blank page left behind does not complete for the owner";
  // Only the last entry is compared, so an earlier commit of the blank page is allowed here, while
  // the completion list above allows none.
  EXPECT_EQ(log.committed.back(), main);

  EXPECT_EQ(browser->get_LocationURL(), main);
  std::optional<CWebDocument> document = browser->get_Document();
  ASSERT_TRUE(document);
  EXPECT_EQ(document->Address(), main);
  EXPECT_EQ(document->Title(), "Main page");
  // The same object answered an empty address before the load. It looks up the current page when
  // asked and keeps no copy from the time it was handed out.
  EXPECT_EQ(earlyDocument->Address(), main) << "the early document reaches the page loaded since";
  EXPECT_EQ(earlyDocument->Title(), "Main page");
  EXPECT_EQ(browser->ControlId(), 150);
  // The blank page may give way before its request goes out.
  auto pageOwn = [&log] {
    // Works on a copy, so the log itself keeps its blank entries, and each call reads the log
    // afresh: the first use sees one address, the use after the redirect sees three.
    std::vector<std::string> own = log.mainFrame;
    std::erase(own, "about:blank");
    return own;
  };
  EXPECT_EQ(pageOwn(), std::vector<std::string>{main})
      << "the frame's navigations are not the page's own";

  // The page itself moves on, and a server sends it further: both steps
  // are the page's own.
  server_.Redirect("/hop.html", "/landed.html");
  // The address that completes is the target of the redirect, so that is the one to wait for. The
  // list of the page's own navigations grows from the main page alone to main, hop, landed, in
  // that order.
  server_.SetBody("/landed.html", Page("", "landed"));
  const std::string landed = server_.Url("/landed.html");
  Call(*browser, "go", {"/hop.html"});
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(landed); }, kPageWait));
  EXPECT_EQ(pageOwn(), (std::vector<std::string>{main, server_.Url("/hop.html"), landed}));
}

// Visibility belongs to the host and not to the window around it: the page has to load while
// hidden, stay hidden when the window shows its children, and take its rectangle once shown.
TEST_F(BrowserHost, HiddenHostLoadsAndShowsOnlyWhenTold) {
  server_.SetBody("/page.html", Page("", "page"));
  const std::string page = server_.Url("/page.html");
  EventLog log;
  auto browser = Open(page, &log, nullptr, /*visible=*/false);
  // gtk_widget_show_all goes down through the children, so a host that did nothing against it
  // would become visible here. The check comes after the load, which also shows that loading does
  // not reveal the widget.
  gtk_widget_show_all(window_);  // as a window does when it shows its controls
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));
  EXPECT_FALSE(gtk_widget_get_visible(browser->Widget()));

  browser->Show(true);
  // Mapped says more than visible: the visible flag is set at once, while mapping also needs the
  // parents to be on screen. The short run after it gives GTK time to allocate, since sizes are
  // handed out from the main loop.
  ASSERT_TRUE(RunMainLoopUntil([&] { return gtk_widget_get_mapped(browser->Widget()); }, 5));
  GtkAllocation at;
  RunMainLoopFor(0.2);
  gtk_widget_get_allocation(browser->Widget(), &at);
  EXPECT_EQ(at.x, 10);
  EXPECT_EQ(at.y, 20);
  EXPECT_EQ(at.width, 400);
  EXPECT_EQ(at.height, 300);

  // The rectangle is left, top, right, bottom, not a position with a size: 250 - 50 gives a width
  // of 200 and 160 - 60 a height of 100, which are the numbers checked below.
  browser->MoveTo({50, 60, 250, 160});
  // The answer is not looked at, because after a timeout the checks below fail with the actual
  // numbers, which tell more than a bare false.
  RunMainLoopUntil([&] {
    gtk_widget_get_allocation(browser->Widget(), &at);
    return at.x == 50 && at.width == 200;
  }, 5);
  EXPECT_EQ(at.x, 50);
  EXPECT_EQ(at.y, 60);
  EXPECT_EQ(at.width, 200);
  EXPECT_EQ(at.height, 100);
}

// Ends every web process this test program started, as a crash would.
// Answers how many there were.
int KillOwnWebProcesses() {
  int killed = 0;
  // Linux keeps only the first 15 characters of a process name, so the 16 of WebKitWebProcess lose
  // the last one. With the full name nothing would match.
  for (const pid_t pid : OwnDescendantsNamed("WebKitWebProces")) {
    // Counts only the processes that could be signalled. One that has ended in the meantime makes
    // kill fail and is left out, so zero means that no crash was caused and the caller's test
    // would prove nothing.
    if (kill(pid, SIGKILL) == 0) ++killed;
  }
  return killed;
}

// Runs the crash twice, once in the middle of a load and once after it, and follows recovery by
// counting requests at the server. The counts add up over both passes, so each pass compares with
// the number it started from.
TEST_F(BrowserHost, PageComesBackWhenItsWebProcessEnds) {
  server_.SetBody("/page.html", Page("", "page"));
  const std::string page = server_.Url("/page.html");
  for (const bool visible : {false, true}) {
    SCOPED_TRACE(visible ? "a shown page that had loaded" : "a hidden page still on its way");
    const int before = server_.RequestCount("/page.html");
    EventLog log;
    // Held back so that the hidden page cannot finish before its process is killed. The hold stays
    // on during the repeated request and is lifted only after that one has been seen.
    if (!visible) server_.Hold("/page.html");
    auto browser = Open(page, &log, nullptr, visible);
    if (!visible) {
      // The first request has to be in before the kill. If the process died earlier, only one
      // request might ever arrive, and the wait below for a second one would run out.
      ASSERT_TRUE(RunMainLoopUntil([&] { return server_.RequestCount("/page.html") > before; },
                                   kPageWait));
    } else {
      ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));
    }
    ASSERT_GT(KillOwnWebProcesses(), 0);
    // One more than `before` is the original request, so the count must go past that: starting
    // from 0, the wait ends at 2.
    ASSERT_TRUE(RunMainLoopUntil([&] { return server_.RequestCount("/page.html") > before + 1; },
                                 kPageWait))
        << "the page is asked for again";
    server_.Release("/page.html");
    // The shown page completed once before the crash and completes again after it, which makes 2.
    // The hidden one was killed before it could complete, so only the repeated load counts, which
    // makes 1.
    ASSERT_TRUE(RunMainLoopUntil(
        [&] { return std::count(log.completed.begin(), log.completed.end(), page) ==
                     (visible ? 2 : 1); },
        kPageWait));
    EXPECT_EQ(browser->get_LocationURL(), page);
    // Shown now, the page is not loaded once more.
    const int requests = server_.RequestCount("/page.html");
    // Showing a host whose page has been reloaded must not trigger another load. As an absence
    // cannot be waited for, the loop runs a full second to give a stray request time to arrive.
    browser->Show(true);
    RunMainLoopFor(1.0);
    EXPECT_EQ(server_.RequestCount("/page.html"), requests);
  }
}

// The owner must hear of a failed load as one completion with the address it asked for, so that it
// is not left waiting for a page that never comes.
TEST_F(BrowserHost, FailedLoadCompletesOnceAsTheErrorPage) {
  int closedPort = 0;
  {
    // Starting a server and ending it at the closing brace yields a port number that was just free
    // to use and that it no longer listens on, so the connection is refused without a fixed port
    // being assumed.
    HttpTestServer gone;
    closedPort = gone.Port();
  }
  const std::string address = "http://127.0.0.1:" + std::to_string(closedPort) + "/x.html";
  EventLog log;
  auto browser = Open(address, &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return !log.completed.empty(); }, kPageWait));
  // The wait above ends at the first completion. The extra half second lets a second one arrive,
  // for instance one for the failure and one for the error page, and the exact list would then
  // differ.
  RunMainLoopFor(0.5);
  EXPECT_EQ(log.completed, std::vector<std::string>{address});
}

TEST_F(BrowserHost, ExternalObjectAnswersTheTopDocumentAndFramesOfItsSiteOnly) {
  // The page calls from its head, before anything else runs, the second
  // time with more arguments than are passed on. A frame of its own site
  // and one it writes itself call too; a frame of another site (the same
  // server under its other name) and the frame that one writes try every
  // way in. Once that frame is done, the page calls a last time: messages
  // arrive in the order they were sent, so everything before has arrived.
  const std::string port = std::to_string(server_.Port());
  server_.SetBody("/main.html",
                  Page("<script>window.external.JsCallClient(6, 'title \"x\"', true, null, "
                       "undefined, 2.5, {a: 1}, [1, 2]);"
                       "window.external.JsCallClient(function () {}, -7, '\xe4\xb8\xad', 4, 5, 6, 7, "
                       "'eighth', 'ninth', 'tenth');"
                       "addEventListener('message', function (e) {"
                       "  if (e.data === 'other site done') window.external.JsCallClient('last'); });"
                       "</script>",
                       "<iframe src=\"/frame.html\"></iframe>"
                       "<iframe srcdoc=\"<script>window.external.JsCallClient('written', "
                       "self.origin);</script>\"></iframe>"
                       "<iframe src=\"http://localhost:" + port + "/other.html\"></iframe>"));
  server_.SetBody("/frame.html",
                  Page("", "<script>window.external.JsCallClient('frame', location.host);</script>"));
  server_.SetBody("/other.html",
                  Page("<script>"
                       "function tryTo(f) { try { f(); } catch (e) {} }"
                       "tryTo(function () { window.external.JsCallClient(1); });"
                       "tryTo(function () { window.external.JsCallClient('frame', location.host); });"
                       "for (var name in {launcherExternal: 0, launcherOfflinePage: 0}) {"
                       "  tryTo(function () { window.webkit.messageHandlers[name].postMessage([1]); });"
                       "}"
                       "</script>",
                       "<iframe srcdoc=\"<script>window.external.JsCallClient('written', "
                       "self.origin);</script>\" "
                       "onload=\"parent.postMessage('other site done', '*')\"></iframe>"));
  RecordingExternal external;
  EventLog log;
  auto browser = Open(server_.Url("/main.html"), &log, &external);
  // Counts calls by the text of their first argument, which each page uses as a label. The check
  // for an empty call comes first because the label is read by index.
  auto arrived = [&](const std::string& first) {
    return std::count_if(external.calls.begin(), external.calls.end(), [&](const auto& call) {
      return !call.empty() && call[0].text == first;
    });
  };
  ASSERT_TRUE(RunMainLoopUntil([&] { return arrived("last") > 0; }, kPageWait));
  // The final message is ordered only against what the other site's frames sent. The page's own
  // frames load at their own pace and may call later, so they are waited for by themselves. If a
  // foreign call were counted here in place of one of them, the full comparison at the end would
  // still fail.
  ASSERT_TRUE(RunMainLoopUntil([&] { return arrived("frame") + arrived("written") >= 2; },
                               kPageWait));

  using T = ScriptValue::Type;
  // The head script runs before the body with its frames is parsed, so the first two calls are the
  // page's and their indexes are fixed. From the third on the order depends on how the frames
  // load.
  const std::vector<ScriptValue>& first = external.calls[0];
  ASSERT_EQ(first.size(), 8u);
  const T types[] = {T::kNumber, T::kString, T::kBoolean, T::kNull,
                     T::kUndefined, T::kNumber, T::kObject, T::kArray};
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first[i].type, types[i]);
  }
  EXPECT_EQ(first[0].number, 6);
  EXPECT_EQ(first[1].text, "title \"x\"");
  EXPECT_TRUE(first[2].boolean);
  EXPECT_EQ(first[5].number, 2.5);

  const std::vector<ScriptValue>& second = external.calls[1];
  // The page passes ten arguments, and the ninth and tenth are dropped without the call being
  // refused. The last one kept is at index 7.
  ASSERT_EQ(second.size(), static_cast<size_t>(kMaxExternalArguments)) << "the first eight only";
  EXPECT_EQ(second[0].type, T::kObject) << "a function";
  EXPECT_EQ(second[1].number, -7);
  EXPECT_EQ(second[2].text, "\xe4\xb8\xad");
  EXPECT_EQ(second[7].text, "eighth");

  std::vector<std::string> frames;
  // Turns each remaining call into one line of text. Values that are not strings are written as a
  // number in brackets, so the other site's bare call with 1 would show up as "(1)" instead of
  // vanishing from the comparison.
  for (size_t i = 2; i < external.calls.size(); ++i) {
    const std::vector<ScriptValue>& call = external.calls[i];
    std::string seen;
    for (const ScriptValue& value : call) {
      seen += (seen.empty() ? "" : " ") +
              (value.type == T::kString ? value.text : "(" + std::to_string(value.number) + ")");
    }
    frames.push_back(seen);
  }
  // Sorted because frames report in no fixed order; "last" then falls between "frame" and
  // "written". The written frame reports the page's own origin since a srcdoc document inherits
  // it, and a line naming localhost would mean that the other site got through.
  std::sort(frames.begin(), frames.end());
  EXPECT_EQ(frames, (std::vector<std::string>{"frame 127.0.0.1:" + port, "last",
                                              "written http://127.0.0.1:" + port}))
      << "nothing of the other site's frames arrived";
}

// The limit has to hold while the array is read, not only in the result: a page decides how long
// the array is, and converting a million elements first would cost the launcher time and memory.
TEST(ScriptValues, OnlyTheFirstArgumentsOfAHugeArrayAreRead) {
  JSCContext* context = jsc_context_new();
  // The length of -1 tells JavaScriptCore that the script text ends at its null character. The
  // value returned belongs to the caller, hence the unref calls at the end.
  JSCValue* array = jsc_context_evaluate(
      context, "Array.from({length: 1000000}, function (_, i) { return i; })", -1);
  const std::vector<ScriptValue> values = ScriptValuesFromJscArray(array);
  ASSERT_EQ(values.size(), static_cast<size_t>(kMaxExternalArguments));
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(values[i].type, ScriptValue::Type::kNumber);
    EXPECT_EQ(values[i].number, static_cast<double>(i));
  }
  // Has a length and an element 0 but is a plain object. Only a real array counts as an argument
  // list, so nothing is read from it.
  JSCValue* notArray = jsc_context_evaluate(context, "({length: 3, 0: 'a'})", -1);
  EXPECT_TRUE(ScriptValuesFromJscArray(notArray).empty());
  g_object_unref(notArray);
  g_object_unref(array);
  g_object_unref(context);
}

// The page first tries the raw channels, then the external object with the same array, then a long
// string, and last reports whether it could see window.webkit. Each attempt that may throw is
// wrapped, so that the script reaches its last call, which the test waits for.
TEST_F(BrowserHost, HugeCallsArriveCutAndPageScriptReachesNoMessageChannel) {
  // Ten million elements, posted to the channels by their names and handed
  // to the external object, then a string of four million characters. The
  // page then calls once more: calls arrive in order, so the huge ones have
  // been dealt with by then.
  server_.SetBody("/huge.html",
                  Page("<script>"
                       "var huge = new Array(10000000).fill(6);"
                       "var reached = typeof window.webkit;"
                       "function tryTo(f) { try { f(); } catch (e) {} }"
                       "for (var name in {launcherExternal: 0, launcherOfflinePage: 0}) {"
                       "  tryTo(function () { window.webkit.messageHandlers[name].postMessage(huge); });"
                       "}"
                       "tryTo(function () { window.external.JsCallClient.apply(null, huge); });"
                       "window.external.JsCallClient('long', 'x'.repeat(4 << 20));"
                       "window.external.JsCallClient('after', reached);"
                       "</script>", ""));
  RecordingExternal external;
  OfflinePageSettings offline;
  auto browser = std::make_unique<CWebBrowserEx>();
  ASSERT_TRUE(browser->Create("", true, {10, 20, 410, 320}, fixed_, 170));
  ASSERT_TRUE(browser->EnableOfflinePage(offline));
  browser->Navigate("about:blank");
  ASSERT_TRUE(browser->AttachUIController(false));
  // Set before the page is asked for, because the page calls from a script in its head and would
  // otherwise find no external object.
  browser->SetExternalObject(&external);
  browser->Navigate(server_.Url("/huge.html"));
  ASSERT_TRUE(RunMainLoopUntil(
      [&] { return !external.calls.empty() && external.calls.back()[0].text == "after"; },
      kPageWait));

  // The text is the page's own typeof answer, passed as a string. With window.webkit undefined the
  // two attempts on the channels throw inside tryTo and send nothing.
  EXPECT_EQ(external.calls.back()[1].text, "undefined") << "page script sees no channel";
  // Everything except the closing report. The long string must be the last of these, and once it
  // is taken off, at most the call with the huge array is left.
  std::vector<std::vector<ScriptValue>> calls(external.calls.begin(), external.calls.end() - 1);
  ASSERT_FALSE(calls.empty());
  ASSERT_EQ(calls.back().size(), 2u);
  EXPECT_EQ(calls.back()[0].text, "long");
  // The page sends 4 << 20, that is 4194304 characters. The call still arrives, with its text cut
  // to the limit, and the short argument beside it is untouched.
  EXPECT_EQ(calls.back()[1].text, std::string(kMaxExternalTextLength, 'x'));
  calls.pop_back();
  // The engine may refuse to spread ten million arguments at all.
  ASSERT_LE(calls.size(), 1u) << "no raw message became a call";
  for (const std::vector<ScriptValue>& call : calls) {
    // Runs once or not at all, depending on whether the engine accepted the spread. If it did, the
    // call must have been cut to the argument limit, with every kept element still 6.
    ASSERT_EQ(call.size(), static_cast<size_t>(kMaxExternalArguments));
    for (const ScriptValue& value : call) EXPECT_EQ(value.number, 6);
  }
}

// The page requests an image right after window.print() returns, so that request at the server
// proves that printing did not block the script. A timer looks for new windows in the meantime.
TEST_F(BrowserHost, PrintingOpensNothingAndThePageGoesOn) {
  server_.SetBody("/print.html",
                  Page("<script>onload = function () {"
                       " window.print(); new Image().src = '/printed'; };</script>", "print me"));
  // The toplevel windows of this process now; any other one that appears
  // (a print dialog) is noted and closed, so that the page goes on either way.
  struct Watch {
    // Only the addresses in this list are compared and the windows are never touched through it.
    // GTK hands over the list but not the windows, so freeing the list is all the cleanup needed.
    GList* known;
    int appeared = 0;
  } watch{gtk_window_list_toplevels()};
  // A timer rather than a check in the loop below, because a modal dialog runs a main loop of its
  // own: the code below would be stuck until it closed, while timers keep firing.
  const guint timer = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        GList* now = gtk_window_list_toplevels();
        for (GList* l = now; l; l = l->next) {
          // Skips windows that were there at the start and those that exist but are not shown. A
          // window that stays open is counted again at every tick, so only zero against non-zero
          // has a meaning.
          if (g_list_find(w->known, l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) {
            continue;
          }
          ++w->appeared;
          // A dialog gets the answer Cancel so that whoever waits for its response goes on; hiding
          // is enough for other windows.
          if (GTK_IS_DIALOG(l->data)) {
            gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
          } else {
            gtk_widget_hide(GTK_WIDGET(l->data));
          }
        }
        g_list_free(now);
        return G_SOURCE_CONTINUE;
      },
      &watch);
  const std::string page = server_.Url("/print.html");
  for (const bool controller : {false, true}) {
    SCOPED_TRACE(controller ? "a host with its controller" : "a plain host");
    // The request counts add up over both hosts, so the second one must push the count past what
    // the first left behind.
    const int before = server_.RequestCount("/printed");
    std::unique_ptr<CWebBrowser> browser;
    EventLog log;
    if (controller) {
      browser = Open(page, &log);
    } else {
      browser = std::make_unique<CWebBrowser>();
      ASSERT_TRUE(browser->Create("", true, {10, 20, 410, 320}, fixed_, 150));
      browser->Navigate(page);
    }
    EXPECT_TRUE(RunMainLoopUntil([&] { return server_.RequestCount("/printed") > before; },
                                 kPageWait));
    RunMainLoopFor(0.3);
    EXPECT_EQ(watch.appeared, 0) << "a window opened";
  }
  // The callback holds a pointer to `watch` and reads its list, so the timer has to go before the
  // list is freed and the variable ends.
  g_source_remove(timer);
  g_list_free(watch.known);
}

// Four links are followed 200 ms apart, two in the page and two in its frame, by script and by
// click. Ignoring one must cancel that navigation alone: no error page, no reload, no end to the
// page's script.
TEST_F(BrowserHost, LinksToOtherProgramsLeaveThePageAsItIs) {
  // The page follows links of schemes no browser loads, itself and in a
  // frame, then keeps reporting that its script runs.
  server_.SetBody("/links.html",
                  Page("", "<iframe id=\"f\" src=\"/frame.html\"></iframe>"
                           "<a id=\"steam\" href=\"steam://run/1\">play</a><script>"
                           "var steps = ["
                           "  function () { location.href = 'tencent://message/?uin=1'; },"
                           "  function () { document.getElementById('f').contentWindow.location ="
                           "                  'mailto:x@y'; },"
                           "  function () { document.getElementById('steam').click(); },"
                           "  function () { document.getElementById('f').contentDocument"
                           "                  .getElementById('qq').click(); }];"
                           "var n = 0;"
                           "function step() {"
                           "  if (n < steps.length) steps[n]();"
                           "  new Image().src = '/alive?' + n++;"
                           "  if (n <= steps.length) setTimeout(step, 200);"
                           "}"
                           "onload = step;"
                           "</script>"));
  server_.SetBody("/frame.html", Page("", "<a id=\"qq\" href=\"tencent://message/?uin=2\">qq</a>"));
  const std::string page = server_.Url("/links.html");
  EventLog log;
  auto browser = std::make_unique<CWebBrowserEx>();
  ASSERT_TRUE(browser->Create("", true, {10, 20, 410, 320}, fixed_, 150));
  browser->Advise(&log);
  ASSERT_TRUE(browser->EnableOfflinePage(OfflinePageSettings{}));
  browser->Navigate("about:blank");
  ASSERT_TRUE(browser->AttachUIController(false));
  // Capturing starts only after the setup, so the text searched below comes from this page. It is
  // fetched before the first assertion that can leave the test, so that the capture does not stay
  // on for later tests.
  testing::internal::CaptureStderr();
  browser->Navigate(page);
  // Steps 0 to 3 each follow a link and then report with their own number. The fifth run finds no
  // link left and reports 4, so this request shows that the script was still running after all
  // four.
  const bool ranOn = RunMainLoopUntil([&] { return server_.RequestCount("/alive?4") > 0; },
                                      kPageWait);
  RunMainLoopFor(0.5);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ranOn) << "the page's script stopped running\n" << said;
  EXPECT_EQ(browser->get_LocationURL(), page);
  EXPECT_EQ(log.completed, std::vector<std::string>{page});
  EXPECT_EQ(server_.RequestCount("/links.html"), 1) << "nothing loaded the page again";
  EXPECT_EQ(log.mainFrame.back(), page);
  // Four links give three different lines because two of them share a scheme. The message names
  // only the scheme and the host's control number, 150 as passed to Create, and not the rest of
  // the address.
  for (const char* line : {"launcher: page 150: ignored a link to a tencent: address\n",
                           "launcher: page 150: ignored a link to a mailto: address\n",
                           "launcher: page 150: ignored a link to a steam: address\n"}) {
    EXPECT_NE(said.find(line), std::string::npos) << line << " in:\n" << said;
  }
  EXPECT_EQ(said.find("failed"), std::string::npos) << said;
}

// Without a view a mute request is dropped and not remembered, so the host goes on answering
// false. With a view the value read back has to follow each change, including muting a second
// time.
TEST_F(BrowserHost, MutingIsTheViewsAndNothingWithoutOne) {
  CWebBrowser noView;
  noView.SetMuted(true);
  EXPECT_FALSE(noView.IsMuted());

  CWebBrowser browser;
  ASSERT_TRUE(browser.Create("", true, {10, 20, 410, 320}, fixed_, 170));
  EXPECT_FALSE(browser.IsMuted()) << "pages start with sound";
  for (bool muted : {true, false, true}) {
    SCOPED_TRACE(muted);
    browser.SetMuted(muted);
    EXPECT_EQ(browser.IsMuted(), muted);
  }
}

TEST_F(BrowserHost, WithoutAnExternalObjectPagesHaveNone) {
  server_.SetBody("/page.html",
                  Page("<script>function externalType() { return typeof window.external; }</script>", ""));
  EventLog log;
  auto browser = Open(server_.Url("/page.html"), &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(server_.Url("/page.html")); }, kPageWait));
  PageCallResult r = Call(*browser, "externalType");
  ASSERT_TRUE(r.ok) << r.error;
  // The page returns the result of typeof, so this is the word as a string and not a value of the
  // undefined type.
  EXPECT_EQ(r.value.text, "undefined");
}

// The page makes a single call, so one recorded call means one live connection. Were an earlier
// attachment still connected, the same call could be recorded twice.
TEST_F(BrowserHost, AttachingAgainReplacesTheConnection) {
  server_.SetBody("/page.html", Page("<script>window.external.JsCallClient(1);</script>", ""));
  const std::string page = server_.Url("/page.html");
  RecordingExternal external;
  EventLog log;
  auto browser = Open(page, &log, &external);
  ASSERT_TRUE(browser->AttachUIController(false));
  ASSERT_TRUE(browser->AttachUIController(true));
  EXPECT_FALSE(browser->UIController().ShowScrollBars()) << "true leaves the setting as it was";
  EXPECT_FALSE(browser->UIController().Show3DBorder());
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));
  // A duplicate might come after the completion event, so the loop runs on before the calls are
  // counted.
  RunMainLoopFor(0.5);
  EXPECT_EQ(external.calls.size(), 1u);
}

// The absence of a menu proves little by itself, as the click might have missed. So a plain host
// first shows that the same click opens a menu, and the page with the controller then reports that
// it received the click.
TEST_F(BrowserHost, ContextMenuNeverShowsWithTheController) {
  server_.SetBody("/page.html",
                  Page("<script>var rightClicks = 0; function clicks() { return String(rightClicks); }"
                       "document.addEventListener('contextmenu', function () { rightClicks++; });"
                       "</script><style>body{margin:0;height:100%}</style>",
                       "<p>text to click on</p>"));
  const std::string page = server_.Url("/page.html");

  {
    SCOPED_TRACE("a plain host shows the engine's menu: the check below can see one");
    auto plain = std::make_unique<CWebBrowser>();
    ASSERT_TRUE(plain->Create("", true, {10, 20, 410, 320}, fixed_, 150));
    EventLog log;
    plain->Advise(&log);
    plain->Navigate(page);
    ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));
    RunMainLoopFor(0.3);
    RightClickAt(100, 100);
    EXPECT_TRUE(RunMainLoopUntil([&] { return PopupMenuShowing(); }, 5));
    // Closes the menu again. Left open, it would be found by the second half of the test and be
    // blamed on the host with the controller.
    ProcessResult r = RunProcess({"/usr/bin/xdotool", "key", "Escape"});
    RunMainLoopUntil([&] { return !PopupMenuShowing(); }, 5);
  }

  EventLog log;
  auto browser = Open(page, &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));
  RunMainLoopFor(0.3);
  RightClickAt(100, 100);
  // A menu opens some time after the click, so the loop runs for a fixed second before its absence
  // is trusted.
  RunMainLoopFor(1.0);
  EXPECT_FALSE(PopupMenuShowing());
  PageCallResult clicks = Call(*browser, "clicks");
  EXPECT_EQ(clicks.value.text, "1") << "the click reached the page";
}

TEST_F(BrowserHost, ScrollBarsGoWhenFlaggedInFramesToo) {
  // The width the page loses to its vertical scroll bar, in the page and in
  // its frame.
  const std::string measure =
      "<script>function room(w) { return w.innerWidth - w.document.scrollingElement.clientWidth; }"
      "function bar() { return room(window) + ',' + room(frames[0]); }</script>";
  server_.SetBody("/tall.html",
                  Page(measure, "<iframe src=\"/frame.html\" width=\"200\" height=\"100\"></iframe>"
                                "<div style=\"height:3000px\">tall</div>"));
  server_.SetBody("/frame.html", Page("", "<div style=\"height:3000px\">tall frame</div>"));
  const std::string page = server_.Url("/tall.html");
  // The pass with the bars kept shows that the measurement can see a bar at all. This needs the
  // classic scroll bars that the test display switches on, since overlay bars would give 0 in both
  // passes.
  for (bool show : {true, false}) {
    SCOPED_TRACE(show ? "scroll bars kept" : "scroll bars hidden");
    EventLog log;
    auto browser = Open(page, &log, nullptr, true, show);
    ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));
    PageCallResult r = Call(*browser, "bar");
    ASSERT_TRUE(r.ok) << r.error;
    if (show) {
      const std::string& text = r.value.text;
      // The answer holds two widths, page first and frame second. For example, inner widths of 400
      // and 200 with client widths of 385 and 185 would give "15,15".
      const size_t comma = text.find(',');
      ASSERT_NE(comma, std::string::npos) << text;
      EXPECT_GT(std::stoi(text.substr(0, comma)), 0) << text << ": a bar takes room in the page";
      EXPECT_GT(std::stoi(text.substr(comma + 1)), 0) << text << ": and in the frame";
    } else {
      EXPECT_EQ(r.value.text, "0,0");
    }
  }
}

// Function names and arguments must reach the page as data. The strings below would break out of
// script text put together by joining, and several would then change the title, which is why the
// test reads the title afterwards.
TEST_F(BrowserHost, PageFunctionsGetTheirArgumentsAsValues) {
  server_.SetBody("/page.html",
                  Page("<script>function echo() { return arguments.length + ':' +"
                       " Array.prototype.join.call(arguments, '\\u0001'); }"
                       "function thrower() { throw new Error('boom'); }"
                       "function whoAmI() { return this === window ? 'window' : 'other'; }</script>",
                       "<iframe srcdoc=\"<script>function echo() { return 'frame'; }</script>\"></iframe>"));
  const std::string page = server_.Url("/page.html");
  EventLog log;
  auto browser = Open(page, &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));

  // Covers both kinds of quotes, backslashes and escapes, a closing script tag, a template
  // literal, line breaks including the two Unicode separators, characters outside ASCII, an empty
  // string, and a comma that must not split its argument.
  const std::vector<std::string> nasty = {
      "plain",
      "'); document.title = 'owned'; ('",
      "\"); document.title = \"owned\"; (\"",
      "back\\slash \\\\ \\u0041 \\x41",
      "</script><script>document.title='owned'</script>",
      "${document.title = 'owned'} `tick`",
      "line\nbreak\r\n\t\xe2\x80\xa8\xe2\x80\xa9 separators",
      "\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x8e\xae",
      "",
      "5,abc",
  };
  PageCallResult r = Call(*browser, "echo", nasty);
  ASSERT_TRUE(r.ok) << r.error;
  std::string expected = std::to_string(nasty.size()) + ":";
  // Rebuilds what the page's echo returns: the number of arguments, a colon, then the arguments
  // joined by the character U+0001, which none of them contains. The "10:" in front shows that the
  // empty string was passed and not dropped.
  for (size_t i = 0; i < nasty.size(); ++i) expected += (i ? "\x01" : "") + nasty[i];
  EXPECT_EQ(r.value.type, ScriptValue::Type::kString);
  EXPECT_EQ(r.value.text, expected) << "the main frame's function got every string unchanged";
  EXPECT_EQ(browser->GetTitle(), "") << "nothing ran as script";

  // With no arguments the page sees a count of 0 and not one undefined value. The frame has an
  // echo of its own that returns "frame", so this answer also shows which window was called.
  EXPECT_EQ(Call(*browser, "echo").value.text, "0:");
  EXPECT_EQ(Call(*browser, "whoAmI").value.text, "window");

  const struct {
    const char* name;
    const char* error;
  } failures[] = {
      {"undefinedFunction", "undefinedFunction"},
      {"thrower", "boom"},
      {"x'); document.title = 'owned'; ('", "not a function"},
  };
  // A failed call comes back as an error with the engine's text instead of a value. The third name
  // contains script: it is only looked up as a name, finds nothing callable, and leaves the title
  // alone.
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    PageCallResult failed = Call(*browser, f.name);
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.error.find(f.error), std::string::npos) << failed.error;
  }
  EXPECT_EQ(browser->GetTitle(), "");
}

// Both passes must end on the next page, so the navigation alone cannot tell them apart. What
// differs is who answers the question, which is seen from whether a handler connected after the
// host's is reached.
TEST_F(BrowserHost, SilentHostAnswersTheLeavePageQuestionItself) {
  server_.SetBody("/stay.html",
                  Page("<script>onbeforeunload = function (e) { e.preventDefault();"
                       " e.returnValue = 'stay'; return 'stay'; };</script>"
                       "<style>body{margin:0;height:100%}</style>", "<p>stay here</p>"));
  server_.SetBody("/next.html", Page("", "next"));
  const std::string stay = server_.Url("/stay.html");
  const std::string next = server_.Url("/next.html");
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "not silent");
    EventLog log;
    auto browser = Open(stay, &log);
    browser->put_Silent(silent);
    ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(stay); }, kPageWait));
    // The engine asks only on pages the user has touched.
    RunMainLoopFor(0.3);
    // The point 100, 100 lies inside the host, and a real click through the X server counts as the
    // user's touch where one made by page script would not.
    ProcessResult r = RunProcess({"/usr/bin/xdotool", "mousemove", "100", "100", "click", "1"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    RunMainLoopFor(0.3);
    // Whoever hears of the question after the host does answers "leave".
    int asked = 0;
    // Handlers of this signal run in the order they were connected, and the first to return TRUE
    // ends the emission. A silent host answers first and leaves the count at 0; otherwise the
    // question gets here and the count becomes 1.
    g_signal_connect(browser->View(), "script-dialog",
                     G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer count) {
                       ++*static_cast<int*>(count);
                       // Confirming means leaving the page, so the pass that is not silent reaches
                       // the next page too. Returning TRUE afterwards keeps WebKit from showing
                       // its own dialog.
                       webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
                       return TRUE;
                     }),
                     &asked);
    browser->Navigate(next);
    ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(next); }, kPageWait));
    EXPECT_EQ(asked, silent ? 0 : 1);
  }
}

// The tone is 4000 samples of one byte at 8000 a second, which makes the half second. The first
// size field is 36 + 4000 = 4036, as it leaves out the first 8 of the 4044 bytes. The page keeps
// the outcome of play() in a variable for the test to read.
TEST_F(BrowserHost, PagesMayStartSoundWithoutAClick) {
  // Half a second of a quiet tone as a WAV, played as soon as the page loads.
  server_.SetBody("/sound.html",
                  Page("<script>"
                       "function wav() { var n = 4000, b = new Uint8Array(44 + n), d = new DataView(b.buffer);"
                       " var s = function (o, t) { for (var i = 0; i < t.length; i++) b[o + i] = t.charCodeAt(i); };"
                       " s(0, 'RIFF'); d.setUint32(4, 36 + n, true); s(8, 'WAVEfmt ');"
                       " d.setUint32(16, 16, true); d.setUint16(20, 1, true); d.setUint16(22, 1, true);"
                       " d.setUint32(24, 8000, true); d.setUint32(28, 8000, true); d.setUint16(32, 1, true);"
                       " d.setUint16(34, 8, true); s(36, 'data'); d.setUint32(40, n, true);"
                       " for (var i = 0; i < n; i++) b[44 + i] = 128 + 20 * Math.sin(i / 4);"
                       " var t = ''; for (var i = 0; i < b.length; i++) t += String.fromCharCode(b[i]);"
                       " return 'data:audio/wav;base64,' + btoa(t); }"
                       "var outcome = 'pending';"
                       "function result() { return outcome; }"
                       "new Audio(wav()).play().then(function () { outcome = 'played'; },"
                       " function (e) { outcome = e.name; });"
                       "</script>", ""));
  const std::string page = server_.Url("/sound.html");
  // The promise from play() settles at some point after the load, so the page is asked again until
  // the answer is no longer "pending". After a timeout "pending" itself is returned and fails the
  // comparison.
  auto outcomeOf = [&](CWebBrowser& browser) {
    std::string outcome = "pending";
    RunMainLoopUntil([&] {
      outcome = Call(browser, "result").value.text;
      return outcome != "pending";
    }, kPageWait);
    return outcome;
  };

  EventLog log;
  auto browser = Open(page, &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));
  EXPECT_EQ(outcomeOf(*browser), "played");

  // A view with WebKit's default policies in the same session is refused,
  // so the check above can tell the difference.
  GtkWidget* plain = webkit_web_view_new_with_context(BrowserSession::Get().Context());
  // Placed at 420, to the right of the host, which ends at 410, so the two views do not overlap.
  gtk_fixed_put(GTK_FIXED(fixed_), plain, 420, 20);
  gtk_widget_set_size_request(plain, 100, 100);
  gtk_widget_show(plain);
  bool loaded = false;
  g_signal_connect(plain, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer done) {
    if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
  }), &loaded);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(plain), page.c_str());
  ASSERT_TRUE(RunMainLoopUntil([&] { return loaded; }, kPageWait));
  std::string refused = "pending";
  // Asks this view in the same way, but through WebKit directly because it has no host. Each round
  // sends one script and runs the main loop until its callback has answered, then looks whether
  // the outcome is settled.
  RunMainLoopUntil([&] {
    bool answered = false;
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(plain), "result()", -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* state = static_cast<std::pair<bool*, std::string*>*>(data);
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          // A script that failed gives no value. The text then stays "pending" and the outer loop
          // asks again.
          if (value) {
            char* text = jsc_value_to_string(value);
            *state->second = text;
            g_free(text);
            g_object_unref(value);
          }
          *state->first = true;
          // The pair was allocated for this one call so that both addresses fit into the single
          // data pointer. The callback runs once per call, so it is the place to free it.
          delete state;
        },
        new std::pair<bool*, std::string*>(&answered, &refused));
    RunMainLoopUntil([&] { return answered; }, 5);
    return refused != "pending";
  }, kPageWait);
  // The name of the error with which play() is rejected when the browser's policy forbids sound
  // without a user's action.
  EXPECT_EQ(refused, "NotAllowedError");
  gtk_widget_destroy(plain);
}

// In both parts the owner deletes the host while the host is still delivering an event, so after
// the callback the host must not touch its own members. Getting to the end of the test without a
// crash is the result looked for.
TEST_F(BrowserHost, OwnerMayDestroyTheHostFromInsideItsEvents) {
  server_.SetBody("/page.html",
                  Page("", "<script>onload = function () {"
                           " if (window.external) window.external.JsCallClient(1);"
                           " location.href = '/next.html?gameheader=1'; };</script>"));
  server_.SetBody("/next.html?gameheader=1", Page("", "next"));
  const std::string page = server_.Url("/page.html");
  {
    SCOPED_TRACE("closed on a navigation, as the launcher panel does");
    EventLog log;
    // Declared ahead of the callback, which captures it by reference and resets it later. The host
    // is assigned only after the callback has been set, so that no early navigation is missed.
    std::unique_ptr<CWebBrowserEx> browser;
    bool closed = false;
    log.onBefore = [&](CWebBrowser&, const std::string& address) {
      if (address.find("gameheader") != std::string::npos) {
        browser.reset();
        closed = true;
      }
    };
    browser = Open(page, &log);
    ASSERT_TRUE(RunMainLoopUntil([&] { return closed; }, kPageWait));
    // Gives work still queued for the deleted host, such as the rest of the load, time to run and
    // show any use of the freed object.
    RunMainLoopFor(0.5);
  }
  {
    SCOPED_TRACE("closed by the page's script call, as the game window does");
    EventLog log;
    RecordingExternal external;
    std::unique_ptr<CWebBrowserEx> browser;
    // Here the host goes away in the middle of a call made by the page, before the page gets to
    // the navigation that follows it in the same script.
    external.onCall = [&] { browser.reset(); };
    browser = Open(page, &log, &external);
    ASSERT_TRUE(RunMainLoopUntil([&] { return !browser; }, kPageWait));
    RunMainLoopFor(0.5);
  }
}

// One cookie ends with the session and one has an age of an hour; both must be on disk after
// saving. The file is then read through a second store object, so what is checked is the file's
// content and not the session's memory.
TEST_F(BrowserHost, DocumentCookiesGoToTheStoreInThePrivateFolder) {
  server_.SetBody("/cookies.html",
                  Page("<script>document.cookie = 'sess=s1; path=/';"
                       "document.cookie = 'keep=k1; max-age=3600; path=/';</script>",
                       "cookies"));
  const std::string page = server_.Url("/cookies.html");
  EventLog log;
  auto browser = Open(page, &log);
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(page); }, kPageWait));
  bool done = false, saved = false;
  // The return value says only that saving has begun. Whether it worked comes later through the
  // callback, so both variables are needed: one to end the wait, one for the outcome.
  ASSERT_TRUE(browser->SaveDocumentCookies([&](bool ok) {
    saved = ok;
    done = true;
  }));
  ASSERT_TRUE(RunMainLoopUntil([&] { return done; }, kPageWait));
  EXPECT_TRUE(saved);

  // Named after this executable, in the XDG data folder.
  const std::string folder = TestDataRoot() + "/data/browser_tests";
  const std::string path = BrowserSession::Get().CookieStorePath();
  EXPECT_EQ(path, folder + "/cookies.txt");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The folder must be closed to group and others, and the file below has to be as well, since the
  // cookies in it can stand for a login.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CookieStore store(path);
  std::string why;
  ASSERT_TRUE(store.Load(std::time(nullptr), &why)) << why;
  std::vector<StoredCookie> cookies = store.CookiesFor(page, std::time(nullptr));
  // Other tests of this process may have left cookies for 127.0.0.1 too.
  std::erase_if(cookies, [](const StoredCookie& c) { return c.name != "sess" && c.name != "keep"; });
  ASSERT_EQ(cookies.size(), 2u);
  for (const StoredCookie& c : cookies) {
    EXPECT_EQ(c.domain, "127.0.0.1");
    EXPECT_TRUE(c.hostOnly);
    // Checks the value of the session cookie only; for the other cookie both sides are "s1". The
    // next line covers both: the session cookie has no expiry time and the lasting one has.
    EXPECT_EQ(c.name == "sess" ? c.value : "s1", "s1");
    EXPECT_EQ(c.name == "sess", !c.expires) << c.name;
  }
  EXPECT_EQ(stat((TestDataRoot() + "/cache/browser_tests").c_str(), &st), 0);
}

// Runs a small program four times: set both cookies, read them, delete one, read again. Every page
// notes its cookies before changing them, so what a run reports is what the runs before it left
// behind.
TEST_F(BrowserHost, CookiesComeBackInTheNextProcess) {
  // Each step is a process of its own over the same XDG folders: the page
  // reports what `document.cookie` held when its first script ran.
  server_.SetBody("/set.html",
                  Page("<script>var atStart = document.cookie;"
                       "function cookiesAtStart() { return atStart; }"
                       "document.cookie = 'sess=s1; path=/';"
                       "document.cookie = 'keep=k1; max-age=3600; path=/';</script>", ""));
  server_.SetBody("/check.html",
                  Page("<script>var atStart = document.cookie;"
                       "function cookiesAtStart() { return atStart; }</script>", ""));
  server_.SetBody("/logout.html",
                  Page("<script>var atStart = document.cookie;"
                       "function cookiesAtStart() { return atStart; }"
                       "document.cookie = 'sess=; max-age=0; path=/';</script>", ""));
  // A folder of its own, so that cookies from other tests cannot appear in the exact comparisons
  // below.
  TempDir xdg;
  auto run = [&](const std::string& path) {
    ProcessResult r = RunProcess({COOKIE_PAGE_PATH, server_.Url(path)},
                                 {"DISPLAY=" + TestDisplayName(), "XDG_DATA_HOME=" + xdg.File("data"),
                                  "XDG_CACHE_HOME=" + xdg.File("cache")},
                                 60);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string key = "cookies-at-start: ";
    size_t at = r.out.find(key);
    // A missing report gets its own text, because an empty string is a valid answer: it means that
    // the page started without cookies.
    if (at == std::string::npos) return std::string("(no report)");
    // Takes the text between the key and the end of its line. With the key of 18 characters at 0
    // and the line break at 25, the length is 25 - 0 - 18 = 7, as in "keep=k1".
    std::string cookies = r.out.substr(at + key.size(), r.out.find('\n', at) - at - key.size());
    // The order of cookies is the engine's; sort them for the comparison.
    std::vector<std::string> parts;
    // Splits at "; ", so "sess=s1; keep=k1" is cut at 7 and goes on at 9. After the last part the
    // start is set to the full length, which ends the loop; an empty text gives no parts at all.
    for (size_t start = 0; start < cookies.size();) {
      size_t end = cookies.find("; ", start);
      parts.push_back(cookies.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? cookies.size() : end + 2;
    }
    std::sort(parts.begin(), parts.end());
    std::string sorted;
    for (const std::string& p : parts) sorted += (sorted.empty() ? "" : "; ") + p;
    return sorted;
  };
  // The data folder exists already, open to everyone, as an older launcher
  // or a person may have left it.
  const std::string folder = xdg.File("data/browser_cookie_page");
  ASSERT_EQ(mkdir(xdg.File("data").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // The mode given to mkdir is reduced by the process's umask, while chmod sets it exactly, so the
  // folder starts out at 0755 wherever the test runs.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  auto modeOf = [](const std::string& path) {
    struct stat st {};
    // A missing file answers 0. For the database files this means that one not there counts as not
    // readable by others, while the exact comparisons with 0600 and 0700 fail if the file or
    // folder is missing.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  };
  // Files of WebKit's cookie database that others could read (its journals
  // come and go).
  auto openDatabaseFiles = [&] {
    std::string open;
    for (const char* name : {"cookies.sqlite", "cookies.sqlite-journal", "cookies.sqlite-wal",
                             "cookies.sqlite-shm"}) {
      const unsigned mode = modeOf(folder + "/" + name);
      char octal[16];
      std::snprintf(octal, sizeof octal, "%o", mode);
      // Keeps the bits of group and others: 0644 & 077 is 044 and gets listed, 0600 & 077 is 0 and
      // does not. An empty result therefore means that none of the four files is open to anyone
      // else.
      if (mode & 077) open += std::string(name) + " " + octal + "; ";
    }
    return open;
  };

  // Empty although this page sets two cookies, because it reads them first. The modes checked next
  // show that the folder, which existed with 0755, was narrowed and not just used as it was.
  EXPECT_EQ(run("/set.html"), "");
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(folder + "/cookies.sqlite"), 0600u)
      << "WebKit's own persistent storage lives there too";
  EXPECT_EQ(openDatabaseFiles(), "");
  // A database an older launcher left readable to all is narrowed too.
  ASSERT_EQ(chmod((folder + "/cookies.sqlite").c_str(), 0644), 0);
  EXPECT_EQ(run("/check.html"), "keep=k1; sess=s1") << "the session cookie too";
  EXPECT_EQ(openDatabaseFiles(), "");
  // This page deletes the session cookie only after noting what it had, so both are still reported
  // here and the deletion shows in the next run.
  EXPECT_EQ(run("/logout.html"), "keep=k1; sess=s1");
  EXPECT_EQ(run("/check.html"), "keep=k1") << "a cookie the page deleted stays deleted";
  EXPECT_EQ(modeOf(folder + "/cookies.txt"), 0600u);
  EXPECT_EQ(modeOf(folder + "/cookies.sqlite"), 0600u);
  EXPECT_EQ(openDatabaseFiles(), "");
}

}  // namespace
