#include "update_worker.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <thread>
#include <vector>

#include "package/package_reader.h"
#include "package/self_path.h"
#include "server_url.h"
#include "update_files.h"
#include "update_signature.h"
#include "version_text.h"

extern char** environ;

namespace {

// The version file's first line is read up to this many bytes.
constexpr size_t kMaxVersionLine = 126;
// A signature file is a line of base64; anything much longer is not one.
constexpr size_t kMaxSignatureFile = 4096;

// Milliseconds since the system started, as a signed 32-bit number in
// decimal: it makes this run's download names differ from an earlier run's.
std::string TickText() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(ms)));
}

// Reads up to `limit` bytes of the file at `path`.
bool ReadSmallFile(const std::string& path, size_t limit, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(limit, '\0');
  in.read(text->data(), static_cast<std::streamsize>(limit));
  if (in.bad()) return false;
  text->resize(static_cast<size_t>(in.gcount()));
  return true;
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

class Run {
 public:
  Run(const UpdateTask& task, const UpdateDelivery& deliver)
      : task_(task), deliver_(deliver), folder_(FolderOf(task.executablePath)) {}

  // Ends the run with `outcome`, reporting `text` on stderr.
  int End(int outcome, const std::string& text) {
    std::fprintf(stderr, "launcher: update (%d): %s\n", outcome, text.c_str());
    if (deliver_) deliver_(outcome);
    return outcome;
  }

  // A download name in the executable's folder.
  std::string LocalPath(const std::string& tick, const std::string& path) const {
    return folder_ + "/" + kUpdateDownloadPrefix + tick + LastPathComponent(path);
  }

  bool Fetch(const std::string& url, const std::string& localPath, std::string* why) const {
    HttpDownloader downloader;
    downloader.SetSource(url, localPath);
    downloader.SetStallTimeout(task_.stallSeconds);
    if (downloader.Download()) return true;
    *why = downloader.FailureReason();
    return false;
  }

 private:
  const UpdateTask& task_;
  const UpdateDelivery& deliver_;
  std::string folder_;
};

}  // namespace

UpdateTask MakeUpdateTask(const LauncherConfig& config, const std::string& executablePath) {
  UpdateTask task;
  task.versionUrl = config.versionUrl;
  task.exeUrl = config.exeUrl;
  task.server = config.server;
  task.version = config.version;
  task.port = config.port;
  task.updateKey = config.updateKey;
  task.executablePath = executablePath;
  return task;
}

bool StartNewExecutableAndExit(const std::string& executablePath, std::string* why) {
  std::vector<char*> argv = {const_cast<char*>(executablePath.c_str()), nullptr};
  // The new executable starts as from the desktop: no signal blocked or
  // ignored because this thread or its toolkit had them so.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, executablePath.c_str(), nullptr, &attributes, argv.data(),
                                environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    if (why) *why = "cannot start " + executablePath + ": " + std::strerror(error);
    return false;
  }
  // The whole process ends here, windows included; nothing else runs down
  // with it, so other threads cannot trip over destroyed objects.
  std::fflush(nullptr);
  _exit(0);
}

int UpdateWorker(const UpdateTask& task, const UpdateDelivery& deliver,
                 const UpdateRestart& restart) {
  Run run(task, deliver);
  const std::string tick = TickText();
  std::string why;

  std::vector<UpdatePublicKey> keys;
  if (!ParseUpdateKeys(task.updateKey, &keys, &why)) {
    return run.End(kUpdateNoKey, why + "; no update is installed");
  }

  // The version file: its first line names the server's version.
  const std::string versionPath = run.LocalPath(tick, task.versionUrl);
  const std::string versionAddress = BuildServerUrl(task.server, task.port, task.versionUrl);
  if (!run.Fetch(versionAddress, versionPath, &why)) {
    return run.End(kUpdateVersionDownloadFailed, "cannot fetch the version file: " + why);
  }
  std::string versionText;
  const bool readable = ReadSmallFile(versionPath, kMaxVersionLine, &versionText);
  unlink(versionPath.c_str());
  if (!readable) {
    return run.End(kUpdateVersionFileUnreadable, "cannot read " + versionPath);
  }
  const std::string serverVersion = FirstLine(versionText);
  if (!IsNewerVersion(task.version, serverVersion)) {
    return run.End(kUpdateNotNeeded, "the installed version " + task.version +
                                         " is current (the server has \"" + serverVersion +
                                         "\")");
  }

  // The new executable and its signature, beside the installed one.
  const std::string newPath = run.LocalPath(tick, task.exeUrl);
  const std::string exeAddress = BuildServerUrl(task.server, task.port, task.exeUrl);
  if (!run.Fetch(exeAddress, newPath, &why)) {
    return run.End(kUpdateExecutableDownloadFailed, "cannot fetch the new executable: " + why);
  }
  auto refuse = [&](int outcome, const std::string& text) {
    unlink(newPath.c_str());
    return run.End(outcome, text);
  };
  const std::string signaturePath = newPath + ".sig";
  if (!run.Fetch(exeAddress + ".sig", signaturePath, &why)) {
    return refuse(kUpdateSignatureDownloadFailed, "cannot fetch the signature: " + why);
  }
  std::string signature;
  const bool signatureRead = ReadSmallFile(signaturePath, kMaxSignatureFile, &signature);
  unlink(signaturePath.c_str());
  if (!signatureRead) {
    return refuse(kUpdateSignatureDownloadFailed, "cannot read " + signaturePath);
  }

  // Checked in this order so that nothing unsigned reaches the package
  // reader.
  if (!IsExecutableForThisMachine(newPath, &why)) {
    return refuse(kUpdateNotExecutable, "refused the download: " + why);
  }
  if (!VerifyUpdateSignature(newPath, signature, keys, &why)) {
    return refuse(kUpdateSignatureRejected, "refused the download: " + why);
  }
  std::string newVersion;
  {
    PackageReader package;
    Failure failure;
    if (!package.Open(newPath, &failure) || !package.LoadConfigText("config/cg.txt", &failure)) {
      return refuse(kUpdatePackageUnreadable,
                    "refused the download: its package cannot be read: " + failure.detail);
    }
    newVersion = package.GetText("global", "version", "");
  }
  if (newVersion.empty()) {
    return refuse(kUpdatePackageUnreadable, "refused the download: its package declares no version");
  }
  if (!IsNewerVersion(task.version, newVersion)) {
    return refuse(kUpdateNotNewer, "refused the download: its version " + newVersion +
                                       " is not newer than the installed " + task.version);
  }

  if (!ReplaceExecutable(newPath, task.executablePath, &why)) {
    return refuse(kUpdateReplaceFailed, why);
  }
  std::fprintf(stderr, "launcher: update: installed version %s; starting it\n",
               newVersion.c_str());
  if (!restart(task.executablePath, &why)) {
    std::string restoreWhy;
    if (!RestoreExecutable(task.executablePath, &restoreWhy)) why += "; " + restoreWhy;
    return run.End(kUpdateReplaceFailed, why);
  }
  return run.End(kUpdateInstalled, "version " + newVersion + " is in place");
}

bool StartUpdateThread(UpdateTask task, UpdateDelivery deliver) {
  try {
    std::thread([task = std::move(task), deliver = std::move(deliver)] {
      UpdateWorker(task, deliver);
    }).detach();
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "launcher: update: cannot start the update thread: %s\n", e.what());
    return false;
  }
}
