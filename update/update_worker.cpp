#include "update_worker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "package/files.h"
#include "package/mapped_file.h"
#include "package/package_reader.h"
#include "package/self_path.h"
#include "server_url.h"
#include "update_files.h"
#include "update_signature.h"
#include "version_text.h"

namespace {

// The version file's first line is read up to this many bytes.
constexpr size_t kMaxVersionLine = 126;

// How a run ended: its outcome and, for stderr, why.
struct Ending {
  int outcome;
  std::string text;
};

// A step answers how the run ended when it ends there, else kGoOn.
using StepResult = std::optional<Ending>;
constexpr std::nullopt_t kGoOn = std::nullopt;

std::string FirstLine(const std::string& text) {
  return text.substr(0, std::min(text.find_first_of("\r\n"), kMaxVersionLine));
}

HttpDownloader Downloader(const UpdateTask& task, const std::string& url, uint64_t maxBytes,
                          long seconds) {
  HttpDownloader downloader;
  downloader.SetSource(url, "");
  downloader.SetStallTimeout(task.stallSeconds);
  downloader.SetLimits(maxBytes, seconds);
  return downloader;
}

// First step: the server's version, from the first line of the version
// file. The file is small and stays in memory.
StepResult FetchVersion(const UpdateTask& task, std::string* serverVersion) {
  HttpDownloader downloader =
      Downloader(task, BuildServerUrl(task.server, task.port, task.versionUrl),
                 kMaxVersionFileBytes, kSmallFileSeconds);
  std::string text;
  if (!downloader.DownloadToMemory(&text)) {
    return Ending{kUpdateVersionDownloadFailed,
                  "cannot fetch the version file: " + downloader.FailureReason()};
  }
  *serverVersion = FirstLine(text);
  return kGoOn;
}

// Whether the bytes of a downloaded build, named `name` in messages, are a
// signed launcher of this product newer than the installed one; on success
// `newVersion` is its version. `bytes` are the file open at `fd`. Checked in
// this order so that nothing unsigned reaches the package reader.
StepResult VerifyBuild(const UpdateTask& task, const std::vector<UpdatePublicKey>& keys,
                       int fd, std::span<const uint8_t> bytes, const std::string& name,
                       const std::string& signature, std::string* newVersion) {
  std::string why;
  if (!IsExecutableForThisMachine(bytes, name, &why)) {
    return Ending{kUpdateNotExecutable, "refused the download: " + why};
  }
  // Hashed through the descriptor, not the mapping: the pages of a mapping
  // read through would stay with the process, as large as the download.
  if (!VerifyUpdateSignature(fd, name, signature, keys, &why)) {
    return Ending{kUpdateSignatureRejected, "refused the download: " + why};
  }
  PackageReader package;
  Failure failure;
  if (!package.OpenMemory(bytes, name, &failure) ||
      !package.LoadConfigText("config/cg.txt", &failure)) {
    return Ending{kUpdatePackageUnreadable,
                  "refused the download: its package cannot be read: " + failure.detail};
  }
  *newVersion = package.GetText("global", "version", "");
  if (newVersion->empty()) {
    return Ending{kUpdatePackageUnreadable,
                  "refused the download: its package declares no version"};
  }
  // One key may sign the builds of several products; a build belongs to this
  // one when it fetches its own updates from the same places. Its server may
  // differ, so that an operator can move servers.
  const std::string versionUrl = package.GetText("global", "versionUrl", "");
  const std::string exeUrl = package.GetText("global", "exeUrl", "");
  if (versionUrl != task.versionUrl || exeUrl != task.exeUrl) {
    return Ending{kUpdateForAnotherProduct,
                  "refused the download: it is a build of another product (versionUrl \"" +
                      versionUrl + "\", exeUrl \"" + exeUrl + "\")"};
  }
  if (!IsNewerVersion(task.version, *newVersion)) {
    return Ending{kUpdateNotNewer, "refused the download: its version " + *newVersion +
                                       " is not newer than the installed " + task.version};
  }
  return kGoOn;
}

// Second step: the new executable, downloaded into a new file of the
// executable's folder, and its signature. Every check reads the one open
// descriptor of that file, never its name, which others may change.
StepResult FetchAndVerify(const UpdateTask& task, const std::vector<UpdatePublicKey>& keys,
                          std::unique_ptr<TemporaryFile>* download, std::string* newVersion) {
  const std::string address = BuildServerUrl(task.server, task.port, task.exeUrl);
  std::string why;
  *download =
      TemporaryFile::Create(FolderOf(task.executablePath), kUpdateDownloadPrefix, 0600, &why);
  if (!*download) {
    return Ending{kUpdateExecutableDownloadFailed, "cannot fetch the new executable: " + why};
  }
  HttpDownloader executable =
      Downloader(task, address, task.maxExecutableBytes, kExecutableSeconds);
  if (!executable.DownloadTo(download->get())) {
    return Ending{kUpdateExecutableDownloadFailed,
                  "cannot fetch the new executable: " + executable.FailureReason()};
  }
  HttpDownloader signatureDownloader =
      Downloader(task, address + ".sig", kMaxSignatureFileBytes, kSmallFileSeconds);
  std::string signature;
  if (!signatureDownloader.DownloadToMemory(&signature)) {
    return Ending{kUpdateSignatureDownloadFailed,
                  "cannot fetch the signature: " + signatureDownloader.FailureReason()};
  }

  const std::string& name = (*download)->Path();
  MappedFile bytes;
  Failure failure;
  if (!bytes.MapDescriptor((*download)->Fd(), name, "", &failure)) {
    return Ending{kUpdateNotExecutable, "refused the download: " + failure.detail};
  }
  return VerifyBuild(task, keys, (*download)->Fd(), bytes.Bytes(), name, signature, newVersion);
}

// Last step: the checked download takes the executable's place and is
// started. Answers how the run ended, unless the restart ended the process.
Ending Install(const UpdateTask& task, std::unique_ptr<TemporaryFile> download,
               const std::string& newVersion, const UpdateRestart& restart) {
  std::string why;
  if (!ReplaceExecutable(download.get(), task.executablePath, &why)) {
    return Ending{kUpdateReplaceFailed, why};
  }
  // Closed before the start: a file open for writing cannot be run.
  download.reset();
  std::fprintf(stderr, "launcher: update: installed version %s; starting it\n",
               newVersion.c_str());
  if (!restart(task.executablePath, &why)) {
    std::string restoreWhy;
    if (!RestoreExecutable(task.executablePath, &restoreWhy)) why += "; " + restoreWhy;
    return Ending{kUpdateReplaceFailed, why};
  }
  return Ending{kUpdateInstalled, "version " + newVersion + " is in place"};
}

Ending RunUpdate(const UpdateTask& task, const UpdateRestart& restart) {
  std::vector<UpdatePublicKey> keys;
  std::string why;
  if (!ParseUpdateKeys(task.updateKey, &keys, &why)) {
    return Ending{kUpdateNoKey, why + "; no update is installed"};
  }
  std::string serverVersion;
  if (StepResult ended = FetchVersion(task, &serverVersion)) return *ended;
  if (!IsNewerVersion(task.version, serverVersion)) {
    return Ending{kUpdateNotNeeded, "the installed version " + task.version +
                                        " is current (the server has \"" + serverVersion +
                                        "\")"};
  }
  // The download is removed when `download` goes, on every route but the
  // one where Install has put it in place.
  std::unique_ptr<TemporaryFile> download;
  std::string newVersion;
  if (StepResult ended = FetchAndVerify(task, keys, &download, &newVersion)) return *ended;
  return Install(task, std::move(download), newVersion, restart);
}

}  // namespace

std::string UpdateOutcomeAdvice(int outcome) {
  switch (outcome) {
    case kUpdateNotNeeded:
    case kUpdateInstalled:
      return "";
    case kUpdateVersionDownloadFailed:
      return "Check that the update server is up and reachable from here, and that it serves "
             "the version file at [global] server, port and versionUrl.";
    case kUpdateVersionFileUnreadable:
      return "Serve a version file whose first line is the newest version, such as 1.31.";
    case kUpdateExecutableDownloadFailed:
      return "Check that the server serves the new package at [global] exeUrl and that the "
             "launcher's own folder is writable and has room for it.";
    case kUpdateReplaceFailed:
      return "Check that the launcher's folder and file may be written and that the new "
             "package runs here; the installed launcher is kept.";
    case kUpdateNoKey:
      return "Put the public key that launcher-pack keygen printed in [global] updateKey of "
             "the installed package.";
    case kUpdateSignatureDownloadFailed:
      return "Serve the signature beside the package, at exeUrl followed by .sig "
             "(launcher-pack release writes both).";
    case kUpdateNotExecutable:
      return "Serve the launcher package built for this machine with launcher-pack build, "
             "not another file.";
    case kUpdateSignatureRejected:
      return "Sign the release with a key that the installed package lists in [global] "
             "updateKey (launcher-pack release --key KEYFILE).";
    case kUpdatePackageUnreadable:
      return "Serve a package made with launcher-pack build whose [global] version is set.";
    case kUpdateNotNewer:
      return "Give the release a [global] version above the installed one, and make the "
             "version file name that version (launcher-pack release does).";
    case kUpdateForAnotherProduct:
      return "Keep [global] versionUrl and exeUrl of the release the same as in the "
             "installed package.";
    default:
      return "";
  }
}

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

int UpdateWorker(const UpdateTask& task, const UpdateDelivery& deliver,
                 const UpdateRestart& restart) {
  const Ending ending = RunUpdate(task, restart);
  const std::string advice = UpdateOutcomeAdvice(ending.outcome);
  std::fprintf(stderr, "launcher: update (%d): %s%s%s\n", ending.outcome, ending.text.c_str(),
               advice.empty() ? "" : ". ", advice.c_str());
  if (deliver) deliver(ending.outcome);
  return ending.outcome;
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
