// The last step of an update: the new executable is started by its path
// alone, with nothing else on its command line and no shell in between, and
// this process ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/test_package.h"
#include "update/update_files.h"
#include "update/update_worker.h"
#include "update_test_support.h"
#include "update_test_system.h"

namespace {

#ifdef _WIN32
constexpr char kProgramEnding[] = ".exe";
#else
constexpr char kProgramEnding[] = "";
#endif

// The path as the system writes it back (GetModuleFileName uses "\").
std::string AsSystemWritesIt(std::string path) {
#ifdef _WIN32
  for (char& c : path) c = c == '/' ? '\\' : c;
#endif
  return path;
}

// Waits up to `seconds` for `path` to appear; the probe writes it whole
// under another name first, so once there it is complete.
bool WaitForFile(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (PathExists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(UpdateRestart, TheNewExecutableStartsWithItsOwnPathAloneWhateverItsFolderIsCalled) {
  const std::string probe = ReadAll(RESTART_PROBE_PATH);
  const struct {
    const char* name;
    const char* folder;
  } cases[] = {
      {"plain", "plain"},
      {"spaces", "two  words"},
      {"what a shell would act on", "a&b;c $(d) 'e' %PATH%"},
      {"outside GBK", "\xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string folder = dir.File(c.folder);
    std::filesystem::create_directory(PathOf(folder));
    const std::string program = folder + "/new launcher" + kProgramEnding;
    WriteText(program, probe, 0755);
    const std::string old = dir.File(std::string("old") + kProgramEnding);
    WriteText(old, probe, 0755);
    WriteText(dir.File("restart-to"), program);

    EXPECT_EQ(RunToItsEnd(old), 0) << "the old executable ends with success once it started it";
    ASSERT_TRUE(WaitForFile(folder + "/started", 60)) << "the new executable did not run";
    EXPECT_EQ(ReadAll(folder + "/started"), AsSystemWritesIt(program) + "\n" + program + "\n");
  }
}

TEST(UpdateRestart, TheRunningExecutableGoesAsideForTheNewBuildWhichStarts) {
  // Windows lets nobody remove or replace a running program's file, only
  // rename it; Linux lets it go by a second name.
  const std::string probe = ReadAll(RESTART_PROBE_PATH);
  const std::string build = probe + "new build";  // runs as the probe does
  TempDir dir;
  const std::string folder = dir.File(std::string("game ") + "\xED\x95\x9C\xEA\xB8\x80");
  std::filesystem::create_directory(PathOf(folder));
  const std::string installed = folder + "/launcher" + kProgramEnding;
  WriteText(installed, probe, 0755);
  WriteText(dir.File("build"), build, 0644);
  WriteText(folder + "/update-from", dir.File("build"));

  EXPECT_EQ(RunToItsEnd(installed), 0) << "the old executable ends with success once it started";
  ASSERT_TRUE(WaitForFile(folder + "/started", 60)) << "the new executable did not run";
  // The old executable named itself as the system gave it its own path.
  EXPECT_EQ(ReadAll(folder + "/started"),
            AsSystemWritesIt(installed) + "\n" + AsSystemWritesIt(installed) + "\n");
  EXPECT_TRUE(ReadAll(installed) == build) << "the new build has the executable's name";
  EXPECT_TRUE(ReadAll(folder + "/" + kUpdateBackupName) == probe) << "the old one is kept aside";
  EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{kUpdateBackupName, "launcher" +
                                                             std::string(kProgramEnding),
                                                             "started", "update-from"}));
}

TEST(UpdateRestart, AnExecutableThatCannotStartIsReportedAndThisProcessGoesOn) {
  TempDir dir;
  WriteText(dir.File("not a program"), "plain text", 0755);
  for (const std::string& path : {dir.File("missing"), dir.File("not a program")}) {
    SCOPED_TRACE(path);
    std::string why;
    EXPECT_FALSE(StartNewExecutableAndExit(path, &why));
    EXPECT_NE(why.find(path), std::string::npos) << why;
  }
}

}  // namespace
