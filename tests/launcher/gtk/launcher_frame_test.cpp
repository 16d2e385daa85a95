// The launcher frame as a real window on a private X server, with the fake
// desktop standing in for the notification area, menus and message boxes.
// gtest before Xlib, whose macros (None) clash with gtest's names.
#include <gtest/gtest.h>
// clang-format off
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
// clang-format on

#include "launcher/gtk/launcher_translucent_dlg.h"
#include "skin/gtk/skin_button.h"
#include "support/gtk/modal_run.h"
#include "support/fake_desktop.h"
#include "support/gtk/gtk_test_display.h"

namespace {

// The size matters to the position checks below: on a width of 1920 a 120 pixel frame is centred
// at x = 900. The pixel count must stay width times height.
Image Artwork() {
  Image image;
  image.width = 120;
  image.height = 80;
  image.pixels.assign(120 * 80, 0xFFCC2222u);
  return image;
}


// Notes that the frame ran the panel's initialisation, so a test can tell a panel that was merely
// constructed from one that was set up.
class PanelProbe : public CStandardDialog {
 public:
  using CStandardDialog::CStandardDialog;
  bool OnInitDialog() override {
    initialised = true;
    return true;
  }
  bool initialised = false;
};

// A panel with one button that counts its presses.
class ButtonPanel : public CStandardDialog {
 public:
  ButtonPanel(CLauncherTranslucentDlg* frame, Desktop& desktop)
      : CStandardDialog(frame), button(desktop) {}
  bool OnInitDialog() override {
    // The button is made here and not in the constructor because it needs the dialog's layer
    // widget as its parent. Its result becomes the result of the dialog's initialisation.
    return button.Create("", {10, 10, 40, 20}, GTK_WIDGET(GetLayer()), 203,
                         [this](int) { ++presses; });
  }
  CxSkinButton button;
  int presses = 0;
};

class LauncherFrameTest : public testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can rely on a working
  // display.
  void SetUp() override {
    std::string why;
    ASSERT_NE(GtkTestDisplay(&why), nullptr) << why;
    config_.notityTitle = "Probe launcher";
    // The title goes in as GBK bytes, while TrayMenuAsksBeforeQuitting expects the menu item in
    // UTF-8, so that test covers the conversion too.
    config_.notifyCloseTitle = "\xCD\xCB\xB3\xF6";  // "退出" in GBK
    config_.closeMsg = "Quit the launcher?";
  }

  // The context points into the fixture's desktop_ and config_. Tests keep the frame as a local of
  // the test body, so it is gone before the members it refers to.
  LauncherFrameContext Context() {
    LauncherFrameContext context;
    context.desktop = &desktop_;
    context.config = &config_;
    context.executablePath = "/opt/games/Probe Game.bin";
    context.iconPng = {1, 2, 3};  // not a picture: the window goes without
    context.createPanel = [this](CLauncherTranslucentDlg& frame) {
      auto panel = std::make_unique<PanelProbe>(&frame);
      // The plain pointer is taken before ownership goes to the caller. panel_ stays null until
      // the frame asks for its panel, and may be used just as long as the frame keeps that panel.
      panel_ = panel.get();
      return panel;
    };
    return context;
  }

  bool Shown(CLauncherTranslucentDlg& frame) {
    return PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(frame.GetWindow())); }, 5000);
  }
  // Waits a fixed 200 ms before looking, since polling would succeed at once on a window that is
  // about to appear. GTK's mapped state and the frame's own idea of its visibility must agree.
  bool Hidden(CLauncherTranslucentDlg& frame) {
    PumpFor(200);
    return !gtk_widget_get_mapped(GTK_WIDGET(frame.GetWindow())) && !frame.IsWindowVisible();
  }

  FakeDesktop desktop_;
  LauncherConfig config_;
  PanelProbe* panel_ = nullptr;
};

// The checks inside the script run while the dialog is modal; the last two run after it has ended,
// when the frame object still exists but its window and tray icon must be gone.
TEST_F(LauncherFrameTest, ShowsCentredWithItsPanelTrayIconAndTip) {
  CLauncherTranslucentDlg frame(Artwork(), Context());
  RunModalScript(frame, [&] {
    ASSERT_TRUE(Shown(frame));
    ASSERT_NE(panel_, nullptr);
    EXPECT_TRUE(panel_->initialised);
    EXPECT_EQ(panel_->GetTranslucentWindow(), &frame);
    EXPECT_STREQ(gtk_window_get_title(frame.GetWindow()), "Dialog");
    ScreenPoint at = frame.WindowPosition();
    EXPECT_EQ(at.x, (1920 - 120) / 2);
    // The height that counts here is 1040 and not 1080, which puts the frame at y = (1040 - 80) /
    // 2 = 480.
    EXPECT_EQ(at.y, (1040 - 80) / 2);
    ASSERT_NE(desktop_.Tray(), nullptr);
    EXPECT_EQ(desktop_.Tray()->tip, "Probe launcher");
    EXPECT_EQ(desktop_.Tray()->iconPng, (std::vector<uint8_t>{1, 2, 3}));
  });
  EXPECT_EQ(desktop_.Tray(), nullptr) << "the tray icon goes with the window";
  EXPECT_EQ(frame.GetWindow(), nullptr);
}

TEST_F(LauncherFrameTest, TrayClicksToggleTheLauncher) {
  CLauncherTranslucentDlg frame(Artwork(), Context());
  RunModalScript(frame, [&] {
    ASSERT_TRUE(Shown(frame));
    desktop_.ClickTray(TrayEvent::kLeftUp);
    EXPECT_TRUE(Hidden(frame));
    desktop_.ClickTray(TrayEvent::kLeftUp);
    EXPECT_TRUE(Shown(frame));
    // A double-click: release, double-click, release.
    desktop_.ClickTray(TrayEvent::kLeftUp);
    // From a shown frame the three events must end hidden, as three toggles do: hidden, shown,
    // hidden. If the double-click did nothing, the two releases would cancel out and leave the
    // frame shown.
    desktop_.ClickTray(TrayEvent::kLeftDoubleClick);
    desktop_.ClickTray(TrayEvent::kLeftUp);
    EXPECT_TRUE(Hidden(frame));
  });
}

// A hidden start still creates the window and the tray icon; the window is just not mapped, and it
// keeps out of the taskbar until the first click shows it.
TEST_F(LauncherFrameTest, HiddenStartShowsNothingUntilTheTrayIconIsUsed) {
  CLauncherTranslucentDlg frame(Artwork(), Context());
  frame.SetStartHidden(true);
  RunModalScript(frame, [&] {
    PumpFor(300);
    ASSERT_NE(frame.GetWindow(), nullptr);
    EXPECT_TRUE(Hidden(frame));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(frame.GetWindow()));
    ASSERT_NE(desktop_.Tray(), nullptr);

    desktop_.ClickTray(TrayEvent::kLeftUp);
    ASSERT_TRUE(Shown(frame));
    EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(frame.GetWindow())) << "taskbar entry back";
    // The first showing comes long after creation, so this checks that the position is still the
    // centred one when the window finally appears.
    EXPECT_EQ(frame.WindowPosition().x, (1920 - 120) / 2);
    EXPECT_EQ(frame.WindowPosition().y, (1040 - 80) / 2);
    desktop_.ClickTray(TrayEvent::kLeftUp);
    EXPECT_TRUE(Hidden(frame));
  });
}

// With no notification area there would be no icon to click and a hidden launcher could not be
// reached, so the kUnavailable event has to bring the frame up in spite of the hidden start.
TEST_F(LauncherFrameTest, HiddenStartWithoutNotificationAreaShowsTheLauncher) {
  CLauncherTranslucentDlg frame(Artwork(), Context());
  frame.SetStartHidden(true);
  RunModalScript(frame, [&] {
    EXPECT_TRUE(Hidden(frame));
    desktop_.ClickTray(TrayEvent::kUnavailable);
    EXPECT_TRUE(Shown(frame));
  });
}

TEST_F(LauncherFrameTest, TrayMenuAsksBeforeQuitting) {
  CLauncherTranslucentDlg frame(Artwork(), Context());
  // Menu closed without a choice; then the item with Cancel; then with OK.
  desktop_.menuChoices = {-1, 0, 0};
  // Two answers serve three menus, because the menu closed without a choice must not lead to a
  // message box.
  desktop_.messageAnswers = {MessageAnswer::kCancel, MessageAnswer::kOk};
  bool endedEarly = false;
  DialogResult result = RunModalScript(frame, [&] {
    ASSERT_TRUE(Shown(frame));
    desktop_.ClickTray(TrayEvent::kRightUp, {15, 12});
    EXPECT_TRUE(desktop_.messages.empty());
    desktop_.ClickTray(TrayEvent::kRightUp, {15, 12});
    EXPECT_EQ(desktop_.messages.size(), 1u);
    EXPECT_NE(desktop_.Tray(), nullptr) << "Cancel keeps the launcher";
    EXPECT_TRUE(frame.IsWindowVisible());
    desktop_.ClickTray(TrayEvent::kRightUp, {15, 12});
    // Read inside the script, because the icon is gone after the modal run in either case. Only
    // here does a null tray show that OK removed it straight away.
    endedEarly = desktop_.Tray() == nullptr;
  });
  EXPECT_TRUE(endedEarly) << "OK removes the tray icon at once";
  // Quitting through the tray ends the dialog with kOk, whereas closing it through the panel's
  // OnOK gives kCancel, as the last test in this group checks.
  EXPECT_EQ(result, DialogResult::kOk);
  ASSERT_EQ(desktop_.menus.size(), 3u);
  EXPECT_EQ(desktop_.menus[0].items, std::vector<std::string>{"退出"});
  EXPECT_EQ(desktop_.menus[0].at.x, 15);
  EXPECT_EQ(desktop_.menus[0].at.y, 12);
  ASSERT_EQ(desktop_.messages.size(), 2u);
  EXPECT_EQ(desktop_.messages[0].text, "Quit the launcher?");
  // The caption comes from executablePath: "/opt/games/Probe Game.bin" loses its folder and its
  // extension.
  EXPECT_EQ(desktop_.messages[0].caption, "Probe Game");
  EXPECT_EQ(desktop_.messages[0].buttons, MessageButtons::kOkCancel);
  EXPECT_NE(desktop_.messages[0].owner, nullptr) << "owned by the frame";
}

// GTK buttons react to Space, so a focused button would count a press if the frame let the
// modified Space through to it.
TEST_F(LauncherFrameTest, DiscardedKeysNeverReachAFocusedButton) {
  ButtonPanel* panel = nullptr;
  LauncherFrameContext context = Context();
  // Replaces the fixture's factory, so panel_ stays null in this test and the local pointer is the
  // one to use.
  context.createPanel = [&](CLauncherTranslucentDlg& frame) {
    auto made = std::make_unique<ButtonPanel>(&frame, desktop_);
    panel = made.get();
    return made;
  };
  CLauncherTranslucentDlg frame(Artwork(), std::move(context));
  std::string why;
  XvfbSession* session = GtkTestDisplay(&why);
  RunModalScript(frame, [&] {
    ASSERT_TRUE(Shown(frame));
    ASSERT_NE(panel, nullptr);
    // xdotool addresses windows by X id, so the id is read from the realised GDK window. That is
    // possible only after the frame has been shown.
    const std::string window =
        std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(frame.GetWindow()))));
    ASSERT_EQ(XdoToolPumping(*session, {"windowfocus", "--sync", window}).exitStatus, 0);
    // The X focus has to be on the window first: gtk_widget_has_focus is true only when the
    // toplevel holds the input focus as well.
    gtk_widget_grab_focus(panel->button.GetWidget());
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(panel->button.GetWidget()); }, 5000));
    for (const char* keys : {"shift+space", "ctrl+space", "ctrl+shift+space"}) {
      SCOPED_TRACE(keys);
      ASSERT_EQ(XdoToolPumping(*session, {"key", keys}).exitStatus, 0);
      // A press that must not happen gives nothing to wait for, so the loop runs for a while to
      // let a wrong one arrive before the count is checked.
      PumpFor(200);
      EXPECT_EQ(panel->presses, 0);
    }
    // A plain Space presses it: the keys above did reach the window.
    ASSERT_EQ(XdoToolPumping(*session, {"key", "space"}).exitStatus, 0);
    EXPECT_TRUE(PumpUntil([&] { return panel->presses == 1; }, 5000));
  });
}

TEST_F(LauncherFrameTest, PanelOkClosesTheFrameAndAFrameWithoutPanelRuns) {
  CLauncherTranslucentDlg frame(Artwork(), Context());
  DialogResult result = RunModalScript(frame, [&] {
    ASSERT_TRUE(Shown(frame));
    panel_->OnOK();
  });
  // The panel's OnOK ends the frame with kCancel, so this result does not mean that the user
  // backed out.
  EXPECT_EQ(result, DialogResult::kCancel);

  LauncherFrameContext bare = Context();
  // An empty factory is allowed: the frame still runs and shows, and GetStandardDialog returns
  // null.
  bare.createPanel = nullptr;
  CLauncherTranslucentDlg alone(Artwork(), std::move(bare));
  RunModalScript(alone, [&] {
    EXPECT_TRUE(Shown(alone));
    EXPECT_EQ(alone.GetStandardDialog(), nullptr);
  });
}

}  // namespace
