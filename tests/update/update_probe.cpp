// Packaged like the launcher, this program does at start what the launcher
// does about updates: removes the update's leftovers beside itself, reads its
// own package and runs the update worker on its thread, waiting a bounded
// time for the outcome. Each start appends one line to the file named by
// UPDATE_PROBE_LOG; when UPDATE_PROBE_SAVE_BACKUP names a path, the backup
// found at start is copied there before it is removed.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "package/package_reader.h"
#include "package/files.h"
#include "package/self_path.h"
#include "update/update_files.h"
#include "update/update_worker.h"

namespace {

void Log(const std::string& line) {
  const char* path = std::getenv("UPDATE_PROBE_LOG");
  if (!path) return;
  std::ofstream(path, std::ios::app) << line << "\n";
}

}  // namespace

int main(int argc, char**) {
  const std::string self = SelfExecutablePath();
  const std::string folder = FolderOf(self);
  const std::string backup = folder + "/" + kUpdateBackupName;
  struct stat info;
  const bool backupBefore = stat(backup.c_str(), &info) == 0;
  const char* save = std::getenv("UPDATE_PROBE_SAVE_BACKUP");
  if (backupBefore && save) {
    std::string bytes;
    if (ReadRegularFile(backup, kMaxToolInputBytes, &bytes, nullptr)) {
      WriteFileAtomically(save, bytes, 0644, nullptr);
    }
  }
  RemoveUpdateLeftovers(folder);
  const bool backupAfter = stat(backup.c_str(), &info) == 0;

  PackageReader package;
  Failure failure;
  if (!package.Open(self, &failure) || !package.LoadConfigText("config/cg.txt", &failure) ||
      !package.BuildConfig(&failure)) {
    Log("start failed: " + failure.detail);
    return 1;
  }
  const LauncherConfig& config = package.GetConfig();
  Log("start version=" + config.version + " arguments=" + std::to_string(argc - 1) +
      " backup_before=" + (backupBefore ? "yes" : "no") +
      " backup_after=" + (backupAfter ? "yes" : "no"));
  if (config.versionUrl.empty()) return 0;

  std::mutex mutex;
  std::condition_variable delivered;
  int outcome = -1;
  StartUpdateThread(MakeUpdateTask(config, self), [&](int result) {
    std::lock_guard<std::mutex> lock(mutex);
    outcome = result;
    delivered.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  if (!delivered.wait_for(lock, std::chrono::seconds(60), [&] { return outcome != -1; })) {
    Log("outcome=none");
    return 3;
  }
  Log("outcome=" + std::to_string(outcome));
  return 0;
}
