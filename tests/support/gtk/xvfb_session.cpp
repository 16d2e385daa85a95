/*
 * Runs a private Xvfb server with optional helpers, drives it through command-line X tools and
 * reads its state back. Start builds up in a fixed order: server, cookie, root colour, then the
 * helpers asked for. A failure on the way returns null, and the destructor of the half-built
 * session stops what is already running. A helper counts as ready once it owns its X selection,
 * which is polled up to a deadline. Questions about the root window and selections open an Xlib
 * connection of their own, while those about other programs' windows go to xdotool and xwininfo.
 */
#include "xvfb_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

namespace {

// One short-lived connection per question keeps the helpers usable from any
// thread and independent of the program under test.
class XConnection {
 public:
  // XOpenDisplay gives null when the server cannot be reached or turns the client away, so callers
  // test get() before using it.
  explicit XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  ~XConnection() {
    if (display_) XCloseDisplay(display_);
  }
  Display* get() const { return display_; }

 private:
  Display* display_;
};

using Clock = std::chrono::steady_clock;

// One panel along the top, 39 pixels plus its border: a 40-pixel strut, so
// the work area of a 1920 x 1080 screen is 1920 x 1040 from y = 40. It holds
// a task list (the taskbar) and a notification area.
const char* const kPanelConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="39"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
)";

// Ends a helper with everything it started in its process group (a bus's
// activated services, a panel's plugins).
void StopGroup(std::unique_ptr<BackgroundProcess>& process) {
  // Helpers that were not started are null here, which lets the destructor pass its pointers
  // without checking.
  if (!process) return;
  // A negative pid addresses a process group, so the helper must lead a group whose id is its own
  // pid. The group is asked to end first, Stop then deals with the helper itself, and SIGKILL
  // takes the members that ignored the request. The reset comes last because Pid is still needed
  // until then.
  kill(-process->Pid(), SIGTERM);
  process->Stop();
  kill(-process->Pid(), SIGKILL);
  process.reset();
}

}  // namespace

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool ColorNear(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    // Both bytes become int before the subtraction, since an unsigned difference would wrap when b
    // is the larger. With 0x3366CC and 0x3068D0 the differences are -4, -2 and 3, so the colours
    // are near at the default tolerance of 8.
    int da = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(da) > tolerance) return false;
  }
  return true;
}

bool Screenshot::SavePng(const std::string& path) const {
  png_image image;
  // libpng's simplified API requires the structure to be zeroed, with the version set, before it
  // is used.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_BGRA;
  // Captured pixels have a zero top byte, which this format would read as fully transparent. A
  // copy gets alpha 255, so the screenshot itself stays comparable. 0x3366CC becomes 0xFF3366CC,
  // which lies in little-endian memory as CC 66 33 FF, the B, G, R, A order named above.
  std::vector<uint32_t> opaque(pixels);
  for (uint32_t& p : opaque) p |= 0xFF000000u;
  return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}

std::unique_ptr<XvfbSession> XvfbSession::Start(const XvfbOptions& options, std::string* why) {
  std::unique_ptr<XvfbSession> session(new XvfbSession);
  // Xvfb picks a free display number and writes it to the pipe once it
  // accepts clients, so parallel tests never collide.
  int ready[2];
  // The write end must stay open in the child under the same number, because Xvfb is told that
  // number on its command line.
  if (pipe(ready) != 0) {
    if (why) *why = "pipe failed";
    return nullptr;
  }
  const std::string screen = std::to_string(options.width) + "x" +
                             std::to_string(options.height) + "x24";
  // By default an X server resets when its last client leaves, which would lose the root colour
  // and other server state between the short-lived connections used here; -noreset prevents that.
  std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                   screen, "-nolisten", "tcp", "-noreset"};
  std::string cookie;
  if (options.requireCookie) {
    std::random_device random;
    char hex[9];
    // Four rounds of eight hex digits make a 32-digit cookie, which is 128 bits. The buffer's
    // ninth byte is for the terminator.
    for (int i = 0; i < 4; ++i) {
      std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
      cookie += hex;
    }
    session->cookieDir_ = std::make_unique<TempDir>();
    session->cookieFile_ = session->cookieDir_->File("cookies");
    // The server takes every cookie of its file, whatever display it names.
    ProcessResult added = RunProcess(
        {ProgramPath("xauth"), "-q", "-f", session->cookieFile_, "add", ":0", ".", cookie});
    if (added.exitStatus != 0) {
      if (why) *why = "xauth failed: " + added.err;
      close(ready[0]);
      close(ready[1]);
      return nullptr;
    }
    // The cookie file has to exist before the server starts, though the display number is not
    // known yet; hence the entry for :0 above and a second one for the real display later.
    argv.insert(argv.end(), {"-auth", session->cookieFile_});
  }
  session->server_ = BackgroundProcess::Start(argv, {}, why);
  // With the parent's copy of the write end closed, the pipe reaches end of file if Xvfb dies, and
  // the read below returns 0 at once. Kept open, it would make such a failure last the full 20
  // seconds.
  close(ready[1]);
  if (!session->server_) {
    close(ready[0]);
    return nullptr;
  }
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    pollfd fd{ready[0], POLLIN, 0};
    // A timeout or an interrupted poll goes round again, so the deadline is looked at about five
    // times a second.
    if (poll(&fd, 1, 200) <= 0) continue;
    char buffer[32];
    ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    // The number may arrive in pieces, so reading goes on until the newline. For example, "9" and
    // then "7\n" give display ":97".
    number.append(buffer, static_cast<size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(ready[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    if (why) *why = "Xvfb did not start: " + session->server_->Output();
    return nullptr;
  }
  session->display_ = ":" + number;
  if (!cookie.empty()) {
    // Clients look their cookie up by the display they connect to.
    ProcessResult added = RunProcess({ProgramPath("xauth"), "-q", "-f", session->cookieFile_,
                                      "add", session->display_, ".", cookie});
    if (added.exitStatus != 0) {
      if (why) *why = "xauth failed: " + added.err;
      return nullptr;
    }
  }

  char color[16];
  // The mask keeps the value to six digits, so 0x3366CC gives "#3366CC".
  std::snprintf(color, sizeof color, "#%06X", options.rootColor & 0xFFFFFF);
  ProcessResult root =
      RunProcess({ProgramPath("xsetroot"), "-solid", color}, session->Environment(), 20);
  if (root.exitStatus != 0) {
    if (why) *why = "xsetroot failed: " + root.err;
    return nullptr;
  }
  // The helpers start after the root colour is set, and each one reports its own reason in `why`.
  // Returning null here destroys the session, which stops the server as well.
  if (options.compositor && !session->StartCompositor(why)) return nullptr;
  if (options.trayHost && !session->StartTrayHost(why)) return nullptr;
  if (options.xfce && !session->StartXfce(why)) return nullptr;
  return session;
}

XvfbSession::~XvfbSession() {
  // Clients first, so that none of them sees its server vanish.
  StopGroup(panel_);
  // The window manager goes after the panel, and the bus after both, since both were started with
  // that bus's address.
  StopGroup(windowManager_);
  StopGroup(sessionBus_);
  trayHost_.reset();
  compositor_.reset();
  server_.reset();
}

std::vector<std::string> XvfbSession::Environment() const {
  // The bare names carry no value: they mark variables to be taken out, so that a program cannot
  // pick up the Wayland display or cookie file of the desktop the tests run on.
  return {"DISPLAY=" + display_, "WAYLAND_DISPLAY",
          cookieFile_.empty() ? "XAUTHORITY" : "XAUTHORITY=" + cookieFile_};
}

bool XvfbSession::SelectionOwned(const std::string& name) const {
  XConnection x(display_);
  // A display that cannot be opened reads as an unowned selection, not as an error.
  if (!x.get()) return false;
  Atom atom = XInternAtom(x.get(), name.c_str(), False);
  return XGetSelectionOwner(x.get(), atom) != None;
}

bool XvfbSession::WaitSelection(const std::string& name, bool owned, int timeoutMs) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The state is checked before the clock, so even a timeout of 0 gets one answer. The result says
  // whether the wanted state was seen, be it owned or free.
  while (SelectionOwned(name) != owned) {
    if (Clock::now() >= deadline) return false;
    SleepMs(50);
  }
  return true;
}

bool XvfbSession::StartCompositor(std::string* why) {
  // A second call while the helper is held does nothing and reports success.
  if (compositor_) return true;
  compositor_ = BackgroundProcess::Start({"xcompmgr", "-n"}, Environment(), why);
  if (!compositor_) return false;
  // A compositing manager for screen 0 announces itself by owning this selection, so a running
  // process alone is not taken as proof that it composites.
  if (!WaitSelection("_NET_WM_CM_S0", true, 10000)) {
    if (why) *why = "xcompmgr did not start: " + compositor_->Output();
    // Clearing the pointer stops the process and lets a later call try again; left set, it would
    // make that call report success.
    compositor_.reset();
    return false;
  }
  return true;
}

void XvfbSession::StopCompositor() {
  compositor_.reset();
  // Waiting for the selection to come free means that a following start does not mistake the old
  // owner for the new one.
  WaitSelection("_NET_WM_CM_S0", false, 5000);
}

bool XvfbSession::StartTrayHost(std::string* why) {
  if (trayHost_) return true;
  trayHost_ = BackgroundProcess::Start({"trayer", "--edge", "top", "--align", "left", "--width",
                                        "10", "--height", "32"},
                                       Environment(), why);
  if (!trayHost_) return false;
  // The owner of this selection is the tray that icons on screen 0 dock into, so a test can add
  // its icon as soon as this returns true.
  if (!WaitSelection("_NET_SYSTEM_TRAY_S0", true, 10000)) {
    if (why) *why = "trayer did not start: " + trayHost_->Output();
    trayHost_.reset();
    return false;
  }
  return true;
}

void XvfbSession::StopTrayHost() {
  trayHost_.reset();
  WaitSelection("_NET_SYSTEM_TRAY_S0", false, 5000);
}

bool XvfbSession::StartXfce(std::string* why) {
  if (panel_) return true;
  // The settings go into a temporary folder that serves as both configuration folder and home,
  // which keeps the user's own panel setup out of the test. They are written before the bus
  // starts, so they are there when the settings service first reads them.
  xfceConfig_ = std::make_unique<TempDir>();
  const std::string channels = xfceConfig_->File("xfce4/xfconf/xfce-perchannel-xml");
  std::filesystem::create_directories(channels);
  WriteText(channels + "/xfce4-panel.xml", kPanelConfig);
  // Xfce's settings live on the session bus (xfconfd, which the bus starts);
  // the accessibility bus is kept out.
  std::vector<std::string> environment = Environment();
  environment.insert(environment.end(),
                     {"XDG_CONFIG_HOME=" + xfceConfig_->Path(), "HOME=" + xfceConfig_->Path(),
                      "NO_AT_BRIDGE=1", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"});
  // The bus address is among the names taken out, so the new bus does not start with a link to the
  // desktop's own bus. The new address is appended further down, after that bare name, so the
  // later entry has to win.
  sessionBus_ = BackgroundProcess::Start(
      {"dbus-daemon", "--session", "--nofork", "--print-address=1"}, environment, why);
  if (!sessionBus_) return false;
  std::string address;
  for (const auto deadline = Clock::now() + std::chrono::seconds(10);
       address.empty() && Clock::now() < deadline; SleepMs(50)) {
    const std::string output = sessionBus_->Output();
    const size_t at = output.find("unix:");
    const size_t end = output.find('\n', at);
    // Both ends must be found: a line without its newline may still be growing, and a cut address
    // would fail later in xfwm4 and the panel. Searching for the newline from `at` skips earlier
    // output.
    if (at != std::string::npos && end != std::string::npos) address = output.substr(at, end - at);
  }
  if (address.empty()) {
    if (why) *why = "dbus-daemon did not start: " + sessionBus_->Output();
    return false;
  }
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
  windowManager_ = BackgroundProcess::Start({"xfwm4"}, environment, why);
  if (!windowManager_) return false;
  // Owning WM_S0 marks the window manager of screen 0. The panel starts after that because it is
  // the manager that turns the panel's reserved strip into a smaller work area.
  if (!WaitSelection("WM_S0", true, 20000)) {
    if (why) *why = "xfwm4 did not start: " + windowManager_->Output();
    return false;
  }
  panel_ = BackgroundProcess::Start({"xfce4-panel"}, environment, why);
  if (!panel_) return false;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  // Two signs are needed, as the tray may be up before the strip is reserved. WorkArea reports y =
  // 0 while the whole screen is free and 40 once the panel's strip counts.
  while (!SelectionOwned("_NET_SYSTEM_TRAY_S0") || WorkArea().y == 0) {
    if (Clock::now() >= deadline) {
      if (why) *why = "xfce4-panel did not start: " + panel_->Output();
      return false;
    }
    SleepMs(100);
  }
  return true;
}

WindowGeometry XvfbSession::WorkArea() const {
  WindowGeometry area;
  XConnection x(display_);
  if (!x.get()) return area;
  Window root = DefaultRootWindow(x.get());
  XWindowAttributes attributes;
  XGetWindowAttributes(x.get(), root, &attributes);
  // The full screen is the answer unless the property below proves readable. When the connection
  // failed, the result returned above keeps exists false instead.
  area = {true, true, 0, 0, attributes.width, attributes.height};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x.get(), root, XInternAtom(x.get(), "_NET_WORKAREA", False), 0, 4,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count >= 4) {
    // Xlib hands over 32-bit property items as an array of long, even where long has 64 bits, so
    // reading them as int32_t would give wrong values. The first four are x, y, width and height,
    // for example 0, 40, 1920, 1040.
    const long* values = reinterpret_cast<const long*>(data);
    area.x = static_cast<int>(values[0]);
    area.y = static_cast<int>(values[1]);
    area.width = static_cast<int>(values[2]);
    area.height = static_cast<int>(values[3]);
  }
  if (data) XFree(data);
  return area;
}

void XvfbSession::CoverBriefly(const WindowGeometry& rect, uint32_t color, int ms) const {
  XConnection x(display_);
  if (!x.get()) return;
  XSetWindowAttributes attributes{};
  // Override-redirect makes the window manager leave the window alone, so it appears exactly at
  // `rect`, without a frame.
  attributes.override_redirect = True;
  attributes.background_pixel = color;
  Window cover = XCreateWindow(x.get(), DefaultRootWindow(x.get()), rect.x, rect.y,
                               static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                               0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(x.get(), cover);
  // Requests are buffered by Xlib; without this round trip the window might not be on screen while
  // the thread sleeps. The one after the destroy makes sure it is gone on return.
  XSync(x.get(), False);
  SleepMs(ms);
  XDestroyWindow(x.get(), cover);
  XSync(x.get(), False);
}

ProcessResult XvfbSession::XdoTool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {ProgramPath("xdotool")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, Environment(), 30);
}

std::vector<unsigned long> XvfbSession::FindWindows(const std::string& namePattern,
                                                    bool viewableOnly, int timeoutMs) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<std::string> args = {"search"};
    if (viewableOnly) args.push_back("--onlyvisible");
    args.insert(args.end(), {"--name", namePattern});
    // The search runs at least once, and a new one starts each round because windows may appear in
    // between. When time runs out, the list comes back empty.
    ProcessResult found = XdoTool(args);
    std::vector<unsigned long> windows;
    std::stringstream lines(found.out);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty()) windows.push_back(std::stoul(line));
    }
    if (!windows.empty() || Clock::now() >= deadline) return windows;
    SleepMs(100);
  }
}

WindowGeometry XvfbSession::Geometry(unsigned long window) const {
  // Asked of xwininfo rather than through Xlib here: a window that is gone
  // raises an X error, and Xlib's error handler is global to the process,
  // which may be a GTK program with its own.
  WindowGeometry geometry;
  ProcessResult info =
      RunProcess({ProgramPath("xwininfo"), "-id", std::to_string(window)}, Environment(), 20);
  // xwininfo fails for a window that no longer exists, which leaves exists and viewable false.
  if (info.exitStatus != 0) return geometry;
  geometry.exists = true;
  std::stringstream lines(info.out);
  std::string line;
  // Lines without the label leave the value alone, so each line can be tried against each label. "
  // Width: 640" gives 640, while "Border width: 2" does not match because of its small w.
  auto valueAfter = [&line](const std::string& label, int* value) {
    size_t at = line.find(label);
    if (at != std::string::npos) *value = std::atoi(line.c_str() + at + label.size());
  };
  while (std::getline(lines, line)) {
    valueAfter("Absolute upper-left X:", &geometry.x);
    valueAfter("Absolute upper-left Y:", &geometry.y);
    valueAfter("Width:", &geometry.width);
    valueAfter("Height:", &geometry.height);
    if (line.find("Map State: IsViewable") != std::string::npos) geometry.viewable = true;
  }
  return geometry;
}

bool XvfbSession::WaitViewable(unsigned long window, bool viewable, int timeoutMs) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // A destroyed window counts as not viewable, so waiting for false also succeeds when the window
  // goes away.
  while (Geometry(window).viewable != viewable) {
    if (Clock::now() >= deadline) return false;
    SleepMs(50);
  }
  return true;
}

Screenshot XvfbSession::Capture() const {
  Screenshot shot;
  XConnection x(display_);
  if (!x.get()) return shot;
  Window root = DefaultRootWindow(x.get());
  XWindowAttributes attributes;
  XGetWindowAttributes(x.get(), root, &attributes);
  // Reading the root window gives the screen as shown, with the windows on it. Failure returns an
  // empty shot of size 0 x 0, on which At must not be called.
  XImage* image = XGetImage(x.get(), root, 0, 0, attributes.width, attributes.height, AllPlanes,
                            ZPixmap);
  if (!image) return shot;
  shot.width = attributes.width;
  shot.height = attributes.height;
  shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      // Rows follow one another without padding, so on a 1920-pixel screen x = 3, y = 2 lands at
      // index 3843. The mask drops bits above the colour, so pixels compare directly with 0xRRGGBB
      // values.
      shot.pixels[static_cast<size_t>(y) * shot.width + x] =
          static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    }
  }
  XDestroyImage(image);
  return shot;
}
