#pragma once

// Where the boss key took the game window and what brings it back. The key
// always takes the game out of sight and out of hearing: into the
// notification area where one shows the icon; else minimised where the
// desktop minimises windows; else (no tray and a desktop that ignores
// minimising, such as sway without a bar or weston) hidden. A window the
// key minimised or hid comes back when the program is started again. The
// page is muted on every one of these ways and heard again when the window
// is back.
class BossKey {
 public:
  enum class Where {
    kShown,
    kInTray,      // hidden, the icon brings it back
    kMinimizing,  // the desktop was asked to minimise it and has a while to
    kMinimized,
    kHidden,      // hidden with no icon: only another start brings it back
  };

  // What the window does now, in this order.
  struct Step {
    bool mute = false;
    bool addTrayIcon = false;
    bool hide = false;            // off the screen, no taskbar entry
    bool show = false;            // on the screen again, in its mode
    bool minimize = false;        // ask the desktop
    bool checkMinimized = false;  // after a bounded wait: `OnMinimizeChecked`
    bool present = false;         // raise it and give it the focus
    bool unmute = false;
    bool listenForStarts = false;  // of the program, to come back then
    bool stopListening = false;
  };

  // The boss key; `trayShowsIcon`: a notification area exists that can show
  // the icon.
  Step Press(bool trayShowsIcon);
  // A left click or double-click on the icon.
  Step OnTrayClick();
  // The notification area no longer shows the icon.
  Step OnTrayLost();
  // The bounded wait after asking to minimise is over; `stillShown`: the
  // window is still on the screen, not minimised.
  Step OnMinimizeChecked(bool stillShown);
  // The desktop minimised the window or brought it back.
  Step OnIconified(bool iconified);
  // The program was started again and found this window.
  Step OnStartedAgain();
  // Later starts cannot reach this window (another instance listens): a
  // window the desktop does not minimise then stays on the screen.
  void OnListeningRefused();

  Where Now() const { return where_; }

 private:
  // Back on the screen and heard.
  Step Back(Step step);
  Step Minimize(Step step, bool keepShownIfRefused);

  Where where_ = Where::kShown;
  bool listening_ = false;
  // A window the desktop does not minimise stays on the screen, where the
  // player can reach it: after the notification area went away, or when no
  // later start could bring it back.
  bool keepShownIfRefused_ = false;
};
