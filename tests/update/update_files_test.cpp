#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <span>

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

// A folder of its own in memory (another file system than /tmp on most
// machines), removed with what it holds.
class SharedMemoryDir {
 public:
  SharedMemoryDir() {
    char pattern[] = "/dev/shm/launcher-update-test-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~SharedMemoryDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A download of `bytes` in `folder`, as the update makes it.
std::unique_ptr<TemporaryFile> Download(const std::string& folder, const std::string& bytes) {
  std::string why;
  std::unique_ptr<TemporaryFile> file =
      TemporaryFile::Create(folder, kUpdateDownloadPrefix, 0600, &why);
  EXPECT_TRUE(file) << why;
  if (file) {
    EXPECT_TRUE(file->Write(bytes.data(), bytes.size(), &why)) << why;
  }
  return file;
}

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(UpdateFiles, AcceptsOnlyExecutablesForThisMachine) {
  const std::string tiny = ReadAll(TinyExecutablePath());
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
    std::string why;
    EXPECT_EQ(IsExecutableForThisMachine(Bytes(c.bytes), "candidate", &why), c.accepted) << why;
    EXPECT_EQ(why.empty(), c.accepted) << why;
  }
}

TEST(UpdateFiles, ReplacementKeepsTheOldFileAsBackupAndCanBeUndone) {
  for (SwapMethod method : {SwapMethod::kHardLink, SwapMethod::kRename}) {
    SCOPED_TRACE(method == SwapMethod::kHardLink ? "hard link" : "rename");
    TempDir dir;
    const std::string installed = BuildTestPackage(dir, {{"config/cg.txt", "old"}});
    chmod(installed.c_str(), 0750);
    const std::string old = ReadAll(installed);
    const std::string newer = ReadAll(TinyExecutablePath());
    std::unique_ptr<TemporaryFile> download = Download(dir.Path(), newer);
    ASSERT_TRUE(download);
    const std::string downloadPath = download->Path();
    ASSERT_TRUE(WriteFileAtomically(dir.File("Launcher_back_up"), "stale", 0600, nullptr));

    std::string why;
    ASSERT_TRUE(ReplaceExecutable(download.get(), installed, &why, method)) << why;
    download.reset();
    EXPECT_EQ(ReadAll(installed), newer);
    EXPECT_EQ(ReadAll(dir.File("Launcher_back_up")), old);
    EXPECT_FALSE(Exists(downloadPath));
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
  // A download on another file system cannot be renamed into place, which
  // makes the second step fail after the first has kept the old file.
  TempDir dir;
  SharedMemoryDir otherDevice;
  struct stat here, there;
  ASSERT_EQ(stat(dir.Path().c_str(), &here), 0);
  const bool crossDevice = stat(otherDevice.Path().c_str(), &there) == 0 &&
                           here.st_dev != there.st_dev;
  const std::string installed = BuildTestPackage(dir, {{"config/cg.txt", "old"}});
  const std::string old = ReadAll(installed);
  const std::string newer = ReadAll(TinyExecutablePath());
  const std::string planted = "#!/bin/sh\necho planted\n";

  enum class Fault { kNameRemoved, kNameReplaced, kOtherFileSystem };
  for (SwapMethod method : {SwapMethod::kHardLink, SwapMethod::kRename}) {
    for (Fault fault : {Fault::kNameRemoved, Fault::kNameReplaced, Fault::kOtherFileSystem}) {
      SCOPED_TRACE(std::string(method == SwapMethod::kHardLink ? "hard link, " : "rename, ") +
                   (fault == Fault::kNameRemoved    ? "the download's name removed"
                    : fault == Fault::kNameReplaced ? "another file renamed to the download's name"
                                                    : "the download on another file system"));
      if (fault == Fault::kOtherFileSystem && !crossDevice) continue;
      std::unique_ptr<TemporaryFile> download =
          Download(fault == Fault::kOtherFileSystem ? otherDevice.Path() : dir.Path(), newer);
      ASSERT_TRUE(download);
      const std::string downloadPath = download->Path();
      // Someone who may rename files in the folder, after the download was
      // checked.
      if (fault == Fault::kNameRemoved) {
        ASSERT_EQ(unlink(downloadPath.c_str()), 0);
      }
      if (fault == Fault::kNameReplaced) {
        WriteText(dir.File("planted"), planted, 0755);
        ASSERT_EQ(rename(dir.File("planted").c_str(), downloadPath.c_str()), 0);
      }

      std::string why;
      EXPECT_FALSE(ReplaceExecutable(download.get(), installed, &why, method));
      EXPECT_FALSE(why.empty());
      download.reset();
      EXPECT_EQ(ReadAll(installed), old);
      EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"launcher.bin"});
    }
  }
  if (!crossDevice) GTEST_SKIP() << "/dev/shm is on the same file system as " << dir.Path();
}

}  // namespace
