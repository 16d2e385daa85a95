/*
 * Runs HttpDownloader against servers on this machine and checks three things: what it answers,
 * the reason it gives and what it leaves on disk. Most tests set up routes on the fixture's HTTP
 * server and call the fixture's Download(), which keeps the reason for the checks that follow.
 * Tests of size and time limits, downloads to memory or chosen certificates set up a downloader of
 * their own. The TLS tests start a separate openssl server and are skipped where it is not
 * available.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "package/files.h"
#include "support/http_test_server.h"
#include "support/test_package.h"
#include "update/http_downloader.h"
#include "update/server_url.h"
#include "tls_test_server.h"
#include "update_test_support.h"
#include "update_test_system.h"

namespace {

// Any failure of stat counts as absent, not only a missing file.
bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}


// Bytes that differ from position to position, so a misplaced piece shows.
std::string PatternBytes(size_t size) {
  std::string bytes(size, '\0');
  // The cast keeps the low eight bits: positions 0, 1 and 2 give 0, 989 and 1979, so the bytes
  // 0x00, 0xDD and 0xBB. The result depends on the size alone, which lets a test compare against a
  // second call.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  return bytes;
}

// Each test gets a fresh fixture, and with it its own server, folder and target path.
class HttpDownloaderTest : public testing::Test {
 protected:
  // Uses a new downloader each time, so no setting carries over between calls. The reason is
  // stored after a success as well, so `why_` speaks of the latest call only.
  bool Download(const std::string& url, long stallSeconds = 5) {
    HttpDownloader downloader;
    downloader.SetSource(url, target_);
    downloader.SetStallTimeout(stallSeconds);
    const bool ok = downloader.Download();
    why_ = downloader.FailureReason();
    return ok;
  }

  HttpTestServer server_;
  TempDir dir_;
  // Built from `dir_`, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string target_ = dir_.File("download");
  std::string why_;
};

TEST_F(HttpDownloaderTest, WritesTheWholeBodyOfA2xxAnswer) {
  // Past the window of the file's write-back, and a piece more.
  const std::string big =
      PatternBytes(WriteBehind::kWindowBytes + 2 * WriteBehind::kStepBytes + 3 * 1024 * 1024 + 17);
  ASSERT_TRUE(WriteFileAtomically(dir_.File("big.bin"), big, 0644, nullptr));
  HttpTestRoute bigRoute;
  bigRoute.bodyFile = dir_.File("big.bin");
  server_.SetRoute("/big", bigRoute);
  server_.SetBody("/small", "1.31\r\n");
  server_.SetBody("/empty", "");
  server_.SetBody("/created", "made", 201);
  server_.Redirect("/moved", "/small");
  // Two redirects in a row, the first to a whole address and the second, at /moved, to a bare
  // path.
  server_.Redirect("/moved-again", server_.Url("/moved"), 301);

  const struct {
    const char* path;
    std::string body;
  } cases[] = {
      {"/small", "1.31\r\n"}, {"/empty", ""},          {"/created", "made"},
      {"/big", big},          {"/moved", "1.31\r\n"}, {"/moved-again", "1.31\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The older file is 30 bytes long, more than any of the short bodies, so a target that was
    // overwritten without being cut to length would show its old tail. For /empty it also shows
    // that an empty answer still replaces the file.
    ASSERT_TRUE(WriteFileAtomically(target_, "an older file that is replaced", 0644, nullptr));
    EXPECT_TRUE(Download(server_.Url(c.path))) << why_;
    EXPECT_EQ(ReadAll(target_), c.body);
  }
}

// For each kind of failure the downloader must answer false, give a reason, leave no target file
// and come back in reasonable time.
TEST_F(HttpDownloaderTest, EveryFailureAnswersFalseAndLeavesNoFile) {
  server_.SetBody("/missing", "gone", 404);
  server_.SetBody("/error", "broken", 500);
  server_.Redirect("/loop", "/loop");
  HttpTestRoute cut;
  // The connection breaks after 70000 of 200000 bytes, so part of the body has already arrived
  // when the download fails.
  cut.body = PatternBytes(200000);
  cut.behaviour = HttpTestRoute::Behaviour::kCutMidBody;
  cut.sendBefore = 70000;
  server_.SetRoute("/cut", cut);
  // A copy of the cut route: the same 70000 bytes arrive, but then the server goes quiet instead
  // of closing.
  HttpTestRoute stall = cut;
  stall.behaviour = HttpTestRoute::Behaviour::kStallMidBody;
  server_.SetRoute("/stall", stall);
  int closedPort;
  {
    // The server lives only in this block. Its port number outlives it and then belongs to nobody
    // who listens.
    HttpTestServer gone;
    closedPort = gone.Port();
  }

  const struct {
    const char* name;
    std::string url;
  } cases[] = {
      {"404", server_.Url("/missing")},
      {"unrouted path", server_.Url("/nothing-here")},
      {"500", server_.Url("/error")},
      {"redirect loop", server_.Url("/loop")},
      {"cut mid-body", server_.Url("/cut")},
      {"stall mid-body", server_.Url("/stall")},
      {"nobody listening", "http://127.0.0.1:" + std::to_string(closedPort) + "/v"},
      {"empty address", ""},
      {"malformed address", "http://:80:80/v"},
      {"unresolvable host", "http://no-such-host.invalid:80/v"},
      {"not http", "file:///etc/hostname"},
      {"TLS to a plain server", "https://127.0.0.1:" + std::to_string(server_.Port()) + "/cut"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    // A stall limit of one second keeps the stalled case short; the 20 seconds allowed below leave
    // room for slow name lookups.
    EXPECT_FALSE(Download(c.url, 1));
    EXPECT_FALSE(why_.empty());
    EXPECT_FALSE(Exists(target_)) << why_;
    // A stalled server is given up on, not waited for forever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

TEST_F(HttpDownloaderTest, ALocalFileThatCannotBeWrittenAnswersFalse) {
  server_.SetBody("/v", PatternBytes(1024 * 1024));
  // The folder is never made, so the target cannot be created although the server's answer is
  // good. Download() reads `target_` when called, which is why changing it here is enough.
  target_ = dir_.File("no-such-folder/download");
  EXPECT_FALSE(Download(server_.Url("/v")));
  EXPECT_NE(why_.find("cannot create"), std::string::npos) << why_;
}

TEST_F(HttpDownloaderTest, AFullDiskAnswersFalseAndLeavesNoPartialFile) {
  if (!HasFileSizeLimit()) {
    GTEST_SKIP() << "a full disk is made by a file size limit, which Windows does not have";
  }
  // A full disk, made by a file size limit: the partial file goes as well.
  server_.SetBody("/v", PatternBytes(1024 * 1024));
  // 64 KiB against a body of 1 MiB, so the limit is met partway through the file.
  ASSERT_TRUE(LimitFileSize(64 * 1024));
  const bool ok = Download(server_.Url("/v"));
  // The limit holds for the whole process, so it is lifted before the first check, which might end
  // the test or write output of its own.
  RestoreFileSizeLimit();
  EXPECT_FALSE(ok);
  EXPECT_NE(why_.find("cannot write"), std::string::npos) << why_;
  EXPECT_FALSE(Exists(target_));
}

TEST_F(HttpDownloaderTest, ABodyLargerThanTheBoundNeverReachesTheDisk) {
  // The refusal message checked below spells this bound out as 65536, so the two change together.
  constexpr uint64_t kBound = 64 * 1024;
  HttpTestRoute route;
  route.body = PatternBytes(1000);
  // The body is 1000 bytes sent `repeat` times. 65536 / 1000 is 65 in whole numbers, so the
  // accepted cases send 65000 bytes; the refused ones would send 300,000,000.
  const struct {
    const char* name;
    uint64_t repeat;
    bool announced;
    bool accepted;
  } cases[] = {
      {"at the bound, announced", kBound / 1000, true, true},
      {"at the bound, not announced", kBound / 1000, false, true},
      {"over the bound, announced", 300 * 1000, true, false},
      {"over the bound, not announced", 300 * 1000, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    route.repeat = c.repeat;
    // An announced length can be refused before the body is read; without one, only counting the
    // bytes as they arrive shows that the bound is passed.
    route.sendLength = c.announced;
    server_.SetRoute("/body", route);
    HttpDownloader downloader;
    downloader.SetSource(server_.Url("/body"), target_);
    downloader.SetLimits(kBound, 60);
    EXPECT_EQ(downloader.Download(), c.accepted) << downloader.FailureReason();
    EXPECT_EQ(Exists(target_), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(ReadAll(target_).size(), c.repeat * 1000);
    }
    // Removes an accepted download so that the folder check finds only leftovers. After a refusal
    // there is nothing to remove and the failed call does not matter.
    unlink(target_.c_str());
    // Nothing of it is left beside the target either.
    EXPECT_TRUE(FolderEntries(dir_.Path()).empty());

    // The same downloader is used again, now into memory. The string starts with text in it, so a
    // refusal has to empty it to pass the size check.
    std::string body = "an earlier answer";
    EXPECT_EQ(downloader.DownloadToMemory(&body), c.accepted) << downloader.FailureReason();
    EXPECT_EQ(body.size(), c.accepted ? c.repeat * 1000 : 0);
    if (!c.accepted) {
      EXPECT_NE(downloader.FailureReason().find("larger than 65536 bytes"), std::string::npos)
          << downloader.FailureReason();
    }
  }
}

// The redirect carries a body of 1000 * 1000 bytes, far over the bound of 4096, while the answer
// it leads to has 6. Counting the redirect's body would fail the download.
TEST_F(HttpDownloaderTest, OnlyTheFinalAnswerCountsAgainstTheBound) {
  HttpTestRoute redirect;
  redirect.status = 302;
  redirect.location = "/small";
  redirect.body = PatternBytes(1000);
  redirect.repeat = 1000;
  server_.SetRoute("/moved", redirect);
  server_.SetBody("/small", "1.31\r\n");
  HttpDownloader downloader;
  downloader.SetSource(server_.Url("/moved"), target_);
  downloader.SetLimits(4096, 60);
  EXPECT_TRUE(downloader.Download()) << downloader.FailureReason();
  EXPECT_EQ(ReadAll(target_), "1.31\r\n");
}

TEST_F(HttpDownloaderTest, ASlowBodyThatKeepsMovingIsNoStall) {
  // A byte every 20 ms for two seconds, twice the stall limit.
  HttpTestRoute trickle;
  trickle.body = PatternBytes(100);
  trickle.behaviour = HttpTestRoute::Behaviour::kTrickle;
  server_.SetRoute("/trickle", trickle);
  EXPECT_TRUE(Download(server_.Url("/trickle"), 1)) << why_;
  EXPECT_EQ(ReadAll(target_), trickle.body);
}

// The counterpart of the slow body above: steady progress satisfies the stall limit but not the
// limit on the whole transfer.
TEST_F(HttpDownloaderTest, ATransferLongerThanItsTimeLimitIsGivenUp) {
  // A byte every 20 ms never stalls, yet would take minutes.
  HttpTestRoute trickle;
  // 10000 bytes at 20 ms each come to 200 seconds, against the one second allowed.
  trickle.body = PatternBytes(10000);
  trickle.behaviour = HttpTestRoute::Behaviour::kTrickle;
  server_.SetRoute("/trickle", trickle);
  HttpDownloader downloader;
  downloader.SetSource(server_.Url("/trickle"), target_);
  // Longer than the time limit, so that a stall cannot be what ends this transfer.
  downloader.SetStallTimeout(5);
  downloader.SetLimits(HttpDownloader::kDefaultMaxBytes, 1);
  EXPECT_FALSE(downloader.Download());
  EXPECT_NE(downloader.FailureReason().find("timed out"), std::string::npos)
      << downloader.FailureReason();
  EXPECT_TRUE(FolderEntries(dir_.Path()).empty());
}

TEST_F(HttpDownloaderTest, HttpsRefusesACertificateTheSystemDoesNotTrust) {
  std::string why;
  if (!TlsTestServer::Available(&why)) GTEST_SKIP() << why;
  // The server keeps a reference to this folder, so the folder is declared first and destroyed
  // last.
  TempDir tlsDir;
  TlsTestServer tls(tlsDir, 1);
  ASSERT_NE(tls.Port(), 0) << tls.Output();
  // Download() names no certificate authorities, so the system's own store decides.
  EXPECT_FALSE(
      Download("https://127.0.0.1:" + std::to_string(tls.Port()) + TlsTestServer::kPath));
  EXPECT_FALSE(Exists(target_));
  // The skip comes after the refusal and the missing file were checked, so those two hold under
  // Wine as well; only the wording of the reason is left out.
  if (RunsUnderWine()) {
    GTEST_SKIP() << "Wine's WinHTTP reports a refused certificate as a failed handshake "
                    "(error 12157), so the reason cannot name the certificate: "
                 << why_;
  }
  EXPECT_NE(why_.find("certificate"), std::string::npos) << why_;
}

TEST_F(HttpDownloaderTest, AnHttpsServerIsReachedOverTls) {
  std::string why;
  if (!TlsTestServer::Available(&why)) GTEST_SKIP() << why;
  TempDir tlsDir;
  // openssl ends after this many connections. Each of the three cases uses one, the refused one
  // included, so a further case needs a higher number.
  TlsTestServer tls(tlsDir, 3);
  ASSERT_NE(tls.Port(), 0) << tls.Output();
  // Another certificate for the same address, which signed nothing of the
  // server's.
  TempDir otherDir;
  // Started only for the certificate it makes; no case connects to it.
  TlsTestServer other(otherDir, 1);
  ASSERT_NE(other.Port(), 0) << other.Output();
  // The scheme in capitals must lead to TLS too, and a certificate of the same name made with
  // another key must not be accepted.
  const struct {
    const char* server;
    std::string trusted;
    bool accepted;
  } cases[] = {
      {"https://127.0.0.1", tls.Certificate(), true},
      {"HTTPS://127.0.0.1", tls.Certificate(), true},
      {"https://127.0.0.1", other.Certificate(), false},
  };
  for (const auto& c : cases) {
    // The parentheses make a std::string first; two plain character pointers could not be added.
    SCOPED_TRACE(c.server + (" trusting " + c.trusted));
    HttpDownloader downloader;
    downloader.SetSource(BuildServerUrl(c.server, tls.Port(), TlsTestServer::kPath), target_);
    // The test's certificate is trusted in place of the system's store.
    downloader.SetCertificateAuthorities(c.trusted);
    EXPECT_EQ(downloader.Download(), c.accepted) << downloader.FailureReason() << tls.Output();
    if (c.accepted) {
      EXPECT_EQ(ReadAll(target_), TlsTestServer::kBody);
    } else {
      EXPECT_FALSE(Exists(target_));
    }
    // Without this, the file of an accepted case would still be there when the refused case checks
    // that none exists.
    unlink(target_.c_str());
  }
}

TEST_F(HttpDownloaderTest, ProxiesComeFromThePlayersSettings) {
  // A proxy receives the whole address as the request target.
  server_.SetBody("http://update.example.invalid:8080/ver.txt", "2.0\n");
  bool ok;
  {
    // The proxy setting lasts for this block only, which is why `ok` is declared outside. Names
    // under .invalid never resolve, so the download can succeed only through the proxy.
    PlayerProxy proxy("127.0.0.1:" + std::to_string(server_.Port()));
    ok = Download("http://update.example.invalid:8080/ver.txt");
  }
  EXPECT_TRUE(ok) << why_;
  EXPECT_EQ(ReadAll(target_), "2.0\n");
}

}  // namespace
