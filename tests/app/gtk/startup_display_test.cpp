// The real launcher executable started on desktops it may not be able to
// use: a session that asks GTK for Wayland, a display that is not there, a
// server that refuses it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/background_process.h"
#include "support/test_package.h"
#include "support/gtk/xvfb_session.h"

namespace {

const char* const kFrameTitle = "^Probe Frame$";
const char* const kProbeAddress = "launcherprobe://open";

// A launcher whose window is its artwork with one link button at its
// top-left corner, which opens kProbeAddress.
std::string BuildLauncher(const TempDir& dir) {
  const std::string config =
      "[global]\r\nlinkCount=1\r\ntitle=Probe Frame\r\n"
      "[link1]\r\nurl=" + std::string(kProbeAddress) + "\r\ntype=1\r\nx=0\r\ny=0\r\n";
  const std::string face = MakeTestPng(20, 20, false);
  return BuildPackageOn(LAUNCHER_PATH, dir,
                        {{"config/cg.txt", config},
                         {"config/main1.png", MakeTestPng(64, 48, false)},
                         {"config/1_n.png", face},
                         {"config/1_d.png", face}});
}

// A home without a desktop folder: no desktop entry is written.
std::vector<std::string> HomeIn(const TempDir& dir) {
  return {"HOME=" + dir.Path(), "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
          "XDG_CACHE_HOME"};
}

// A display number at which nothing listens.
std::string DeadDisplay() {
  for (int n = 600;; ++n) {
    struct stat info;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (stat(socket.c_str(), &info) != 0) return ":" + std::to_string(n);
  }
}

TEST(StartupDisplay, AWaylandSessionGetsTheXDisplayAndItsOwnBackendForWhatItOpens) {
  std::string why;
  std::unique_ptr<XvfbSession> session = XvfbSession::Start({}, &why);
  ASSERT_NE(session, nullptr) << why;
  TempDir dir;
  // The handler of the button's address says which backend it was given.
  const std::string received = dir.File("received");
  WriteText(dir.File("handler.sh"), "#!/bin/sh\nprintf '%s' \"$GDK_BACKEND\" > " + received + "\n",
            0755);
  std::filesystem::create_directories(dir.File(".local/share/applications"));
  std::filesystem::create_directories(dir.File(".config"));
  WriteText(dir.File(".local/share/applications/probe-handler.desktop"),
            "[Desktop Entry]\nType=Application\nName=Probe\nExec=" + dir.File("handler.sh") +
                " %u\nMimeType=x-scheme-handler/launcherprobe;\n");
  WriteText(dir.File(".config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/launcherprobe=probe-handler.desktop\n");

  std::vector<std::string> environment = session->Environment();
  environment.insert(environment.end(), {"GDK_BACKEND=wayland", "WAYLAND_DISPLAY=wayland-0"});
  const std::vector<std::string> home = HomeIn(dir);
  environment.insert(environment.end(), home.begin(), home.end());
  std::unique_ptr<BackgroundProcess> launcher =
      BackgroundProcess::Start({BuildLauncher(dir)}, environment, &why);
  ASSERT_NE(launcher, nullptr) << why;
  std::vector<unsigned long> frame = session->FindWindows(kFrameTitle, true, 20000);
  ASSERT_FALSE(frame.empty()) << launcher->Output();
  EXPECT_TRUE(launcher->Running()) << launcher->Output();

  // The launcher itself runs on X11; what it opens for the player gets the
  // session's Wayland back.
  const WindowGeometry where = session->Geometry(frame[0]);
  session->XdoTool({"mousemove", std::to_string(where.x + 10), std::to_string(where.y + 10),
                    "click", "1"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string backend;
  while (backend.empty() && std::chrono::steady_clock::now() < deadline) {
    SleepMs(100);
    struct stat info;
    if (stat(received.c_str(), &info) == 0 && info.st_size > 0) backend = ReadText(received);
  }
  EXPECT_EQ(backend, "wayland") << launcher->Output();
}

TEST(StartupDisplay, WithoutAUsableXDisplayStderrNamesTheCause) {
  std::string why;
  std::unique_ptr<XvfbSession> guarded = XvfbSession::Start({.requireCookie = true}, &why);
  ASSERT_NE(guarded, nullptr) << why;
  TempDir dir;
  const std::string launcher = BuildLauncher(dir);
  const std::string dead = DeadDisplay();
  const struct {
    const char* name;
    std::vector<std::string> environment;
    std::string says;
  } cases[] = {
      {"no DISPLAY in a Wayland session",
       {"DISPLAY", "GDK_BACKEND=wayland", "WAYLAND_DISPLAY=wayland-0"},
       "no X display: DISPLAY is not set, and this Wayland session runs no XWayland"},
      {"no DISPLAY at all", {"DISPLAY", "GDK_BACKEND", "WAYLAND_DISPLAY"},
       "no X display: DISPLAY is not set ("},
      {"nothing at DISPLAY", {"DISPLAY=" + dead, "WAYLAND_DISPLAY"},
       "no X server answers at DISPLAY=" + dead},
      {"a server that wants a cookie",
       {"DISPLAY=" + guarded->Display(), "XAUTHORITY=" + dir.File("no-cookies")},
       "the X server at DISPLAY=" + guarded->Display() + " refused the connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> environment = HomeIn(dir);
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    ProcessResult r = RunProcess({launcher}, environment);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("launcher: " + c.says), std::string::npos) << r.err;
  }
  // The server lets in whoever has its cookie.
  ProcessResult allowed = RunProcess({ProgramPath("xdpyinfo")}, guarded->Environment());
  EXPECT_EQ(allowed.exitStatus, 0) << allowed.err;
}

}  // namespace
