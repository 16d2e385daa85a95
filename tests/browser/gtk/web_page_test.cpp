// The script caller: calls into a real game page under Xvfb.

#include "browser/gtk/web_page.h"

#include <gtest/gtest.h>

#include "browser_host_fixture.h"

namespace {

constexpr char kNullPointerError[] = "JSCall Error:\nNULL pointer";

TEST(WebPage, UnboundCallerRecordsANullPointer) {
  CWebPage page;
  EXPECT_EQ(page.LastError(), "");
  bool called = false;
  EXPECT_FALSE(page.CallScriptFunction("ClientCallJs", "5,abc",
                                       [&](const PageCallResult&) { called = true; }));
  EXPECT_EQ(page.LastError(), kNullPointerError);
  EXPECT_FALSE(called);

  CWebPage other;
  CWebBrowser noView;
  EXPECT_FALSE(other.BindDocument(noView.get_Document())) << "a host without a view has none";
  EXPECT_EQ(other.LastError(), kNullPointerError);
  EXPECT_FALSE(other.CallScriptFunction("ClientCallJs", ""));
}

class ScriptCaller : public BrowserHost {};

TEST_F(ScriptCaller, BoundBeforeTheFirstCommitItReachesTheGamePage) {
  // The page answers what it received: how many arguments, and each one's
  // type and value.
  server_.SetBody("/game.html",
                  Page("<script>function ClientCallJs() {"
                       " var seen = [];"
                       " for (var i = 0; i < arguments.length; i++)"
                       "   seen.push(typeof arguments[i] + ':' + arguments[i]);"
                       " return arguments.length + '|' + seen.join('|'); }</script>",
                       "game"));
  const std::string game = server_.Url("/game.html");
  EventLog log;
  auto browser = std::make_unique<CWebBrowserEx>();
  ASSERT_TRUE(browser->Create("", true, {10, 20, 410, 320}, fixed_, 170));
  browser->Advise(&log);
  browser->Navigate("about:blank");
  ASSERT_TRUE(browser->AttachUIController(false));
  browser->ImportSavedCookies(game);
  browser->Navigate(game);
  browser->put_Silent(true);
  // As the game window does it: bound at once, long before the page is there.
  CWebPage page;
  ASSERT_TRUE(page.BindDocument(browser->get_Document()));
  ASSERT_TRUE(RunMainLoopUntil([&] { return log.Completed(game); }, kPageWait));

  const struct {
    const char* text;
    const char* seen;
  } cases[] = {
      {"5,,abc", "2|string:5|string:abc"},
      {",5,abc,", "2|string:5|string:abc"},
      {"", "0|"},
      {"1,2,3,4,5,6,7,8,9", "8|string:1|string:2|string:3|string:4|string:5|string:6|string:7|string:8"},
      {"');throw 1;(',\"x\"", "2|string:');throw 1;('|string:\"x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PageCallResult result;
    bool done = false;
    ASSERT_TRUE(page.CallScriptFunction("ClientCallJs", c.text, [&](const PageCallResult& r) {
      result = r;
      done = true;
    }));
    ASSERT_TRUE(RunMainLoopUntil([&] { return done; }, kPageWait));
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value.text, c.seen);
  }

  // A function the page lacks fails in the outcome; nothing is recorded.
  PageCallResult missing;
  bool done = false;
  ASSERT_TRUE(page.CallScriptFunction("NoSuchFunction", "1", [&](const PageCallResult& r) {
    missing = r;
    done = true;
  }));
  ASSERT_TRUE(RunMainLoopUntil([&] { return done; }, kPageWait));
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(page.LastError(), "");

  // Binding to nothing records the error and keeps the earlier binding.
  EXPECT_FALSE(page.BindDocument(std::nullopt));
  EXPECT_EQ(page.LastError(), kNullPointerError);
  EXPECT_TRUE(page.CallScriptFunction("ClientCallJs", "still"));
}

}  // namespace
