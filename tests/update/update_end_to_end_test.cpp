// A real update from one process to the next: the probe program, packaged
// like the launcher, checks the server at start, installs the signed new
// build beside itself, starts it and ends; the new build's start removes the
// backup.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/http_test_server.h"
#include "support/run_process.h"
#include "support/test_package.h"
#include "update/update_files.h"
#include "update/update_signature.h"
#include "update_test_support.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> DownloadsIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::string(entry->d_name).rfind(kUpdateDownloadPrefix, 0) == 0) {
        names.push_back(entry->d_name);
      }
    }
    closedir(dir);
  }
  return names;
}

class UpdateEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    GenerateUpdateKeyPair(&publicKey_, &secretKey_);
    chmod(logDir_.Path().c_str(), 0777);
    installed_ = BuildPackageOn(UPDATE_PROBE_PATH, installDir_,
                                {{"config/cg.txt", ConfigText("1.0")}}, "", "Launcher");
    installedBytes_ = ReadAll(installed_);
  }

  std::string ConfigText(const std::string& version) const {
    return "[global]\r\nlinkCount=1\r\nversion=" + version +
           "\r\nserver=127.0.0.1\r\nport=" + std::to_string(server_.Port()) +
           "\r\nversionUrl=/update/version.txt\r\nexeUrl=/update/Launcher\r\nupdateKey=" +
           publicKey_ + "\r\n[link1]\r\nurl=http://127.0.0.1/\r\ntype=1\r\n";
  }

  // Serves a signed build of the probe declaring `version`; answers its bytes.
  std::string OfferBuild(const std::string& version) {
    const std::string path = BuildPackageOn(UPDATE_PROBE_PATH, serveDir_,
                                            {{"config/cg.txt", ConfigText(version)}}, "",
                                            "Launcher-" + version);
    std::string signature, why;
    EXPECT_TRUE(SignUpdateFile(path, secretKey_, &signature, &why)) << why;
    server_.SetBody("/update/version.txt", version + "\r\n");
    HttpTestRoute exe;
    exe.bodyFile = path;
    server_.SetRoute("/update/Launcher", exe);
    server_.SetBody("/update/Launcher.sig", signature);
    return ReadAll(path);
  }

  std::vector<std::string> Environment() const {
    return {"UPDATE_PROBE_LOG=" + logDir_.File("log"),
            "UPDATE_PROBE_SAVE_BACKUP=" + logDir_.File("saved-backup")};
  }

  void ExpectInstalledUnchanged() {
    EXPECT_EQ(ReadAll(installed_), installedBytes_);
    struct stat info;
    ASSERT_EQ(stat(installed_.c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
  }

  HttpTestServer server_;
  TempDir installDir_, serveDir_, logDir_;
  std::string publicKey_, secretKey_;
  std::string installed_, installedBytes_;
};

TEST_F(UpdateEndToEndTest, TheNewExecutableStartsWithoutArgumentsAndRemovesTheBackup) {
  const std::string newBytes = OfferBuild("2.0");
  // Started with an argument, so that the new start's having none shows.
  ProcessResult run = RunProcess({installed_, "/autorun"}, Environment(), 60);
  EXPECT_EQ(run.exitStatus, 0) << run.err;

  EXPECT_EQ(Lines(logDir_.File("log")),
            (std::vector<std::string>{
                "start version=1.0 arguments=1 backup_before=no backup_after=no",
                "start version=2.0 arguments=0 backup_before=yes backup_after=no",
                "outcome=0",
            }))
      << run.err;
  EXPECT_EQ(ReadAll(logDir_.File("saved-backup")), installedBytes_);
  EXPECT_EQ(ReadAll(installed_), newBytes);
  struct stat info;
  ASSERT_EQ(stat(installed_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_NE(stat(installDir_.File(kUpdateBackupName).c_str(), &info), 0);
  EXPECT_TRUE(DownloadsIn(installDir_.Path()).empty());
}

TEST_F(UpdateEndToEndTest, AProcessKilledDuringTheDownloadLeavesTheInstalledExecutable) {
  OfferBuild("2.0");
  const std::string body = ReadAll(serveDir_.File("Launcher-2.0"));
  HttpTestRoute stall;
  stall.body = body;
  stall.behaviour = HttpTestRoute::Behaviour::kStallMidBody;
  stall.sendBefore = body.size() / 2;
  server_.SetRoute("/update/Launcher", stall);

  const pid_t pid = StartChild({installed_}, Environment(), logDir_.File("output"));
  // Killed once part of the new executable is on disk.
  bool partial = false;
  for (int i = 0; i < 400 && !partial; ++i) {
    for (const std::string& name : DownloadsIn(installDir_.Path())) {
      struct stat info;
      if (stat(installDir_.File(name).c_str(), &info) == 0 && info.st_size > 0) partial = true;
    }
    if (!partial) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  FinishChild(pid, 10);
  ASSERT_TRUE(partial) << ReadAll(logDir_.File("output"));
  ExpectInstalledUnchanged();

  // The next start runs and removes the interrupted download.
  server_.SetBody("/update/version.txt", "1.0\r\n");
  ProcessResult run = RunProcess({installed_}, Environment(), 60);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(logDir_.File("log")).back(), "outcome=0") << run.err;
  EXPECT_TRUE(DownloadsIn(installDir_.Path()).empty());
  ExpectInstalledUnchanged();
}

TEST_F(UpdateEndToEndTest, AnUnwritableFolderLeavesTheInstalledExecutable) {
  OfferBuild("2.0");
  // The superuser writes anywhere: the probe then runs as an ordinary user
  // in a folder that only the superuser may change.
  const bool superuser = geteuid() == 0;
  const uid_t nobody = 65534;
  chmod(installDir_.Path().c_str(), superuser ? 0755 : 0555);
  const pid_t pid = StartChild({installed_}, Environment(), logDir_.File("output"),
                          superuser ? nobody : static_cast<uid_t>(-1));
  const int status = FinishChild(pid, 60);
  chmod(installDir_.Path().c_str(), 0755);

  EXPECT_EQ(status, 0) << ReadAll(logDir_.File("output"));
  const std::vector<std::string> log = Lines(logDir_.File("log"));
  ASSERT_FALSE(log.empty()) << ReadAll(logDir_.File("output"));
  // The version file is held in memory; the executable's download is the
  // first file the update would make.
  EXPECT_EQ(log.back(), "outcome=10011");
  EXPECT_NE(ReadAll(logDir_.File("output")).find("Permission denied"), std::string::npos);
  ExpectInstalledUnchanged();
  EXPECT_EQ(RunProcess({installed_}, {"UPDATE_PROBE_LOG"}).exitStatus, 0);
}

}  // namespace
