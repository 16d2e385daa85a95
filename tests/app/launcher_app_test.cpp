/*
 * Checks switch parsing by direct calls, and start-up by running the real launcher as a child
 * process. The start-up tests build an executable with a package appended in a temporary folder,
 * start it with no display, and judge it by its exit status, its output and the files it leaves or
 * removes. Failure messages are looked for in the error stream. Each run has a folder of its own,
 * so no case sees another's files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/command_line.h"
#include "package/messages.h"
#include "support/run_process.h"
#include "support/test_package.h"

namespace {

// Matching is case-sensitive, so /AUTORUN and -Tip set nothing. Unrecognised arguments don't use
// up the limit of two: /autorun still counts after x, y and z. A repeated switch does use it up,
// so after -tip twice the /autorun that follows is not reached.
TEST(CommandLine, RecognisesExactSwitchesUpToTwo) {
  const struct {
    std::vector<const char*> args;
    bool tip, autorun;
  } cases[] = {
      {{"launcher"}, false, false},
      {{"launcher", "-tip"}, true, false},
      {{"launcher", "/autorun"}, false, true},
      {{"launcher", "/AUTORUN", "-Tip"}, false, false},
      {{"launcher", "x", "y", "z", "/autorun"}, false, true},
      // The scan stops after two recognised arguments.
      {{"launcher", "-tip", "-tip", "/autorun"}, true, false},
      {{"launcher", "-tip", "x", "/autorun"}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CommandLineSwitches s = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(s.tipSwitch, c.tip);
    EXPECT_EQ(s.autorunSwitch, c.autorun);
  }
}

// Runs the real launcher executable with a package appended, without a
// display, and answers what it did.
ProcessResult RunLauncherPackage(const TempDir& dir, const std::string& appendedOrEmpty,
                                 const std::vector<ZipItem>* items) {
  std::string path;
  // A non-null items wins and appendedOrEmpty is then ignored; null means the raw bytes are
  // appended as they are, which is how a file that is no archive gets tested.
  if (items) {
    path = BuildPackageOn(LAUNCHER_PATH, dir, *items);
  } else {
    std::string why;
    path = dir.File("launcher.bin");
    // gtest's ASSERT macros need a function returning void, so a failed write is only recorded
    // here and the run still goes ahead.
    EXPECT_TRUE(WritePackageFile(LAUNCHER_PATH, appendedOrEmpty, path, &why)) << why;
  }
  return RunProcess({path}, {"DISPLAY", "WAYLAND_DISPLAY"});
}

TEST(LauncherStartup, BrokenPackagesShowTheirMessageAndFail) {
  const std::string png = MakeTestPng(32, 32, true);
  const std::vector<ZipItem> noConfig = {{"config/main1.png", png}};
  const std::vector<ZipItem> noLinks = {{"config/cg.txt", "[global]\nlinkCount=0\n"},
                                        {"config/main1.png", png}};
  const std::vector<ZipItem> noArtwork = {{"config/cg.txt", MinimalConfigText()}};
  const std::vector<ZipItem> badArtwork = {{"config/cg.txt", MinimalConfigText()},
                                           {"config/main1.png", "not a png"}};
  const struct {
    const char* name;
    std::string appended;
    // Points at the vectors above, which must outlive the loop; nullptr selects the raw bytes in
    // appended.
    const std::vector<ZipItem>* items;
    const char* message;  // nullptr: no message, only a detail line
  } cases[] = {
      {"nothing appended", "", nullptr, messages::kNoAppendedPackage},
      {"garbage appended", std::string(3000, 'z'), nullptr, messages::kOpenZipFailed},
      {"no cg.txt", "", &noConfig, messages::kReadIniFailed},
      {"linkCount 0", "", &noLinks, nullptr},
      {"missing main1.png", "", &noArtwork, messages::kReadImageFailed},
      {"undecodable main1.png", "", &badArtwork, messages::kReadImageFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ProcessResult r = RunLauncherPackage(dir, c.appended, c.items);
    EXPECT_NE(r.exitStatus, 0);
    // The check for non-zero alone would let -1 through, and a crash must not pass for an orderly
    // refusal.
    EXPECT_NE(r.exitStatus, -1) << "crashed";
    if (c.message) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(messages::kStartupCaption), std::string::npos) << r.err;
    }
    // Checked for every case, since with linkCount 0 this detail line is the only sign of what
    // went wrong.
    EXPECT_NE(r.err.find("launcher: "), std::string::npos) << r.err;
  }
}

TEST(LauncherStartup, RemovesTheUpdateBackupBesideTheExecutable) {
  TempDir dir;
  std::vector<ZipItem> items = {{"config/cg.txt", MinimalConfigText()},
                                {"config/main1.png", MakeTestPng(32, 32, true)}};
  std::string path = BuildPackageOn(LAUNCHER_PATH, dir, items);
  // This has to be an ASSERT: if the file were never written, the check that it is gone would pass
  // without the launcher having done anything.
  ASSERT_TRUE(WriteFileAtomically(dir.File("Launcher_back_up"), "old", 0755, nullptr));
  TempDir elsewhere;
  ASSERT_TRUE(WriteFileAtomically(elsewhere.File("Launcher_back_up"), "other", 0755, nullptr));
  // Started from another folder: only the leftover beside the executable goes.
  ProcessResult r = RunProcess({"/bin/sh", "-c", "cd " + elsewhere.Path() + " && " + path},
                               {"DISPLAY", "WAYLAND_DISPLAY"});
  struct stat info;
  // A non-zero stat means the file is gone, zero that it is still there. The launcher's exit
  // status is not checked, only these two files.
  EXPECT_NE(stat(dir.File("Launcher_back_up").c_str(), &info), 0) << r.err;
  EXPECT_EQ(stat(elsewhere.File("Launcher_back_up").c_str(), &info), 0);
}

// Help and version answer from the command line and the package alone: no
// display, no desktop entry, no leftover removed.
TEST(LauncherStartup, HelpAndVersionPrintAndEndWithoutADisplay) {
  TempDir dir, home;
  // The name MyGame.bin shows up in the output as MyGame, without its extension, while the version
  // comes from the package's config text.
  const std::string path = BuildPackageOn(
      LAUNCHER_PATH, dir,
      {{"config/cg.txt", MinimalConfigText() + "[global]\r\nversion=1.30\r\n"},
       {"config/main1.png", MakeTestPng(32, 32, true)}},
      "", "MyGame.bin");
  ASSERT_TRUE(WriteFileAtomically(dir.File("Launcher_back_up"), "old", 0755, nullptr));
  // Home and desktop both point at an empty folder, so a desktop entry written there would show up
  // in the is_empty check at the end.
  const std::vector<std::string> environment = {
      "DISPLAY", "WAYLAND_DISPLAY", "HOME=" + home.Path(), "XDG_DESKTOP_DIR=" + home.Path(),
      "XDG_DATA_HOME", "XDG_CACHE_HOME"};

  ProcessResult help = RunProcess({path, "--help"}, environment);
  EXPECT_EQ(help.exitStatus, 0) << help.err;
  // Searching backwards from position 0 can only match at the very start, so this means "begins
  // with".
  EXPECT_EQ(help.out.rfind("Usage: MyGame [/autorun] [-tip]", 0), 0u) << help.out;
  for (const char* named : {"-tip", "/autorun", "--version", "config.ini beside the executable",
                            "MyGame.desktop", "~/.local/share/MyGame", "~/.cache/MyGame",
                            "Launcher_back_up"}) {
    EXPECT_NE(help.out.find(named), std::string::npos) << named;
  }

  // An ordinary switch in front must not keep --version from being answered.
  ProcessResult version = RunProcess({path, "/autorun", "--version"}, environment);
  EXPECT_EQ(version.exitStatus, 0) << version.err;
  EXPECT_EQ(version.out, "MyGame 1.30\n");

  struct stat info;
  EXPECT_EQ(stat(dir.File("Launcher_back_up").c_str(), &info), 0);
  EXPECT_TRUE(std::filesystem::is_empty(home.Path()));
}

}  // namespace
