// The stand-in page that the Win32 windows' tests host in place of the
// browser control: its navigations complete in the control's order, a
// listener may destroy it from inside an event, and script calls reach the
// external object and the page's functions as the bridge's tests expect.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/win32/stand_in_browser.h"
#include "browser/win32/web_page.h"

namespace {

struct EventLog : IWebBrowserEvents {
  std::vector<std::string> lines;
  // Points at the fixture's own pointer, so the listener can destroy the browser while that
  // browser is still delivering an event to it. Null means the log only records.
  std::unique_ptr<CStandInBrowser>* destroyOn = nullptr;
  std::string destroyAt;
  void Add(const std::string& line) {
    // The line is stored before the browser may be destroyed, so the event that triggered the end
    // is the last one in the log.
    lines.push_back(line);
    if (destroyOn && line == destroyAt) destroyOn->reset();
  }
  void BeforeNavigate2(CWebBrowser&, const std::string& a) override { Add("before " + a); }
  void MainFrameNavigate(CWebBrowser&, const std::string& a) override { Add("main " + a); }
  void NavigateComplete2(CWebBrowser&, const std::string& a) override { Add("complete " + a); }
  void DocumentComplete(CWebBrowser&, const std::string& a) override { Add("document " + a); }
  void OfflinePageShown(CWebBrowser&, const std::string& a) override { Add("offline " + a); }
};

struct RecordingExternal : IExternalObject {
  std::vector<std::vector<ScriptValue>> calls;
  void JsCallClient(const std::vector<ScriptValue>& arguments) override { calls.push_back(arguments); }
};

class StandInBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    // The callback writes into the fixture, which outlives the browser because TearDown resets the
    // browser first.
    browser_ = std::make_unique<CStandInBrowser>(
        [this](const std::string& line) { recorded_.push_back(line); });
    ASSERT_TRUE(browser_->Create("", true, {10, 20, 110, 120}, parent_, 150));
  }
  void TearDown() override {
    // The browser goes before its parent, since destroying a window also destroys its children. If
    // a test has already destroyed the browser, the reset does nothing.
    browser_.reset();
    DestroyWindow(parent_);
  }
  // Runs the messages the navigations posted.
  static void Pump() {
    // The loop ends once the queue is empty, so it never waits; messages posted while others are
    // being dispatched are still handled.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

  HWND parent_ = nullptr;
  std::unique_ptr<CStandInBrowser> browser_;
  std::vector<std::string> recorded_;
};

TEST_F(StandInBrowserTest, NavigationsCompleteInTheControlsOrderFromTheMessageLoop) {
  EventLog log;
  browser_->Advise(&log);
  // Both navigations are queued before any message runs. The expected list shows that they do not
  // mix: all four events of about:blank come before the first one of the game's address.
  browser_->Navigate("about:blank");
  browser_->Navigate("http://127.0.0.1/game");
  EXPECT_TRUE(log.lines.empty()) << "events run from the message loop, not inside Navigate";
  Pump();
  const std::vector<std::string> expected = {
      "before about:blank",           "main about:blank",           "complete about:blank",
      "document about:blank",         "before http://127.0.0.1/game", "main http://127.0.0.1/game",
      "complete http://127.0.0.1/game", "document http://127.0.0.1/game"};
  EXPECT_EQ(log.lines, expected);
  EXPECT_EQ(browser_->get_LocationURL(), "http://127.0.0.1/game");
  EXPECT_EQ(recorded_.front(), "create 150");
  EXPECT_EQ(recorded_.back(), "navigate http://127.0.0.1/game");
}

TEST_F(StandInBrowserTest, AListenerThatDestroysTheHostEndsTheNavigationThere) {
  EventLog first, second;
  first.destroyOn = &browser_;
  first.destroyAt = "main http://127.0.0.1/marked";
  // Listeners hear an event in the order they were added. Both see the before event, then the
  // first one destroys the browser during main, so the second must never hear main. Swapping these
  // two lines would change what the second log holds.
  browser_->Advise(&first);
  browser_->Advise(&second);
  browser_->Navigate("http://127.0.0.1/marked");
  Pump();
  EXPECT_EQ(browser_, nullptr);
  EXPECT_EQ(first.lines.back(), "main http://127.0.0.1/marked");
  EXPECT_EQ(second.lines, std::vector<std::string>{"before http://127.0.0.1/marked"});
}

TEST_F(StandInBrowserTest, ANavigateErrorShowsTheOfflinePageOnlyWhenTheOwnerEnabledIt) {
  EventLog log;
  browser_->Advise(&log);
  // Without EnableOfflinePage the error is dropped, not stored: the log later holds one offline
  // line, from the second error alone.
  browser_->FireNavigateError("http://127.0.0.1:1/");
  EXPECT_TRUE(log.lines.empty());
  ASSERT_TRUE(browser_->EnableOfflinePage({}));
  browser_->FireNavigateError("http://127.0.0.1:1/");
  EXPECT_EQ(log.lines, std::vector<std::string>{"offline http://127.0.0.1:1/"});
}

TEST_F(StandInBrowserTest, ScriptCallsReachTheExternalObjectAndThePagesFunctions) {
  RecordingExternal external;
  // No external object is set yet, so this call is lost and not delivered later; the single
  // recorded call below is the one with two arguments.
  browser_->FireScriptCall({ScriptValue::Number(1)});
  browser_->SetExternalObject(&external);
  browser_->FireScriptCall({ScriptValue::Number(4), ScriptValue::String("name")});
  ASSERT_EQ(external.calls.size(), 1u);
  EXPECT_EQ(external.calls[0].size(), 2u);

  CWebPage page;
  // A page that is not bound to a browser refuses the call and keeps the reason in LastError.
  EXPECT_FALSE(page.CallScriptFunction("ClientCallJs", "2,10,20"));
  EXPECT_EQ(page.LastError(), "JSCall Error:\nNULL pointer");
  ASSERT_TRUE(page.BindBrowser(browser_.get()));
  bool answered = false;
  // Empty pieces of the argument list are dropped: "2,,10,20," reaches the function as the three
  // arguments 2, 10 and 20, which the recorded line below confirms.
  EXPECT_TRUE(page.CallScriptFunction("ClientCallJs", "2,,10,20,",
                                      [&](const PageCallResult& r) { answered = r.ok; }));
  // The answer has already arrived without a Pump, so the flag captured by reference is still
  // alive when it is set.
  EXPECT_TRUE(answered);
  EXPECT_EQ(recorded_.back(), "call ClientCallJs 2,10,20");
}

}  // namespace
