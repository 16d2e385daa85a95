/*
 * Gives browser tests a GTK window, a local HTTP server and a way to open hosts and wait for them.
 * Open creates a CWebBrowserEx inside the window, connects an EventLog and starts the navigation.
 * The test then runs the main loop until the log shows the expected address, and Call does the
 * same for the answer of a page function. The display must be started before the window is made,
 * which SetUp takes care of.
 */
#pragma once

// What the tests of browser hosts share: a window with a GtkFixed on the test
// display, a server on 127.0.0.1, hosts opened the way both owners open
// them, and recorders of what the host reports.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/gtk/web_browser_ex.h"
#include "support/http_test_server.h"
#include "support/run_process.h"
#include "test_display.h"

inline constexpr double kPageWait = 20;  // seconds; pages load in well under one here

struct EventLog : IWebBrowserEvents {
  std::vector<std::string> before, mainFrame, committed, completed;
  std::function<void(CWebBrowser&, const std::string&)> onBefore;
  void BeforeNavigate2(CWebBrowser& browser, const std::string& address) override {
    // Recorded before the handler runs, so a handler that looks at the log already finds this
    // address.
    before.push_back(address);
    if (onBefore) onBefore(browser, address);
  }
  void MainFrameNavigate(CWebBrowser&, const std::string& address) override {
    mainFrame.push_back(address);
  }
  void NavigateComplete2(CWebBrowser&, const std::string& address) override {
    committed.push_back(address);
  }
  void DocumentComplete(CWebBrowser&, const std::string& address) override {
    completed.push_back(address);
  }
  // Compares the full text of the address. Entries are not removed, so waiting for a second load
  // of the same address would succeed at once.
  bool Completed(const std::string& address) const {
    return std::find(completed.begin(), completed.end(), address) != completed.end();
  }
  bool SawBefore(const std::string& address) const {
    return std::find(before.begin(), before.end(), address) != before.end();
  }
};

struct RecordingExternal : IExternalObject {
  std::vector<std::vector<ScriptValue>> calls;
  std::function<void()> onCall;
  void JsCallClient(const std::vector<ScriptValue>& arguments) override {
    calls.push_back(arguments);
    // Runs after the arguments are stored, so the callback can read them as the last entry of
    // calls.
    if (onCall) onCall();
  }
};

inline std::string Page(const std::string& head, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + head + "</head><body>" + body +
         "</body></html>";
}

class BrowserHost : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(StartTestDisplay(&why)) << why;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(window_), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    gtk_widget_show_all(window_);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp failed, in which case the window may not exist.
    // Destroying it also destroys the GtkFixed inside.
    if (window_) gtk_widget_destroy(window_);
  }

  // Creates a host and loads `address` in it the way both owners do.
  std::unique_ptr<CWebBrowserEx> Open(const std::string& address, EventLog* log,
                                      IExternalObject* external = nullptr, bool visible = true,
                                      bool showScrollBars = false) {
    auto browser = std::make_unique<CWebBrowserEx>();
    EXPECT_TRUE(browser->Create("", visible, {10, 20, 410, 320}, fixed_, 150));
    // Connected before the first navigation, so events of the blank page land in the log too.
    // Tests therefore look for an address rather than count entries from zero.
    browser->Advise(log);
    browser->Navigate("about:blank");
    EXPECT_TRUE(browser->AttachUIController(showScrollBars));
    browser->SetExternalObject(external);
    // Has to come before the navigation, so that the first request can already carry the saved
    // cookies.
    browser->ImportSavedCookies(address);
    browser->Navigate(address);
    return browser;
  }

  // Calls a page function and waits for its outcome.
  PageCallResult Call(CWebBrowser& browser, const std::string& name,
                      const std::vector<std::string>& arguments = {}) {
    PageCallResult result;
    bool done = false;
    EXPECT_TRUE(browser.CallPageFunction(name, arguments, [&](const PageCallResult& r) {
      result = r;
      done = true;
    }));
    // The outcome comes through the main loop. On a timeout the failure is recorded and the caller
    // gets a default result.
    EXPECT_TRUE(RunMainLoopUntil([&] { return done; }, kPageWait)) << name;
    return result;
  }

  bool PopupMenuShowing() {
    GList* windows = gtk_window_list_toplevels();
    bool showing = false;
    for (GList* w = windows; w; w = w->next) {
      GtkWindow* window = GTK_WINDOW(w->data);
      if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP &&
          gtk_widget_get_mapped(GTK_WIDGET(window))) {
        showing = true;
      }
    }
    // Frees the list alone; the windows in it belong to GTK.
    g_list_free(windows);
    return showing;
  }

  // A real right click at a point of the screen (the window is at 0,0).
  void RightClickAt(int x, int y) {
    // Button 3 is the right one. Moving and clicking in one command keeps the two in order.
    ProcessResult r = RunProcess({"/usr/bin/xdotool", "mousemove", std::to_string(x),
                                  std::to_string(y), "click", "3"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  }

  // GoogleTest builds a new fixture for each test, so routes and request counts start fresh.
  HttpTestServer server_;
  GtkWidget* window_ = nullptr;
  GtkWidget* fixed_ = nullptr;
};
