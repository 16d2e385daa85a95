/*
 * Exercises the GTK desktop through its public interface on a private X server, with real X input
 * where a user would click or type. The test thread is the UI thread, so whatever the desktop
 * delivers arrives only while that thread runs its main loop, in PumpUntil, PumpFor or a modal
 * call. Calls that block in a loop of their own, such as a menu or a message box, are answered
 * from a second thread. Results of started programs come back through files that the tests poll.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/desktop.h"
#include "package/files.h"
#include "support/gtk/gtk_desktop_fixture.h"
#include "support/gtk/gtk_test_display.h"
#include "support/test_package.h"

namespace {

// The GTK desktop on this test's private X server.
class GtkDesktopTest : public GtkDesktopFixture {};

// What a file holds so far; "" while it does not exist.
std::string ReadIfPresent(const std::string& path) {
  std::string text;
  // No reason is asked for: a failed read looks like an empty file, and a caller polling with
  // PumpUntil tries again.
  ReadRegularFile(path, kMaxToolInputBytes, &text, nullptr);
  return text;
}


TEST_F(GtkDesktopTest, WorkAreaIsTheWholeScreenWithoutPanels) {
  ScreenRect work = desktop_->WorkArea();
  ScreenRect screen = desktop_->ScreenBounds();
  EXPECT_EQ(screen.width, 1920);
  EXPECT_EQ(screen.height, 1080);
  EXPECT_EQ(work.x, 0);
  EXPECT_EQ(work.y, 0);
  EXPECT_EQ(work.width, 1920);
  EXPECT_EQ(work.height, 1080);
}

TEST_F(GtkDesktopTest, PostedTasksRunOnTheUiThreadInOrder) {
  const std::thread::id ui = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<bool> allOnUi = true;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) {
      // `i` is captured by value, since the loop has moved on or ended by the time the task runs.
      desktop_->PostTask([&, i] {
        if (std::this_thread::get_id() != ui) allOnUi = false;
        order.push_back(i);
      });
    }
  });
  // The UI thread is blocked here while the worker posts, so PostTask must queue and return
  // without waiting for its task to run.
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 5; }, 5000));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(allOnUi);
}

TEST_F(GtkDesktopTest, StartProcessRunsADetachedProgram) {
  TempDir dir;
  const std::string marker = dir.File("started");
  std::string why;
  // With "sh -c", the argument after the script becomes $0. The marker then holds "arg 1" and a
  // newline, which shows that the argument with a space arrived as one piece.
  ASSERT_TRUE(desktop_->StartProcess({"/bin/sh", "-c", "echo \"$0\" > " + marker, "arg 1"}, &why))
      << why;
  // Waits for the text and not just for the file, because the shell creates the file before echo
  // writes to it.
  ASSERT_TRUE(PumpUntil([&] { return ReadIfPresent(marker) == "arg 1\n"; }, 10000));

  // A program that cannot be started must be reported by the call itself, with a reason; an empty
  // command is refused as well.
  EXPECT_FALSE(desktop_->StartProcess({dir.File("missing")}, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(desktop_->StartProcess({}, &why));
}

TEST_F(GtkDesktopTest, OpenAddressStartsTheDefaultHandlerForItsScheme) {
  // A handler of our own for a scheme of our own, found through the XDG
  // folders as the desktop finds any handler.
  TempDir dir;
  const std::string received = dir.File("received");
  const std::string script = dir.File("handler.sh");
  // The stream is a temporary, closed at the end of the statement, so the script is complete
  // before anything runs it. Its printf adds no newline, and the result can be compared with the
  // address as it stands.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > " << received << "\n";
  chmod(script.c_str(), 0755);
  mkdir(dir.File("data").c_str(), 0755);
  mkdir(dir.File("data/applications").c_str(), 0755);
  std::ofstream(dir.File("data/applications/probe-handler.desktop"))
      << "[Desktop Entry]\nType=Application\nName=Probe\nExec=" << script
      << " %u\nMimeType=x-scheme-handler/launcherprobe;\n";
  mkdir(dir.File("config").c_str(), 0755);
  std::ofstream(dir.File("config/mimeapps.list"))
      << "[Default Applications]\nx-scheme-handler/launcherprobe=probe-handler.desktop\n";
  // Both variables must point to the folders made here before OpenAddress looks for a handler.
  setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);

  // The & would cut the address short if it passed through a shell unquoted.
  const std::string address = "launcherprobe://host/path?a=1&b=2";
  ASSERT_TRUE(desktop_->OpenAddress(address));
  EXPECT_TRUE(PumpUntil([&] { return ReadIfPresent(received) == address; }, 10000))
      << ReadIfPresent(received);
  EXPECT_FALSE(desktop_->OpenAddress(""));
}

TEST_F(GtkDesktopTest, PopupMenuAnswersTheItemClickedAtItsPoint) {
  // The menu opens with its top-left corner at the point; its first item
  // lies just below and right of it.
  std::future<ProcessResult> clicker = std::async(std::launch::async, [this] {
    SleepMs(700);
    // The menu opens at (300, 200), so this point lies 30 pixels right of its corner and 12 below
    // it, within the first item.
    return session_->XdoTool({"mousemove", "330", "212", "click", "1"});
  });
  int chosen = desktop_->ShowPopupMenu({"First", "Second"}, {300, 200});
  EXPECT_EQ(clicker.get().exitStatus, 0);
  EXPECT_EQ(chosen, 0);

  std::future<ProcessResult> dismisser = std::async(std::launch::async, [this] {
    SleepMs(700);
    return session_->XdoTool({"key", "Escape"});
  });
  // A menu closed without a choice answers -1, which cannot be mistaken for an item's index.
  EXPECT_EQ(desktop_->ShowPopupMenu({"Only"}, {500, 500}), -1);
  dismisser.get();
}

// Shows an OK/Cancel box captioned `caption` and answers it with `keys`.
MessageAnswer AnswerMessage(Desktop& desktop, const XvfbSession& session,
                            const std::string& caption, const std::vector<std::string>& keys) {
  // ShowMessage blocks the calling thread until the box is answered, so the keys are sent from
  // here. The caption is anchored at both ends to match the whole title.
  std::future<void> answerer = std::async(std::launch::async, [&] {
    std::vector<unsigned long> found = session.FindWindows("^" + caption + "$", true, 10000);
    if (found.empty()) return;
    std::string id = std::to_string(found[0]);
    // Key presses go to the window with the focus, so the box gets it before they are sent.
    session.XdoTool({"windowfocus", "--sync", id});
    SleepMs(300);
    std::vector<std::string> args = {"key", "--delay", "150"};
    args.insert(args.end(), keys.begin(), keys.end());
    session.XdoTool(args);
  });
  MessageAnswer answer = desktop.ShowMessage("Quit?", caption, MessageButtons::kOkCancel, nullptr);
  // Waits for the helper thread, which uses this function's arguments by reference.
  answerer.get();
  return answer;
}

TEST_F(GtkDesktopTest, MessageBoxPreselectsCancel) {
  EXPECT_EQ(AnswerMessage(*desktop_, *session_, "probe-enter", {"Return"}), MessageAnswer::kCancel);
  EXPECT_EQ(AnswerMessage(*desktop_, *session_, "probe-escape", {"Escape"}), MessageAnswer::kCancel);
  // OK sits beside the preselected Cancel.
  EXPECT_EQ(AnswerMessage(*desktop_, *session_, "probe-ok", {"Right", "Return"}), MessageAnswer::kOk);
}

// Filled by the icon's handler: `events` keeps the order of arrival, `last` the point of the
// latest event.
struct TrayLog {
  std::vector<TrayEvent> events;
  ScreenPoint last;
};

TEST_F(GtkDesktopTest, TrayIconReportsClicksFromTheNotificationArea) {
  std::string why;
  ASSERT_TRUE(session_->StartTrayHost(&why)) << why;
  // Declared before the icon whose handler refers to it, and so destroyed after it.
  TrayLog log;
  const std::string png = MakeTestPng(22, 22, true);
  std::unique_ptr<TrayIcon> icon = desktop_->AddTrayIcon(
      {png.begin(), png.end()}, "probe tray icon", [&](TrayEvent e, ScreenPoint at) {
        log.events.push_back(e);
        log.last = at;
      });
  ASSERT_TRUE(PumpUntil([&] { return icon->IsEmbedded(); }, 10000));
  std::vector<unsigned long> found = session_->FindWindows("^probe tray icon$", false, 5000);
  ASSERT_FALSE(found.empty());
  const std::string id = std::to_string(found[0]);
  // The icon handles its clicks on this thread, so the loop has to keep running while xdotool
  // works.
  XdoToolPumping(*session_, {"mousemove", "--window", id, "10", "10", "click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 1; }, 5000));
  EXPECT_EQ(log.events[0], TrayEvent::kLeftUp);
  WindowGeometry where = session_->Geometry(found[0]);
  // The handler gets screen coordinates: the icon window's corner plus the 10 pixels clicked
  // within it.
  EXPECT_EQ(log.last.x, where.x + 10);
  EXPECT_EQ(log.last.y, where.y + 10);

  // Past the double-click time, so the pair does not pair up with the click
  // before it.
  PumpFor(800);
  log.events.clear();
  XdoToolPumping(*session_, {"click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 3; }, 5000));
  // A double-click arrives as three events: the first release, the double-click at the second
  // press, then the second release.
  EXPECT_EQ(log.events, (std::vector<TrayEvent>{TrayEvent::kLeftUp, TrayEvent::kLeftDoubleClick,
                                                TrayEvent::kLeftUp}));

  PumpFor(800);
  log.events.clear();
  XdoToolPumping(*session_, {"click", "3"});
  ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 1; }, 5000));
  EXPECT_EQ(log.events[0], TrayEvent::kRightUp);

  icon.reset();
  // Gives the loop time to carry out the removal before the window is looked for.
  PumpFor(300);
  EXPECT_TRUE(session_->FindWindows("^probe tray icon$", true, 0).empty());
  session_->StopTrayHost();
}

TEST_F(GtkDesktopTest, TrayIconWithoutNotificationAreaSaysItIsUnavailable) {
  // A precondition: this X selection belongs to the notification area of screen 0, and with an
  // owner the icon could be embedded.
  ASSERT_FALSE(session_->SelectionOwned("_NET_SYSTEM_TRAY_S0"));
  std::vector<TrayEvent> events;
  std::unique_ptr<TrayIcon> icon = desktop_->AddTrayIcon(
      {}, "lonely icon", [&](TrayEvent e, ScreenPoint) { events.push_back(e); });
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }, 2000));
  EXPECT_EQ(events, std::vector<TrayEvent>{TrayEvent::kUnavailable});
  EXPECT_FALSE(icon->IsEmbedded());
}

}  // namespace
