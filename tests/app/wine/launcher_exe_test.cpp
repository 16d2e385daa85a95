// launcher.exe under Wine, driven from Linux: its start-up checks with the
// message boxes they show, read back from the real X windows Wine makes for
// them and from the box itself (message_box_probe.exe under the same
// wineserver), and closed by a real click on OK.
//
// The caption is read from the X window (what a window manager shows);
// the box's text is drawn, not a property of any X window, so the probe asks
// the box's static control for it, as a screen reader would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>

#include "package/messages.h"
#include "package/package_reader.h"
#include "support/gtk/xvfb_session.h"
#include "support/test_package.h"
#include "support/wine/shown_dialogs.h"
#include "support/wine/wine_session.h"

namespace {

constexpr int kWaitMs = 60000;
// A start that passes the checks and shows the launcher window.
constexpr int kKeepsRunning = -100;

// What the probe read from the one message box on the screen.
struct ShownBox {
  std::string caption;
  std::vector<std::string> texts;
  int icons = 0;
  int buttons = 0;
  int okX = 0, okY = 0;  // the middle of the first button
};

class LauncherExe : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = XvfbSession::Start({.width = 1280, .height = 1024}, &setupProblem_);
    if (display_) wine_ = WineSession::Start(*display_, &setupProblem_);
  }
  static void TearDownTestSuite() {
    wine_.reset();
    display_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(wine_) << setupProblem_;
    ASSERT_FALSE(launcherExe_.empty()) << "LAUNCHER_EXE names no launcher.exe";
    ASSERT_FALSE(probeExe_.empty()) << "MESSAGE_BOX_PROBE names no probe";
  }

  // The visible X window of process `pid`, waiting for it up to kWaitMs
  // while the process lives.
  std::optional<unsigned long> WaitForWindow(BackgroundProcess& process) {
    for (int waited = 0; waited < kWaitMs && process.Running(); waited += 100) {
      ProcessResult found =
          display_->XdoTool({"search", "--onlyvisible", "--pid", std::to_string(process.Pid())});
      if (!found.out.empty()) return std::stoul(found.out);
      SleepMs(100);
    }
    return std::nullopt;
  }

  std::string XTitle(unsigned long window) {
    ProcessResult title = RunProcess(
        {ProgramPath("xprop"), "-id", std::to_string(window), "-notype", "_NET_WM_NAME"},
        display_->Environment(), 20);
    const size_t open = title.out.find('"'), close = title.out.rfind('"');
    if (open == std::string::npos || close <= open) return "(no title: " + title.out + ")";
    return title.out.substr(open + 1, close - open - 1);
  }

  ShownBox ReadBox() {
    ShownBox box;
    ProcessResult probe = wine_->Run({probeExe_});
    EXPECT_EQ(probe.exitStatus, 0) << probe.err;
    const std::vector<ShownDialog> dialogs = ParseShownDialogs(probe.out);
    EXPECT_EQ(dialogs.size(), 1u) << probe.out;
    if (dialogs.empty()) return box;
    box.caption = dialogs[0].caption;
    box.texts = dialogs[0].texts;
    box.icons = dialogs[0].icons;
    box.buttons = static_cast<int>(dialogs[0].buttons.size());
    if (!dialogs[0].buttons.empty()) {
      box.okX = dialogs[0].buttons[0].x;
      box.okY = dialogs[0].buttons[0].y;
    }
    return box;
  }

  static std::unique_ptr<XvfbSession> display_;
  static std::unique_ptr<WineSession> wine_;
  static std::string setupProblem_;
  const std::string launcherExe_ = PathFromEnvironment("LAUNCHER_EXE");
  const std::string probeExe_ = PathFromEnvironment("MESSAGE_BOX_PROBE");
};

std::unique_ptr<XvfbSession> LauncherExe::display_;
std::unique_ptr<WineSession> LauncherExe::wine_;
std::string LauncherExe::setupProblem_;

TEST_F(LauncherExe, EachStartupFailureShowsItsBoxAndEndsTheProgram) {
  const std::string png = MakeTestPng(32, 32, true);
  const std::vector<ZipItem> noConfig = {{"config/main1.png", png}};
  const std::vector<ZipItem> noLinks = {{"config/cg.txt", "[global]\r\nlinkCount=0\r\n"},
                                        {"config/main1.png", png}};
  const std::vector<ZipItem> noArtwork = {{"config/cg.txt", MinimalConfigText()}};
  const std::vector<ZipItem> badArtwork = {{"config/cg.txt", MinimalConfigText()},
                                           {"config/main1.png", "not a png"}};
  // Its two links are buttons with their pictures.
  const std::vector<ZipItem> good = {{"config/cg.txt", MinimalConfigText(2)},
                                     {"config/main1.png", png},
                                     {"config/1_n.png", png},
                                     {"config/1_d.png", png},
                                     {"config/2_n.png", png},
                                     {"config/2_d.png", png}};
  const std::vector<ZipItem> startPage = {
      {"config/cg.txt", MinimalConfigText() + "[global]\r\nfirstUrl=http://127.0.0.1:9/play\r\n"},
      {"config/main1.png", png},
      {"config/style.png", png},
      {"config/logo.png", png}};
  const struct {
    const char* name;
    std::string appended;                // written as it is when `items` is null
    const std::vector<ZipItem>* items;
    const char* message;                 // the box's text; null: no box
    int exitStatus;                      // kKeepsRunning: its window shows
    std::string stderrSays;
  } cases[] = {
      {"nothing appended", "", nullptr, messages::kNoAppendedPackage, 1, "launcher: "},
      {"garbage appended", std::string(3000, 'z'), nullptr, messages::kOpenZipFailed, 1,
       "launcher: "},
      {"no cg.txt", "", &noConfig, messages::kReadIniFailed, 1, "launcher: "},
      {"linkCount 0", "", &noLinks, nullptr, 1, "linkCount"},
      {"missing main1.png", "", &noArtwork, messages::kReadImageFailed, 1, "launcher: "},
      {"undecodable main1.png", "", &badArtwork, messages::kReadImageFailed, 1, "launcher: "},
      {"a whole package", "", &good, nullptr, kKeepsRunning,
       "launcher: start-up complete; the launcher window shows 32x32 artwork"},
      {"a package with a start page", "", &startPage, nullptr, kKeepsRunning,
       "launcher: stand-in page: navigate http://127.0.0.1:9/play"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.File("launcher.exe"), why;
    if (c.items) {
      path = BuildPackageOn(launcherExe_, dir, *c.items, "", "launcher.exe");
    } else {
      ASSERT_TRUE(WritePackageFile(launcherExe_, c.appended, path, &why)) << why;
    }
    std::unique_ptr<BackgroundProcess> launcher = wine_->Launch({path}, &why);
    ASSERT_TRUE(launcher) << why;

    if (c.message) {
      const std::optional<unsigned long> window = WaitForWindow(*launcher);
      ASSERT_TRUE(window) << "no window; it wrote: " << launcher->Output();
      EXPECT_EQ(XTitle(*window), messages::kStartupCaption);
      const ShownBox box = ReadBox();
      EXPECT_EQ(box.caption, messages::kStartupCaption);
      EXPECT_EQ(box.texts, std::vector<std::string>{c.message});
      EXPECT_EQ(box.icons, 0);
      ASSERT_EQ(box.buttons, 1);
      // The box holds the program until the player answers it.
      EXPECT_TRUE(launcher->Running());
      // Real pointer input on OK. No --sync: with the pointer already there
      // it would wait for a move that never comes.
      display_->XdoTool({"mousemove", std::to_string(box.okX), std::to_string(box.okY),
                         "click", "1"});
    }
    if (c.exitStatus == kKeepsRunning) {
      // The launcher window stays until the player closes it.
      const std::optional<unsigned long> window = WaitForWindow(*launcher);
      ASSERT_TRUE(window) << "no window; it wrote: " << launcher->Output();
      EXPECT_TRUE(launcher->Running());
      EXPECT_NE(launcher->Output().find(c.stderrSays), std::string::npos) << launcher->Output();
      launcher->Stop();
      continue;
    }
    int status = -1;
    ASSERT_TRUE(launcher->WaitExit(kWaitMs, &status)) << "still running: " << launcher->Output();
    EXPECT_EQ(status, c.exitStatus) << launcher->Output();
    EXPECT_NE(launcher->Output().find(c.stderrSays), std::string::npos) << launcher->Output();
    if (c.message) {
      EXPECT_NE(launcher->Output().find(std::string(messages::kStartupCaption) + ": " + c.message),
                std::string::npos)
          << launcher->Output();
    }
  }
}

// launcher.exe is one file with nothing beside it: every DLL it imports is
// one Windows itself has (the C++ runtime and the libraries are linked in),
// so a player's copy starts wherever it lies. Wine's own folder is no
// measure: it carries zlib1.dll, which Windows does not.
TEST_F(LauncherExe, ImportsOnlyTheSystemsOwnLibraries) {
  // Windows' own libraries the front ends may use; a new one joins here.
  const std::set<std::string> system = {
      "advapi32.dll", "bcrypt.dll",  "comctl32.dll", "crypt32.dll", "gdi32.dll",
      "gdiplus.dll",  "kernel32.dll", "msvcrt.dll",  "ole32.dll",   "oleaut32.dll",
      "shell32.dll",  "shlwapi.dll", "user32.dll",   "winhttp.dll", "wininet.dll",
      "winmm.dll",    "ws2_32.dll"};
  ProcessResult dump = RunProcess({ProgramPath("x86_64-w64-mingw32-objdump"), "-p", launcherExe_});
  ASSERT_EQ(dump.exitStatus, 0) << dump.err;
  std::stringstream lines(dump.out);
  std::string line;
  int imports = 0;
  while (std::getline(lines, line)) {
    const size_t at = line.find("DLL Name: ");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 10);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ++imports;
    EXPECT_TRUE(system.count(name)) << name << " is not one of Windows' own libraries";
  }
  EXPECT_GT(imports, 0) << dump.out;
}

// The sample package, packed onto launcher.exe by launcher-pack as a
// deployer would: the program finds the archive where its stripped image
// ends and reads the same package that the core and the tool read from the
// file.
TEST_F(LauncherExe, PackedDemoReadsItsOwnPackage) {
  const std::string demo = PathFromEnvironment("LAUNCHER_DEMO_EXE");
  ASSERT_FALSE(demo.empty()) << "LAUNCHER_DEMO_EXE names no launcher-demo.exe";
  ProcessResult check = RunProcess({LAUNCHER_PACK_PATH, "check", demo});
  EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
  PackageReader package;
  Failure failure;
  ASSERT_TRUE(package.Open(demo, &failure)) << failure.detail;
  ASSERT_TRUE(package.LoadConfigText("config/cg.txt", &failure)) << failure.detail;
  ASSERT_TRUE(package.BuildConfig(&failure)) << failure.detail;
  Image artwork;
  ASSERT_TRUE(package.LoadImageItem("config/main1.png", &artwork, &failure)) << failure.detail;

  std::string why;
  std::unique_ptr<BackgroundProcess> run = wine_->Launch({demo}, &why);
  ASSERT_TRUE(run) << why;
  ASSERT_TRUE(WaitForWindow(*run)) << "no window; it wrote: " << run->Output();
  EXPECT_NE(run->Output().find("the launcher window shows " + std::to_string(artwork.width) + "x" +
                               std::to_string(artwork.height) + " artwork"),
            std::string::npos)
      << run->Output();
  run->Stop();
}

}  // namespace
