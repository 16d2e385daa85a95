#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/run_process.h"
#include "support/test_package.h"
#include "update/update_files.h"
#include "update_test_support.h"

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}


TEST(UpdateFiles, LeftoversAreTheBackupAndInterruptedDownloads) {
  TempDir dir;
  for (const char* name : {"Launcher_back_up", "Launcher_update_123launcher",
                           "Launcher_update_-5ver.txt", "launcher", "Launcher_update",
                           "config.ini"}) {
    ASSERT_TRUE(WriteFileAtomically(dir.File(name), "x", 0644, nullptr));
  }
  EXPECT_EQ(RemoveUpdateLeftovers(dir.Path()), 3);
  EXPECT_FALSE(Exists(dir.File("Launcher_back_up")));
  EXPECT_FALSE(Exists(dir.File("Launcher_update_123launcher")));
  EXPECT_FALSE(Exists(dir.File("Launcher_update_-5ver.txt")));
  EXPECT_TRUE(Exists(dir.File("launcher")));
  EXPECT_TRUE(Exists(dir.File("Launcher_update")));
  EXPECT_TRUE(Exists(dir.File("config.ini")));
  EXPECT_EQ(RemoveUpdateLeftovers(dir.Path()), 0);
  EXPECT_EQ(RemoveUpdateLeftovers(dir.File("no-such-folder")), 0);
}

TEST(UpdateFiles, AcceptsOnlyExecutablesForThisMachine) {
  TempDir dir;
  std::string tiny;
  ASSERT_TRUE(ReadFileBytes(TinyExecutablePath(), &tiny, nullptr));
  auto patched = [&](size_t offset, std::string bytes) {
    std::string copy = tiny;
    copy.replace(offset, bytes.size(), bytes);
    return copy;
  };
  const struct {
    const char* name;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"this machine's executable", tiny, true},
      {"empty", "", false},
      {"text", "#!/bin/sh\necho hi\n", false},
      {"ELF header only", tiny.substr(0, 8), false},
      {"other machine", patched(18, std::string("\xb7\x00", 2)), false},  // AArch64
      {"other class", patched(4, "\x01"), false},
      {"other byte order", patched(5, "\x02"), false},
      {"relocatable object", patched(16, std::string("\x01\x00", 2)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileAtomically(dir.File("candidate"), c.bytes, 0755, nullptr));
    std::string why;
    EXPECT_EQ(IsExecutableForThisMachine(dir.File("candidate"), &why), c.accepted) << why;
    EXPECT_EQ(why.empty(), c.accepted) << why;
  }
  std::string why;
  EXPECT_FALSE(IsExecutableForThisMachine(dir.File("missing"), &why));
}

TEST(UpdateFiles, ReplacementKeepsTheOldFileAsBackupAndCanBeUndone) {
  for (SwapMethod method : {SwapMethod::kHardLink, SwapMethod::kRename}) {
    SCOPED_TRACE(method == SwapMethod::kHardLink ? "hard link" : "rename");
    TempDir dir;
    const std::string installed = BuildTestPackage(dir, {{"config/cg.txt", "old"}});
    chmod(installed.c_str(), 0750);
    const std::string old = ReadAll(installed);
    std::string newer;
    ASSERT_TRUE(ReadFileBytes(TinyExecutablePath(), &newer, nullptr));
    ASSERT_TRUE(WriteFileAtomically(dir.File("Launcher_update_1x"), newer, 0600, nullptr));
    ASSERT_TRUE(WriteFileAtomically(dir.File("Launcher_back_up"), "stale", 0600, nullptr));

    std::string why;
    ASSERT_TRUE(ReplaceExecutable(dir.File("Launcher_update_1x"), installed, &why, method)) << why;
    EXPECT_EQ(ReadAll(installed), newer);
    EXPECT_EQ(ReadAll(dir.File("Launcher_back_up")), old);
    EXPECT_FALSE(Exists(dir.File("Launcher_update_1x")));
    struct stat info;
    ASSERT_EQ(stat(installed.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    EXPECT_EQ(RunProcess({installed}).out, "tiny executable\n");

    ASSERT_TRUE(RestoreExecutable(installed, &why)) << why;
    EXPECT_EQ(ReadAll(installed), old);
    EXPECT_FALSE(Exists(dir.File("Launcher_back_up")));
    EXPECT_FALSE(RestoreExecutable(installed, &why));
    EXPECT_EQ(ReadAll(installed), old);
  }
}

TEST(UpdateFiles, AFailedReplacementLeavesTheInstalledFileAlone) {
  TempDir dir;
  const std::string installed = BuildTestPackage(dir, {{"config/cg.txt", "old"}});
  const std::string old = ReadAll(installed);
  // A new file on another file system cannot be renamed into place, which
  // makes the second step fail after the first has moved the old file.
  char otherPattern[] = "/dev/shm/launcher-update-test-XXXXXX";
  const int fd = mkstemp(otherPattern);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string otherDevice = otherPattern;
  struct stat here, there;
  ASSERT_EQ(stat(dir.Path().c_str(), &here), 0);
  ASSERT_EQ(stat(otherDevice.c_str(), &there), 0);
  const bool crossDevice = here.st_dev != there.st_dev;

  for (SwapMethod method : {SwapMethod::kHardLink, SwapMethod::kRename}) {
    SCOPED_TRACE(method == SwapMethod::kHardLink ? "hard link" : "rename");
    std::vector<std::string> newPaths = {dir.File("Launcher_update_missing")};
    if (crossDevice) newPaths.push_back(otherDevice);
    for (const std::string& newPath : newPaths) {
      SCOPED_TRACE(newPath);
      std::string why;
      EXPECT_FALSE(ReplaceExecutable(newPath, installed, &why, method));
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(ReadAll(installed), old);
      EXPECT_FALSE(Exists(dir.File("Launcher_back_up")));
    }
  }
  unlink(otherDevice.c_str());
  if (!crossDevice) GTEST_SKIP() << "/dev/shm is on the same file system as " << dir.Path();
}

}  // namespace
