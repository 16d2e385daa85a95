/*
 * Runs UpdateWorker against a local HTTP server and checks the outcome, the install folder and the
 * requests the server saw. The fixture makes an installed launcher and a matching task; a test
 * then typically creates a build, signs it, offers it and runs the worker. Offer sets all three
 * routes, so a test that wants a special or missing route must change it after that call. The
 * worker fetches the version file, the executable and the signature in that order, which lets
 * request counts show how far a refused update got.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "support/http_test_server.h"
#include "support/test_package.h"
#include "update/update_files.h"
#include "update/update_signature.h"
#include "update/update_worker.h"
#include "update_test_support.h"

namespace {

// An installed launcher (the tiny executable with a package declaring 1.30)
// alone in its folder, an update server on 127.0.0.1, and builds to offer it.
class UpdateWorkerTest : public testing::Test {
 protected:
  // Every test gets a new key pair and a fresh install, so tests may change task_ freely. The
  // installed bytes are read before any update runs, for the later comparison.
  void SetUp() override {
    GenerateUpdateKeyPair(&publicKey_, &secretKey_);
    installed_ = BuildTestPackage(installDir_, {{"config/cg.txt", "[global]\nversion=1.30\n"}},
                                  "", "launcher");
    installedBytes_ = ReadAll(installed_);
    task_.server = "127.0.0.1";
    task_.port = server_.Port();
    task_.versionUrl = "/update/version.txt";
    task_.exeUrl = "/update/launcher";
    task_.version = "1.30";
    task_.updateKey = publicKey_;
    task_.executablePath = installed_;
    // Keeps the case of a stalled download short: the worker gives up after a second without data.
    task_.stallSeconds = 1;
  }

  // The bytes of a launcher build whose package declares `version` and the
  // update addresses given, by default those of the installed one. Its
  // update server is another than the installed one's, as after a move.
  std::string Build(const std::string& version,
                    const std::string& versionUrl = "/update/version.txt",
                    const std::string& exeUrl = "/update/launcher") {
    const std::string config = "[global]\r\nversion=" + version +
                               "\r\nserver=https://moved.example.invalid\r\nport=8443\r\n"
                               "versionUrl=" + versionUrl + "\r\nexeUrl=" + exeUrl + "\r\n";
    // The next call writes the same file again, so the bytes are returned and not the path.
    return ReadAll(BuildTestPackage(buildDir_, {{"config/cg.txt", config}}, "", "build"));
  }

  // SignUpdateFile signs a file, so the bytes are written out first, into the build folder; in the
  // install folder the extra file would upset the checks of its entries.
  std::string Sign(const std::string& bytes, const std::string& secretKey) {
    const std::string path = buildDir_.File("to-sign");
    std::string signature, why;
    EXPECT_TRUE(WriteFileAtomically(path, bytes, 0644, &why)) << why;
    EXPECT_TRUE(SignUpdateFile(path, secretKey, &signature, &why)) << why;
    return signature;
  }

  // The signature gets a line end, so an empty one is served as a file holding just "\n", which is
  // not the same as a missing file.
  void Offer(const std::string& serverVersion, const std::string& exe,
             const std::string& signature) {
    server_.SetBody("/update/version.txt", serverVersion);
    server_.SetBody("/update/launcher", exe);
    server_.SetBody("/update/launcher.sig", signature + "\n");
  }

  // Both records are cleared first, so that each run in a loop is judged alone. The outcome must
  // be delivered exactly once and equal the returned value; a second delivery would make the
  // vector longer and fail the comparison.
  int RunWorker() {
    delivered_.clear();
    restarted_.clear();
    const int outcome = UpdateWorker(
        task_, [this](int o) { delivered_.push_back(o); },
        [this](const std::string& path, std::string* why) {
          restarted_.push_back(path);
          if (!restartSucceeds_) *why = "cannot start " + path;
          return restartSucceeds_;
        });
    EXPECT_EQ(delivered_, std::vector<int>{outcome});
    return outcome;
  }

  // The installed executable is as it was, runs, and nothing else is left
  // in its folder.
  void ExpectInstalledUnchanged() {
    // Comparing the whole list of entries catches a download or backup left behind. As no restart
    // may have been tried either, this fits only updates that end before the restart.
    EXPECT_EQ(ReadAll(installed_), installedBytes_);
    ExpectRunsAsTinyExecutable(installed_);
    EXPECT_EQ(FolderEntries(installDir_.Path()), std::vector<std::string>{"launcher"});
    EXPECT_TRUE(restarted_.empty());
  }

  HttpTestServer server_;
  TempDir installDir_, buildDir_;
  std::string publicKey_, secretKey_;
  std::string installed_, installedBytes_;
  UpdateTask task_;
  // What the restart callback in RunWorker answers; false plays a new executable that cannot be
  // started.
  bool restartSucceeds_ = true;
  std::vector<int> delivered_;
  std::vector<std::string> restarted_;
};

TEST_F(UpdateWorkerTest, NoDownloadWhileTheInstalledVersionIsCurrent) {
  // The offered build is newer and properly signed, so the version line alone decides that nothing
  // is downloaded.
  const std::string build = Build("2.0");
  const std::string signature = Sign(build, secretKey_);
  // Parts compare as numbers: 1.4 is older than 1.30 because 4 is less than 30. 1.30.9 does not
  // count as newer than 1.30. An empty file, a byte order mark before the number and a version on
  // the second line all mean no update.
  for (const char* line : {"1.30", "1.30\r\n", "1.30.9\n", "1.29", "1.4", "0.99", "",
                           "\xEF\xBB\xBF" "2.0\r\n", "\n2.0"}) {
    SCOPED_TRACE(line);
    Offer(line, build, signature);
    EXPECT_EQ(RunWorker(), kUpdateNotNeeded);
    ExpectInstalledUnchanged();
  }
  EXPECT_EQ(server_.RequestCount("/update/launcher"), 0);
}

TEST_F(UpdateWorkerTest, ARefusedOrFailedUpdateLeavesTheInstalledExecutable) {
  std::string otherPublic, otherSecret;
  GenerateUpdateKeyPair(&otherPublic, &otherSecret);
  const std::string valid = Build("2.0");
  const std::string validSignature = Sign(valid, secretKey_);
  // 1.2 is older than 1.30, as 2 is less than 30. The version file will still say 2.0, so only the
  // version inside the signed package can give these builds away.
  const std::string older = Build("1.2");
  const std::string same = Build("1.30");
  const std::string noVersion = Build("");
  std::string bare;
  ASSERT_TRUE(ReadRegularFile(TinyExecutablePath(), kMaxToolInputBytes, &bare, nullptr));
  std::string tampered = valid;
  // One changed bit in the middle keeps the length, so nothing but the signature can tell.
  tampered[tampered.size() / 2] ^= 1;
  // Signed with the right key below, so that the refusal must come from the check that the file is
  // an executable.
  const std::string script = "#!/bin/sh\necho installed\n";

  HttpTestRoute cut;
  cut.body = valid;
  cut.behaviour = HttpTestRoute::Behaviour::kCutMidBody;
  cut.sendBefore = valid.size() / 2;
  // Both routes send half of the build; the first then closes the connection, the second keeps it
  // open and sends nothing, which ends through stallSeconds.
  HttpTestRoute stall = cut;
  stall.behaviour = HttpTestRoute::Behaviour::kStallMidBody;

  // The trailing fields have defaults, so a case names only what departs from a plain offer. A
  // missing signature counts as a failed download, while an empty or malformed one is fetched and
  // then rejected.
  const struct {
    const char* name;
    std::string exe;
    std::string signature;
    int outcome;
    const HttpTestRoute* exeRoute = nullptr;  // instead of `exe`
    bool signatureMissing = false;
    bool versionMissing = false;
    bool exeMissing = false;
  } cases[] = {
      {"version file 404", valid, validSignature, kUpdateVersionDownloadFailed, nullptr, false,
       true},
      {"executable 404", valid, validSignature, kUpdateExecutableDownloadFailed, nullptr, false,
       false, true},
      {"cut mid-body", valid, validSignature, kUpdateExecutableDownloadFailed, &cut},
      {"stalled mid-body", valid, validSignature, kUpdateExecutableDownloadFailed, &stall},
      {"zero-length executable", "", Sign("", secretKey_), kUpdateNotExecutable},
      {"signed script", script, Sign(script, secretKey_), kUpdateNotExecutable},
      {"signature missing", valid, "", kUpdateSignatureDownloadFailed, nullptr, true},
      {"signature malformed", valid, "this is no signature", kUpdateSignatureRejected},
      {"signature empty", valid, "", kUpdateSignatureRejected},
      {"signature larger than its bound", valid, std::string(kMaxSignatureFileBytes + 1, 'A'),
       kUpdateSignatureDownloadFailed},
      {"signed with another key", valid, Sign(valid, otherSecret), kUpdateSignatureRejected},
      {"tampered after signing", tampered, validSignature, kUpdateSignatureRejected},
      {"signed build of an older version", older, Sign(older, secretKey_), kUpdateNotNewer},
      {"signed build of the same version", same, Sign(same, secretKey_), kUpdateNotNewer},
      {"signed build without a version", noVersion, Sign(noVersion, secretKey_),
       kUpdatePackageUnreadable},
      {"signed executable without a package", bare, Sign(bare, secretKey_),
       kUpdatePackageUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Offer comes first in each round: it puts back the routes that the case before replaced or
    // removed, and the lines after it apply this case's changes.
    Offer("2.0\r\n", c.exe, c.signature);
    if (c.exeRoute) server_.SetRoute("/update/launcher", *c.exeRoute);
    if (c.versionMissing) server_.RemoveRoute("/update/version.txt");
    if (c.exeMissing) server_.RemoveRoute("/update/launcher");
    if (c.signatureMissing) server_.RemoveRoute("/update/launcher.sig");
    EXPECT_EQ(RunWorker(), c.outcome);
    ExpectInstalledUnchanged();
  }
}

TEST_F(UpdateWorkerTest, AVersionFileLargerThanItsBoundNeverReachesTheDisk) {
  // 300 MB whose first line names a newer version, made while they are sent:
  // once with their length announced, once without.
  const std::string valid = Build("9.0");
  // Everything but the version file's size is in order, so the size alone must stop the update.
  Offer("9.0", valid, Sign(valid, secretKey_));
  HttpTestRoute huge;
  // 5 bytes of version line and 995 of filler make 1000 bytes, sent 300,000 times.
  huge.body = "9.0\r\n" + std::string(995, 'x');
  huge.repeat = 300 * 1000;
  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "length announced" : "no length");
    huge.sendLength = announced;
    server_.SetRoute("/update/version.txt", huge);
    EXPECT_EQ(RunWorker(), kUpdateVersionDownloadFailed);
    ExpectInstalledUnchanged();
  }
  // Counted over both rounds: the first line, though it arrived and names a newer version, must
  // not be acted on.
  EXPECT_EQ(server_.RequestCount("/update/launcher"), 0);
}

TEST_F(UpdateWorkerTest, AnExecutableLargerThanItsBoundIsRefused) {
  const std::string valid = Build("2.0");
  Offer("2.0", valid, Sign(valid, secretKey_));
  HttpTestRoute huge;
  huge.body = valid;

  // Announced beyond the documented bound: refused before its body comes.
  huge.repeat = kMaxExecutableBytes / valid.size() + 1;
  // The division rounds down, so one more repeat passes the bound: with a bound of 1000 and a
  // build of 300 bytes, 3 + 1 repeats announce 1200.
  server_.SetRoute("/update/launcher", huge);
  EXPECT_EQ(RunWorker(), kUpdateExecutableDownloadFailed);
  ExpectInstalledUnchanged();

  // Not announced: cut off as it grows past the bound (a small one here).
  task_.maxExecutableBytes = 64 * 1024;
  // Two more than the rounded-down quotient goes past the bound by more than a whole build: 65536
  // / 10000 gives 6, and 8 repeats send 80,000 bytes.
  huge.repeat = task_.maxExecutableBytes / valid.size() + 2;
  huge.sendLength = false;
  server_.SetRoute("/update/launcher", huge);
  EXPECT_EQ(RunWorker(), kUpdateExecutableDownloadFailed);
  ExpectInstalledUnchanged();
  // The signature is asked for only after a complete executable, so neither refusal may have
  // reached it.
  EXPECT_EQ(server_.RequestCount("/update/launcher.sig"), 0);
}

TEST_F(UpdateWorkerTest, ABuildSignedForAnotherProductIsRefused) {
  // versionUrl and exeUrl together tell whose build it is: one that differs is enough for a
  // refusal, and so is a build that names neither. The server is no part of this, as Build always
  // names another one than the task.
  const struct {
    const char* name;
    std::string versionUrl, exeUrl;
  } cases[] = {
      {"another game's addresses", "/other/version.txt", "/other/launcher"},
      {"another executable", "/update/version.txt", "/other/launcher"},
      {"another version file", "/other/version.txt", "/update/launcher"},
      {"no update addresses", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Newer and signed with the accepted key, so a key shared by several products does not let one
    // replace another.
    const std::string build = Build("2.0", c.versionUrl, c.exeUrl);
    Offer("2.0", build, Sign(build, secretKey_));
    EXPECT_EQ(RunWorker(), kUpdateForAnotherProduct);
    ExpectInstalledUnchanged();
  }
}

TEST_F(UpdateWorkerTest, OnlyTheDownloadThatWasCheckedIsInstalled) {
  // Someone who may rename files in the executable's folder puts a file of
  // their own under the download's name once it is complete, when the
  // signature is asked for.
  const std::string valid = Build("2.0");
  Offer("2.0", valid, Sign(valid, secretKey_));
  HttpTestRoute signature;
  signature.body = Sign(valid, secretKey_) + "\n";
  // Atomic because UpdateWorker blocks this thread while the server answers, so the callback sets
  // it from another one.
  std::atomic<bool> swapped{false};
  signature.onRequest = [&] {
    for (const std::string& name : FolderEntries(installDir_.Path())) {
      // rfind with position 0 matches only at the start of the name, so the launcher itself is
      // passed over.
      if (name.rfind(kUpdateDownloadPrefix, 0) != 0) continue;
      WriteText(buildDir_.File("planted"), "#!/bin/sh\necho planted\n", 0755);
      std::error_code error;
      // The planted file is prepared elsewhere and takes the name in one step. The error_code form
      // reports a failed rename through `swapped` instead of throwing inside the server's
      // callback.
      std::filesystem::rename(PathOf(buildDir_.File("planted")), PathOf(installDir_.File(name)),
                              error);
      swapped = !error;
    }
  };
  server_.SetRoute("/update/launcher.sig", signature);
  const int outcome = RunWorker();
#ifdef _WIN32
  // Windows refuses to rename over a file that is open, unless asked for
  // POSIX semantics.
  if (!swapped) GTEST_SKIP() << "this system refused to rename over the open download";
#endif
  EXPECT_EQ(outcome, kUpdateReplaceFailed);
  // Without the swap the outcome would say nothing about this case.
  EXPECT_TRUE(swapped);
  // This also requires the planted file to be gone, as only "launcher" may be left in the folder.
  ExpectInstalledUnchanged();
}

TEST_F(UpdateWorkerTest, WithoutAUsableKeyNothingIsFetched) {
  const std::string valid = Build("2.0");
  Offer("2.0", valid, Sign(valid, secretKey_));
  // No entry, only separators, a malformed entry, and a good key followed by a broken one: a
  // single bad entry spoils the whole list.
  for (const std::string& key :
       std::vector<std::string>{"", " , ", "not-a-key", publicKey_ + ",broken"}) {
    SCOPED_TRACE(key);
    task_.updateKey = key;
    EXPECT_EQ(RunWorker(), kUpdateNoKey);
    ExpectInstalledUnchanged();
  }
  // The keys are checked before the first request, so not even the version file is asked for.
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(UpdateWorkerTest, AValidUpdateTakesTheExecutablesPlaceInItsOwnFolder) {
  std::string otherPublic, otherSecret;
  GenerateUpdateKeyPair(&otherPublic, &otherSecret);
  task_.updateKey = otherPublic + "," + publicKey_;  // the second key signed it
  const std::string valid = Build("1.31");
  Offer("1.31\r\n", valid, Sign(valid, secretKey_));
#ifndef _WIN32
  // This mode is expected back below: the new executable takes over the permissions of the one it
  // replaces.
  chmod(installed_.c_str(), 0700);
#endif

  // Files go beside the executable whatever the working directory is.
  TempDir elsewhere;
  // The working directory belongs to the whole process, so it is put back right after the run; a
  // failed ASSERT further down returns early and would leave later tests in the wrong folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(PathOf(elsewhere.Path()));
  const int outcome = RunWorker();
  std::filesystem::current_path(previous);

  EXPECT_EQ(outcome, kUpdateInstalled);
  EXPECT_EQ(restarted_, std::vector<std::string>{installed_});
  EXPECT_EQ(ReadAll(installed_), valid);
  // The replaced executable stays beside the new one under the backup name, byte for byte.
  EXPECT_EQ(ReadAll(installDir_.File(kUpdateBackupName)), installedBytes_);
#ifndef _WIN32
  struct stat info;
  ASSERT_EQ(stat(installed_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif
  ExpectRunsAsTinyExecutable(installed_);
  EXPECT_EQ(FolderEntries(installDir_.Path()),
            (std::vector<std::string>{kUpdateBackupName, "launcher"}));
  EXPECT_TRUE(FolderEntries(elsewhere.Path()).empty());
  // The whole list is compared, so each file must be fetched once and in this order.
  EXPECT_EQ(server_.Requests(), (std::vector<std::string>{"/update/version.txt",
                                                          "/update/launcher",
                                                          "/update/launcher.sig"}));
}

TEST_F(UpdateWorkerTest, ANewExecutableThatCannotStartIsRolledBack) {
  const std::string valid = Build("2.0");
  Offer("2.0", valid, Sign(valid, secretKey_));
  restartSucceeds_ = false;
  // The failure comes after the new file took its place, so the worker has to put the old one
  // back. ExpectInstalledUnchanged does not fit here, because the attempted restart is on record;
  // the folder check shows that the backup is gone too.
  EXPECT_EQ(RunWorker(), kUpdateReplaceFailed);
  EXPECT_EQ(ReadAll(installed_), installedBytes_);
  ExpectRunsAsTinyExecutable(installed_);
  EXPECT_EQ(FolderEntries(installDir_.Path()), std::vector<std::string>{"launcher"});
}

TEST_F(UpdateWorkerTest, AFailureSaysWhatToDoInTheLineWithItsNumber) {
  // Capturing must begin before the run. Nothing was offered, so the version file is the first
  // thing to fail.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunWorker(), kUpdateVersionDownloadFailed);
  const std::string line = testing::internal::GetCapturedStderr();
  EXPECT_EQ(line.rfind("launcher: update (10009): cannot fetch the version file", 0), 0u) << line;
  EXPECT_NE(line.find(UpdateOutcomeAdvice(kUpdateVersionDownloadFailed)), std::string::npos)
      << line;

  // Every outcome here ends an update without installing it; kUpdateInstalled and kUpdateNotNeeded
  // are left out as they are no failures.
  for (int outcome : {kUpdateVersionDownloadFailed, kUpdateVersionFileUnreadable,
                      kUpdateExecutableDownloadFailed, kUpdateReplaceFailed, kUpdateNoKey,
                      kUpdateSignatureDownloadFailed, kUpdateNotExecutable,
                      kUpdateSignatureRejected, kUpdatePackageUnreadable, kUpdateNotNewer,
                      kUpdateForAnotherProduct}) {
    EXPECT_FALSE(UpdateOutcomeAdvice(outcome).empty()) << outcome;
  }
}

TEST_F(UpdateWorkerTest, TheThreadDeliversItsOutcome) {
  // 1.0 is older than the installed 1.30, so the thread ends after the version file and the empty
  // executable is never fetched.
  Offer("1.0", "", "");
  std::mutex mutex;
  std::condition_variable done;
  // -1 stands for "not delivered yet" in the wait below.
  int outcome = -1;
  ASSERT_TRUE(StartUpdateThread(task_, [&](int result) {
    std::lock_guard<std::mutex> lock(mutex);
    outcome = result;
    done.notify_all();
  }));
  std::unique_lock<std::mutex> lock(mutex);
  // The predicate covers an outcome delivered before the wait begins, as well as spurious wakeups.
  // The time limit turns a lost outcome into a failure instead of a hang.
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return outcome != -1; }));
  EXPECT_EQ(outcome, kUpdateNotNeeded);
}

}  // namespace
