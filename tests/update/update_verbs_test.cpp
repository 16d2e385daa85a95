// launcher-pack's update verbs, run as an operator runs them, and their
// release served to a real update.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "package/package_reader.h"
#include "support/http_test_server.h"
#include "support/run_process.h"
#include "support/test_package.h"
#include "update/update_signature.h"
#include "update/update_worker.h"
#include "update_test_support.h"

namespace {

// The tool's own path goes in as the first element, so callers pass just the verb and what follows
// it. Exit status, standard output and standard error come back together in the result.
ProcessResult RunPack(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {LAUNCHER_PACK_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv);
}


// globalLines is pasted between the [global] lines and [link1], so each line in it must bring its
// own \r\n; without one, the last setting would run into the [link1] header.
std::string Config(const std::string& globalLines) {
  return "[global]\r\nlinkCount=1\r\n" + globalLines + "[link1]\r\nurl=http://127.0.0.1/\r\ntype=1\r\n";
}

// A key made by `keygen`: its public half as printed.
std::string MakeKey(const std::string& keyFile) {
  ProcessResult keygen = RunPack({"keygen", keyFile});
  EXPECT_EQ(keygen.exitStatus, 0) << keygen.err;
  // Cut before the first line end so that the key can be pasted into a config line; output without
  // a line end is kept whole.
  std::string publicKey = keygen.out.substr(0, keygen.out.find('\n'));
  std::vector<UpdatePublicKey> keys;
  std::string why;
  // EXPECT rather than ASSERT because gtest's ASSERT macros return without a value, which a
  // function returning a string cannot do.
  EXPECT_TRUE(ParseUpdateKeys(publicKey, &keys, &why)) << keygen.out;
  return publicKey;
}

TEST(UpdateVerbs, KeygenWritesAPrivateKeyFileOnce) {
  TempDir dir;
  const std::string publicKey = MakeKey(dir.File("update.key"));
  struct stat info;
  ASSERT_EQ(stat(dir.File("update.key").c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; what remains must let the owner read and write
  // and give nobody else access.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string derived, why;
  // Deriving the public half from the file ties the stored secret to the key that was printed.
  ASSERT_TRUE(PublicKeyOfSecret(ReadAll(dir.File("update.key")), &derived, &why)) << why;
  EXPECT_EQ(derived, publicKey);

  // The bytes are kept to show that a refused second run leaves the first key in place, since a
  // replaced key could no longer sign for installs that list the old one.
  const std::string before = ReadAll(dir.File("update.key"));
  ProcessResult again = RunPack({"keygen", dir.File("update.key")});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  EXPECT_EQ(ReadAll(dir.File("update.key")), before);
  // A command line that lacks an argument exits with 2, a command that was understood but refused
  // with 1.
  EXPECT_EQ(RunPack({"keygen"}).exitStatus, 2);
}

TEST(UpdateVerbs, SignWritesASignatureBesideThePackage) {
  TempDir dir;
  const std::string publicKey = MakeKey(dir.File("k"));
  const std::string package = BuildTestPackage(dir, {{"config/cg.txt", Config("version=2\r\n")}});
  ProcessResult sign = RunPack({"sign", "--key", dir.File("k"), package});
  ASSERT_EQ(sign.exitStatus, 0) << sign.err;
  std::vector<UpdatePublicKey> keys;
  std::string why;
  ASSERT_TRUE(ParseUpdateKeys(publicKey, &keys, &why));
  // Verified with the printed public key alone, as an install would do it, and with the signature
  // read from the package's name plus .sig.
  EXPECT_TRUE(VerifyUpdateSignature(package, ReadAll(package + ".sig"), keys, &why)) << why;

  // In turn: no --key, no package, and --key without its value.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"sign", package}, {"sign", "--key", dir.File("k")},
        {"sign", "--key"}}) {
    EXPECT_EQ(RunPack(wrong).exitStatus, 2);
  }
  ProcessResult noKey = RunPack({"sign", "--key", dir.File("missing"), package});
  EXPECT_EQ(noKey.exitStatus, 1);
  // The signature written above serves as a file that exists but holds no private key, so this
  // fails at reading the key and not at opening it.
  ProcessResult notAKey = RunPack({"sign", "--key", package + ".sig", package});
  EXPECT_EQ(notAKey.exitStatus, 1);
}

TEST(UpdateVerbs, AReleaseFolderServedAsItIsUpdatesAnInstall) {
  TempDir dir, served, install;
  HttpTestServer server;
  const std::string publicKey = MakeKey(dir.File("k"));
  // The port is known only once the server runs, so the lines are put together here. Old and new
  // package share everything but the version; differing versionUrl or exeUrl would make the worker
  // refuse the build as another product's.
  auto updateLines = [&](const std::string& version) {
    return "version=" + version + "\r\nserver=127.0.0.1\r\nport=" +
           std::to_string(server.Port()) +
           "\r\nversionUrl=/u/ver.txt\r\nexeUrl=/u/Launcher\r\nupdateKey=" + publicKey + "\r\n";
  };
  // The package is called "build" on purpose: the release must name its files after the last parts
  // of versionUrl and exeUrl, ver.txt and Launcher, not after its input.
  const std::string package =
      BuildTestPackage(dir, {{"config/cg.txt", Config(updateLines("2.1"))}}, "", "build");
  ProcessResult release = RunPack({"release", "--key", dir.File("k"), package, served.Path()});
  ASSERT_EQ(release.exitStatus, 0) << release.err;
  EXPECT_TRUE(release.err.empty()) << release.err;
  EXPECT_EQ(ReadAll(served.File("ver.txt")), "2.1\n");
  EXPECT_EQ(ReadAll(served.File("Launcher")), ReadAll(package));
  struct stat info;
  ASSERT_EQ(stat(served.File("Launcher").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);

  // The folder's files go under /u/, where versionUrl and exeUrl point; the signature is looked
  // for at exeUrl plus .sig.
  for (const char* name : {"ver.txt", "Launcher", "Launcher.sig"}) {
    HttpTestRoute route;
    route.bodyFile = served.File(name);
    server.SetRoute(std::string("/u/") + name, route);
  }
  const std::string installed =
      BuildTestPackage(install, {{"config/cg.txt", Config(updateLines("2.0"))}}, "", "Launcher");
  // The task comes from the installed package's own configuration rather than from values filled
  // in here, so the keys and addresses written by updateLines are what the update really uses.
  PackageReader reader;
  ASSERT_TRUE(reader.Open(installed, nullptr) && reader.LoadConfigText("config/cg.txt", nullptr) &&
              reader.BuildConfig(nullptr));
  std::vector<std::string> restarted;
  // No delivery callback is given, as the return value is enough. The restart callback records the
  // path and reports success without starting anything.
  const int outcome = UpdateWorker(MakeUpdateTask(reader.GetConfig(), installed), nullptr,
                                   [&](const std::string& path, std::string*) {
                                     restarted.push_back(path);
                                     return true;
                                   });
  EXPECT_EQ(outcome, kUpdateInstalled);
  EXPECT_EQ(ReadAll(installed), ReadAll(package));
  EXPECT_EQ(restarted, std::vector<std::string>{installed});
}

TEST(UpdateVerbs, ReleaseRefusesPackagesItsInstallsCouldNotUpdateFrom) {
  TempDir dir;
  const std::string signingKey = MakeKey(dir.File("k"));
  const std::string otherKey = MakeKey(dir.File("other"));
  // Each `why` is a part of the message expected on standard error, so a refusal for some other
  // reason fails the case.
  const struct {
    const char* name;
    std::string lines;
    const char* why;
  } cases[] = {
      {"no version", "updateKey=" + signingKey + "\r\n", "version is empty"},
      // Its installs would refuse every later release signed with the key.
      {"signed with a key it does not list",
       "version=3\r\nversionUrl=/v\r\nexeUrl=/e\r\nupdateKey=" + otherKey + "\r\n",
       "does not list"},
      {"no updateKey", "version=3\r\nversionUrl=/v\r\nexeUrl=/e\r\n", "updateKey is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that the check for emptiness below speaks of this case alone.
    TempDir served;
    const std::string package =
        BuildTestPackage(dir, {{"config/cg.txt", Config(c.lines)}}, "", "package");
    ProcessResult refused = RunPack({"release", "--key", dir.File("k"), package, served.Path()});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find(c.why), std::string::npos) << refused.err;
    // A refusal must come before the first file is written; a version file without its executable
    // would already announce an update.
    EXPECT_TRUE(std::filesystem::is_empty(served.Path()));
  }
}

TEST(UpdateVerbs, CheckReportsAnUpdateWithoutAUsableKey) {
  TempDir dir;
  const std::string key = MakeKey(dir.File("k"));
  // An updateKey is asked for only where versionUrl is set, so the last case, with neither, must
  // pass without a word about it.
  const struct {
    const char* name;
    std::string lines;
    const char* problem;  // nullptr: no updateKey problem
  } cases[] = {
      {"no key", "versionUrl=/v\r\n", "[global] updateKey: empty while versionUrl is set"},
      {"broken key", "versionUrl=/v\r\nupdateKey=abc\r\n", "[global] updateKey: updateKey entry 1"},
      {"good key", "versionUrl=/v\r\nupdateKey=" + key + "\r\n", nullptr},
      {"no update", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string package =
        BuildTestPackage(dir, {{"config/cg.txt", Config("gameheader=play\r\n" + c.lines)}});
    ProcessResult check = RunPack({"check", package});
    if (c.problem) {
      EXPECT_NE(check.out.find(c.problem), std::string::npos) << check.out;
      EXPECT_EQ(check.exitStatus, 1);
    } else {
      // Only the absence of an updateKey message is checked here; the exit status is left open.
      EXPECT_EQ(check.out.find("updateKey"), std::string::npos) << check.out;
    }
  }
}

}  // namespace
