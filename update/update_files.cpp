/*
 * Puts a download in the place of the installed executable and clears away what updates leave
 * behind. ReplaceExecutable prepares the download, keeps the old file under the backup name, moves
 * the new one in and tries to undo the swap when that move fails. RestoreExecutable takes back a
 * finished swap from the same backup, so it works only until a clean-up has removed it.
 * ReplaceExecutable does not judge the download's content; IsExecutableForThisMachine does, and
 * has to come first.
 */
#include "update_files.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "executable_identity.h"
#include "package/files.h"
#include "package/self_path.h"
#include "update_system.h"

namespace {

bool Error(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

// Lies in the executable's own folder because neither a hard link nor a rename can cross file
// systems.
std::string BackupPath(const std::string& executablePath) {
  return FolderOf(executablePath) + "/" + kUpdateBackupName;
}

// kNone means there was no such name: it counts neither as removed nor as a reason to try again.
enum class Leftover { kRemoved, kNone, kStayed };

Leftover RemoveLeftover(const std::string& path, bool report) {
  bool missing = false;
  std::string why;
  if (RemoveName(path, &missing, &why)) return Leftover::kRemoved;
  if (missing) return Leftover::kNone;
  if (report) std::fprintf(stderr, "launcher: cannot remove %s: %s\n", path.c_str(), why.c_str());
  return Leftover::kStayed;
}

int RemoveLeftovers(const std::string& folder, bool report, int* remaining) {
  int removed = 0, stayed = 0;
  auto remove = [&](const std::string& path) {
    const Leftover result = RemoveLeftover(path, report);
    removed += result == Leftover::kRemoved ? 1 : 0;
    stayed += result == Leftover::kStayed ? 1 : 0;
  };
  remove(folder + "/" + kUpdateBackupName);
  // FolderNames returns a finished list, so removing files does not disturb the loop.
  for (const std::string& name : FolderNames(folder)) {
    if (name.compare(0, std::strlen(kUpdateDownloadPrefix), kUpdateDownloadPrefix) == 0) {
      remove(folder + "/" + name);
    }
  }
  if (remaining) *remaining = stayed;
  return removed;
}

const char* FormatName(ExecutableIdentity::Format format) {
  return format == ExecutableIdentity::Format::kElf ? "an ELF executable" : "a Windows executable";
}

}  // namespace

int RemoveUpdateLeftovers(const std::string& folder, int* remaining) {
  return RemoveLeftovers(folder, true, remaining);
}

// The first pass runs in the caller's thread, and a thread is started only if something stayed.
// With 3 retries at 500 ms there are at most four passes, the last about 1.5 seconds after the
// first. Only the last pass prints failures, so a file that is briefly in use causes no message.
void RemoveUpdateLeftoversUntilGone(const std::string& folder, int retries,
                                    std::chrono::milliseconds interval) {
  int remaining = 0;
  RemoveLeftovers(folder, retries == 0, &remaining);
  if (remaining == 0 || retries <= 0) return;
  // Detached: a launcher that ends meanwhile leaves the rest to its next start.
  std::thread([folder, retries, interval] {
    // Works on copies of the arguments, since the thread outlives the call that started it.
    for (int attempt = 1; attempt <= retries; ++attempt) {
      std::this_thread::sleep_for(interval);
      int stayed = 0;
      RemoveLeftovers(folder, attempt == retries, &stayed);
      if (stayed == 0) return;
    }
  }).detach();
}

bool IsExecutableForThisMachine(std::span<const uint8_t> bytes, const std::string& name,
                                std::string* why) {
  std::string ownHeader, failure;
  // The running program's own header is the measure, so no machine has to be named in the code.
  if (!ReadOwnExecutableHeader(&ownHeader, &failure)) {
    return Error(why, "cannot read the running executable: " + failure);
  }
  ExecutableIdentity self, other;
  if (!ReadExecutableIdentity({reinterpret_cast<const uint8_t*>(ownHeader.data()),
                               ownHeader.size()},
                              "the running executable", &self, why)) {
    return false;
  }
  if (bytes.empty()) return Error(why, name + " is empty");
  // The reader's own reason is not asked for: an unknown kind, a header cut short, the other
  // system's format and a file that cannot be started all get the one message below.
  if (!ReadExecutableIdentity(bytes, name, &other, nullptr) || other.format != self.format ||
      !other.runnable) {
    return Error(why, name + " is not " + FormatName(self.format));
  }
  if (!other.SameTarget(self)) return Error(why, name + " is an executable for another machine");
  return true;
}

bool ReplaceExecutable(TemporaryFile* download, const std::string& executablePath,
                       std::string* why, SwapMethod method) {
  const std::string& newPath = download->Path();
  if (!MakeRunnableLike(download, executablePath, why)) return false;
  if (!download->Sync(why)) return false;
  // The descriptor stands for the file that was downloaded, but the move goes by name. Both must
  // be the same file before the old executable is touched.
  if (!NamesOpenFile(download->Fd(), newPath)) {
    return Error(why, newPath + " no longer names the checked download; someone replaced it");
  }
  const std::string backup = BackupPath(executablePath);
  std::string failure;
  bool missing = false;
  // A backup from an earlier update has to go first: AddName would fail on it with EEXIST, which
  // does not count as unsupported and would end the update. Finding none is fine.
  if (!RemoveName(backup, &missing, &failure) && !missing) {
    return Error(why, "cannot remove the old " + backup + ": " + failure);
  }

  // The old file is kept as the backup: a second name where the system
  // allows one, so that the executable's name never goes missing.
  bool linked = false;
  if (method == SwapMethod::kHardLink) {
    bool unsupported = false;
    linked = AddName(executablePath, backup, &unsupported, &failure);
    if (!linked && !unsupported) {
      return Error(why, "cannot keep " + executablePath + " as " + backup + ": " + failure);
    }
  }
  // Taken when hard links were not asked for or are not supported. From here until CommitAs the
  // executable's name does not exist.
  if (!linked && !RenameReplacing(executablePath, backup, &failure)) {
    return Error(why, "cannot move " + executablePath + " to " + backup + ": " + failure);
  }

  // The rename goes by name, so the name's file is compared with the open
  // one once it is in place.
  failure.clear();
  if (download->CommitAs(executablePath, &failure)) {
    if (NamesOpenFile(download->Fd(), executablePath)) return true;
    failure = newPath + " was replaced by another file while it was moved into place";
  }
  // The name the download bears now decides how to undo: a commit may fail before or after the
  // move.
  const bool moved = download->Path() == executablePath;
  // A rename would not do here: both names still lead to the same file, and rename then succeeds
  // without doing anything, which would leave the backup behind.
  if (linked && !moved) {
    // The old file never left its name; only the second name goes.
    RemoveName(backup, &missing, nullptr);
    return Error(why, failure);
  }
  std::string restoreFailure;
  // Replaces whatever holds the executable's name now, if anything, with the old file. The backup
  // name is used up by this, so a swap undone here leaves none.
  if (!RenameReplacing(backup, executablePath, &restoreFailure)) {
    return Error(why, failure + "; nor can " + backup + " move back: " + restoreFailure);
  }
  return Error(why, failure);
}

// Moves the backup instead of copying it, so a second call finds no backup and fails.
bool RestoreExecutable(const std::string& executablePath, std::string* why) {
  const std::string backup = BackupPath(executablePath);
  std::string failure;
  if (!RenameReplacing(backup, executablePath, &failure)) {
    return Error(why, "cannot move " + backup + " back to " + executablePath + ": " + failure);
  }
  return true;
}
