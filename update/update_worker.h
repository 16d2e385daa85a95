#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "http_downloader.h"
#include "package/launcher_config.h"

// The self-update: fetch the version file from the update server, and when
// it names a newer version, fetch the new executable and its signature,
// check them, put the new executable in place of the running one, start it
// and end this process.

// Every download is bounded: an answer larger than its bound is refused
// before more than the bound reaches memory or disk, and one still running
// after its time limit is given up (besides the stall rule). The version
// file and the signature are held in memory; only the executable is written,
// in the executable's own folder.
inline constexpr uint64_t kMaxVersionFileBytes = 4 * 1024;
inline constexpr uint64_t kMaxSignatureFileBytes = 4 * 1024;
inline constexpr uint64_t kMaxExecutableBytes = 512ull * 1024 * 1024;
inline constexpr long kSmallFileSeconds = 60;
inline constexpr long kExecutableSeconds = 10 * 60;

// What the worker needs, filled before it starts and then its own.
struct UpdateTask {
  std::string versionUrl;  // path of the version file on the server
  std::string exeUrl;      // path of the new executable; its signature is at exeUrl + ".sig"
  std::string server;
  std::string version;  // the installed version
  int32_t port = 80;
  std::string updateKey;       // base64 Ed25519 public keys, comma-separated
  std::string executablePath;  // the installed executable; its folder holds every file
  long stallSeconds = HttpDownloader::kDefaultStallSeconds;
  uint64_t maxExecutableBytes = kMaxExecutableBytes;  // tests give a smaller bound
};

// The task for the installed executable at `executablePath` configured by
// `config`.
UpdateTask MakeUpdateTask(const LauncherConfig& config, const std::string& executablePath);

// How a run of the worker ended. Nothing acts on these; each also goes to
// stderr as one line, "launcher: update (N): ", what happened, and what a
// person can do about it (UpdateOutcomeAdvice).
enum UpdateOutcome : int {
  kUpdateNotNeeded = 0,              // the installed version is the same or newer
  kUpdateVersionDownloadFailed = 10009,  // failed, larger than its bound, or too slow
  kUpdateVersionFileUnreadable = 10010,  // not reached: the version file is held in memory
  kUpdateExecutableDownloadFailed = 10011,  // likewise, or no file can be made beside it
  kUpdateReplaceFailed = 10013,       // the swap or the start failed, or the download's name
                                      // came to hold another file; the old one is back
  kUpdateNoKey = 10014,               // no usable updateKey: nothing is installed
  kUpdateSignatureDownloadFailed = 10015,
  kUpdateNotExecutable = 10016,       // empty, or not an executable for this machine
  kUpdateSignatureRejected = 10017,   // malformed, or made with no configured key
  kUpdatePackageUnreadable = 10018,   // its package does not open or declares no version
  kUpdateNotNewer = 10019,            // its own version is not newer than the installed one
  kUpdateInstalled = 10020,           // only seen when the restart returns (tests)
  // Signed with a trusted key, but its package names another versionUrl or
  // exeUrl than the installed one: a build of another product.
  kUpdateForAnotherProduct = 10021,
};

// What the operator (or the player) can do about `outcome`: one sentence,
// empty for the outcomes that need nothing.
std::string UpdateOutcomeAdvice(int outcome);

// Receives the outcome on the worker thread; the caller moves it to its own
// thread if it needs to.
using UpdateDelivery = std::function<void(int outcome)>;

// Starts the newly installed executable and ends this process. Answers false,
// with the reason, only when it cannot be started.
using UpdateRestart = std::function<bool(const std::string& executablePath, std::string* why)>;

// The restart of a real run: the new executable at `executablePath` started
// with no arguments, then this process ends at once with status 0.
bool StartNewExecutableAndExit(const std::string& executablePath, std::string* why);

// One run of the update; answers the outcome it delivered.
int UpdateWorker(const UpdateTask& task, const UpdateDelivery& deliver,
                 const UpdateRestart& restart = StartNewExecutableAndExit);

// Runs UpdateWorker on a thread of its own that nobody waits for. Answers
// false when no thread could be started.
bool StartUpdateThread(UpdateTask task, UpdateDelivery deliver);
