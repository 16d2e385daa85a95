#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the windows need from the desktop, behind an interface so that the
// window logic can be tested without a display (tests use a fake). Texts
// crossing this interface are UTF-8; callers convert configured bytes first.

enum class MessageButtons {
  kOk,
  kOkCancel,  // Cancel is preselected
};

enum class MessageAnswer { kOk, kCancel };

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What happens to a notification-area icon.
enum class TrayEvent {
  kLeftUp,           // the left button was released over the icon
  kLeftDoubleClick,  // the second press of a left double-click
  kRightUp,          // the right button was released over the icon
  kUnavailable,      // no notification area shows the icon: none exists, it
                     // did not take the icon in time, or it let the icon go
                     // (it ended); reported each time the icon goes unseen
};

// Receives the icon's events with the pointer position on the screen.
using TrayHandler = std::function<void(TrayEvent, ScreenPoint)>;

// An icon in the desktop's notification area; removed when destroyed.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void SetTip(const std::string& tip) = 0;
  // Whether a notification area shows the icon right now.
  virtual bool IsEmbedded() const = 0;
  // The items of the icon's menu, for notification areas that draw the menu
  // themselves: `chosen` then hears the index of the item picked there, on
  // the UI thread. Where the window shows its own menu on kRightUp, nothing.
  virtual void SetMenu(const std::vector<std::string>& items, std::function<void(int)> chosen) {
    (void)items;
    (void)chosen;
  }
};

// While it lives, later starts of the program reach the running one.
class StartListener {
 public:
  virtual ~StartListener() = default;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // A modal message box; `owner` is the window it belongs to (a GtkWindow in
  // the GTK backend, an HWND in the Win32 one), or null.
  virtual MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                    MessageButtons buttons, void* owner) = 0;

  // A popup menu of `items` with its top-left corner at `at`. Returns when the
  // menu closes: the index of the chosen item, or -1 when none was chosen.
  virtual int ShowPopupMenu(const std::vector<std::string>& items, ScreenPoint at) = 0;

  // Adds an icon drawn from `iconPng` with the tip `tip` (also the icon's
  // accessible title). Events go to `handler` on the UI thread while the icon
  // exists.
  virtual std::unique_ptr<TrayIcon> AddTrayIcon(const std::vector<uint8_t>& iconPng,
                                                const std::string& tip, TrayHandler handler) = 0;
  // Whether the desktop has a notification area at all, so that a window
  // hidden to the tray can be brought back.
  virtual bool HasNotificationArea() = 0;

  // Opens an address (or a file path) with the desktop's default handler for
  // it. Answers whether a handler could be started.
  virtual bool OpenAddress(const std::string& address) = 0;

  // Starts `argv` (argv[0] a path) as a detached process.
  virtual bool StartProcess(const std::vector<std::string>& argv, std::string* why) = 0;

  // The part of the primary monitor that windows may cover (without panels
  // and docks), and the whole monitor.
  virtual ScreenRect WorkArea() = 0;
  virtual ScreenRect ScreenBounds() = 0;
  // The whole monitor that shows the middle of `rect` (the nearest one when
  // none does).
  virtual ScreenRect MonitorAt(const ScreenRect& rect) = 0;

  // While the answer lives, a start of the program on this desktop that
  // calls `ReachRunningInstance` with the same `key` runs `handler` here (on
  // the UI thread) instead.
  virtual std::unique_ptr<StartListener> ListenForStarts(const std::string& key,
                                                         std::function<void()> handler) = 0;
  // Whether a running instance listens for `key`; it has been told of this
  // start when the answer is true.
  virtual bool ReachRunningInstance(const std::string& key) = 0;

  // Runs `task` on the UI thread soon. Callable from any thread.
  virtual void PostTask(std::function<void()> task) = 0;
};

// Starts GTK on X11 (through XWayland on a Wayland session, whatever
// GDK_BACKEND asks for). Answers null, with the reason in `why`, when no
// display can be opened.
std::unique_ptr<Desktop> StartGtkDesktop(int* argc, char*** argv, std::string* why);

// Starts the Win32 desktop for the calling thread, which becomes the UI
// thread: tasks, tray events and start requests arrive through its message
// loop (platform/win32/message_loop.h). Answers null, with the reason in
// `why`, when its hidden window cannot be made.
std::unique_ptr<Desktop> StartWin32Desktop(std::string* why);
