// The host over the system's browser control, as far as Wine runs the
// control: it is made and activated in place, navigations start and reach
// a real server on 127.0.0.1, BeforeNavigate2 turns away addresses no
// browser loads, a listener may destroy the host when the page navigates,
// and a failed navigation leads to the offline decision. Wine has no HTML
// engine for the control, so no document completes and no script runs
// here: docs/windows-check.md lists what a real Windows machine must show.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/win32/web_browser_control.h"
#include "support/http_test_server.h"

namespace {

struct EventLog : IWebBrowserEvents {
  std::vector<std::string> lines;
  std::function<void(const std::string&)> onLine;
  void Add(const std::string& line) {
    lines.push_back(line);
    if (onLine) onLine(line);
  }
  void BeforeNavigate2(CWebBrowser&, const std::string& a) override { Add("before " + a); }
  void MainFrameNavigate(CWebBrowser&, const std::string& a) override { Add("main " + a); }
  void NavigateComplete2(CWebBrowser&, const std::string& a) override { Add("complete " + a); }
  void DocumentComplete(CWebBrowser&, const std::string& a) override { Add("document " + a); }
  void OfflinePageShown(CWebBrowser&, const std::string& a) override { Add("offline " + a); }
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// Runs the thread's messages until `done` holds or `seconds` have passed;
// answers whether it holds. Bounded, never a measure of speed.
bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

class WebBrowserControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    browser_ = std::make_unique<CWebBrowserControl>();
    ASSERT_TRUE(browser_->Create("", true, {10, 20, 310, 220}, parent_, 170))
        << "CoCreateInstance(CLSID_WebBrowser) and in-place activation";
    browser_->Advise(&log_);
  }
  void TearDown() override {
    browser_.reset();
    DestroyWindow(parent_);
  }

  HWND parent_ = nullptr;
  std::unique_ptr<CWebBrowserControl> browser_;
  EventLog log_;
  HttpTestServer server_;
};

TEST_F(WebBrowserControlTest, IsAChildWindowWithTheControlInside) {
  HWND window = browser_->Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), parent_);
  EXPECT_EQ(GetDlgCtrlID(window), 170);
  EXPECT_EQ(browser_->ControlId(), 170);
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 310);
  EXPECT_EQ(rect.bottom, 220);
  EXPECT_FALSE(browser_->Create("", true, {0, 0, 10, 10}, parent_, 171))
      << "a host has one window";
  browser_->MoveTo({0, 0, 100, 50});
  GetClientRect(window, &rect);
  EXPECT_EQ(rect.right, 100);
  EXPECT_EQ(rect.bottom, 50);
}

TEST_F(WebBrowserControlTest, ANavigationReachesTheServerAndItsOwnerInOrder) {
  server_.SetBody("/game", "<html><body>game</body></html>");
  const std::string address = server_.Url("/game");
  browser_->Navigate(address);
  ASSERT_TRUE(PumpUntil([&] { return server_.RequestCount("/game") > 0; }))
      << "the request reached the server";
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("main " + address); }));
  ASSERT_GE(log_.lines.size(), 2u);
  EXPECT_EQ(log_.lines[0], "before " + address);
  EXPECT_EQ(log_.lines[1], "main " + address);
}

TEST_F(WebBrowserControlTest, AddressesNoBrowserLoadsAreTurnedAwayBeforeTheyStart) {
  server_.SetBody("/after", "<html></html>");
  const std::vector<std::string> refused = {"tencent://message/?uin=1", "mailto:a@example.com",
                                            "file:///C:/windows/win.ini", "steam://run/1"};
  for (const std::string& address : refused) browser_->Navigate(address);
  // A navigation that goes ahead afterwards: once its events arrived, the
  // refused ones had their turn.
  const std::string after = server_.Url("/after");
  browser_->Navigate(after);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("main " + after); }));
  for (const std::string& address : refused) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(log_.Has("before " + address));
    EXPECT_FALSE(log_.Has("main " + address));
  }
}

TEST_F(WebBrowserControlTest, AListenerMayDestroyTheHostWhenThePageNavigates) {
  // The launcher hands the game over this way: its page navigates to the
  // game's address and the owner ends the host there. That navigation
  // stops with it; the game page is not requested by the launcher's page.
  server_.SetBody("/hand-over", "<html></html>");
  server_.SetBody("/other", "<html></html>");
  const std::string address = server_.Url("/hand-over");
  log_.onLine = [&](const std::string& line) {
    if (line == "main " + address) browser_.reset();
  };
  browser_->Navigate(address);
  ASSERT_TRUE(PumpUntil([&] { return browser_ == nullptr; }));
  // Another host's request, made after the end, tells when the server has
  // seen what the ended host would have sent.
  CWebBrowserControl other;
  ASSERT_TRUE(other.Create("", true, {0, 0, 100, 100}, parent_, 171));
  other.Navigate(server_.Url("/other"));
  ASSERT_TRUE(PumpUntil([&] { return server_.RequestCount("/other") > 0; }));
  PumpUntil([] { return false; }, 1);
  EXPECT_EQ(server_.RequestCount("/hand-over"), 0);
  EXPECT_EQ(log_.lines.back(), "main " + address) << "nothing reached the owner afterwards";
}

TEST_F(WebBrowserControlTest, AFailedPageLeadsToTheOfflineDecisionAndIsTriedAgain) {
  ASSERT_TRUE(browser_->EnableOfflinePage({}));
  ASSERT_NE(browser_->Recovery(), nullptr);
  HttpTestRoute missing;
  missing.status = 404;
  missing.body = "gone";
  server_.SetRoute("/missing", missing);
  const std::string address = server_.Url("/missing");
  browser_->Navigate(address);
  ASSERT_TRUE(PumpUntil(
      [&] { return browser_->Recovery()->GetState() == PageRecovery::State::kOffline; }))
      << "NavigateError reached the recovery";
  EXPECT_EQ(browser_->Recovery()->FailedAddress(), address);
  EXPECT_EQ(browser_->Recovery()->Failures(), 1);
  EXPECT_FALSE(log_.Has("document " + address)) << "the failed page never completes";
  std::printf("measured: NavigateError for a 404 page gives \"%s\"\n",
              browser_->Recovery()->LastFailure().detail.c_str());
  // The failed address is tried again by itself, after the first retry
  // delay, as the page's own navigation. (The offline page itself is a
  // written document, which Wine's control never completes.)
  ASSERT_TRUE(PumpUntil([&] { return server_.RequestCount("/missing") >= 2; }))
      << "the retry reached the server";
  ASSERT_TRUE(PumpUntil([&] {
    return std::count(log_.lines.begin(), log_.lines.end(), "main " + address) >= 2;
  }));
  EXPECT_EQ(log_.lines.front(), "before " + address);
}

TEST_F(WebBrowserControlTest, WithoutTheOfflinePageAFailureIsLeftToTheControl) {
  HttpTestRoute missing;
  missing.status = 404;
  server_.SetRoute("/missing", missing);
  browser_->Navigate(server_.Url("/missing"));
  ASSERT_TRUE(PumpUntil([&] { return server_.RequestCount("/missing") > 0; }));
  EXPECT_EQ(browser_->Recovery(), nullptr);
  EXPECT_FALSE(log_.Has("offline " + server_.Url("/missing")));
}

TEST_F(WebBrowserControlTest, TheUIControllerSetsTheLookAndTheExternalObject) {
  struct Recording : IExternalObject {
    std::vector<std::vector<ScriptValue>> calls;
    void JsCallClient(const std::vector<ScriptValue>& arguments) override {
      calls.push_back(arguments);
    }
  } external;
  const struct {
    bool showScrollBars;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.showScrollBars);
    ASSERT_TRUE(browser_->AttachUIController(c.showScrollBars));
    EXPECT_FALSE(browser_->Look().show3DBorder);
    EXPECT_EQ(browser_->Look().showScrollBars, c.showScrollBars);
  }
  // The top document's external object reaches the owner's once set.
  IDispatch* dispatch = browser_->TopExternal();
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"JsCallClient")};
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  VARIANT argument;
  VariantInit(&argument);
  V_VT(&argument) = VT_I4;
  V_I4(&argument) = 6;
  DISPPARAMS parameters = {&argument, nullptr, 1, 0};
  ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr,
                             nullptr),
            S_OK);
  EXPECT_TRUE(external.calls.empty()) << "no external object set yet";
  browser_->SetExternalObject(&external);
  ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr,
                             nullptr),
            S_OK);
  ASSERT_EQ(external.calls.size(), 1u);
  ASSERT_EQ(external.calls[0].size(), 1u);
  EXPECT_EQ(external.calls[0][0].number, 6);
}

TEST_F(WebBrowserControlTest, PageCallsWithoutADocumentFailWithAReason) {
  // Wine's control never has a document: the call is answered, not lost.
  bool answered = false;
  PageCallResult outcome;
  EXPECT_TRUE(browser_->CallPageFunction("ClientCallJs", {"2", "640", "355"},
                                         [&](const PageCallResult& r) {
                                           answered = true;
                                           outcome = r;
                                         }));
  EXPECT_TRUE(answered);
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(outcome.error.empty());
  browser_->DestroyWindow();
  EXPECT_FALSE(browser_->CallPageFunction("ClientCallJs", {}, [](const PageCallResult&) {
    ADD_FAILURE() << "no answer without a window";
  }));
}

}  // namespace
