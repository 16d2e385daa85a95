#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

class TemporaryFile;

// The files of a self-update, all in the executable's own folder so that the
// executable never loses its file whatever the working directory is.

// The previous executable, moved aside while the new one took its name. The
// next start removes it. Windows knows a program by its ending.
#ifdef _WIN32
inline constexpr const char* kUpdateBackupName = "Launcher_back_up.exe";
#else
inline constexpr const char* kUpdateBackupName = "Launcher_back_up";
#endif

// Downloads in progress are named with this prefix (and a random ending), so
// that one cut short by the end of the process is recognised and removed at
// the next start.
inline constexpr const char* kUpdateDownloadPrefix = "Launcher_update_";

// Removes the update's leftovers from `folder` (the executable's own folder):
// the backup and interrupted downloads. A leftover that cannot be removed
// stays, with a line on stderr; answers how many were removed, and in
// `remaining` how many stayed.
int RemoveUpdateLeftovers(const std::string& folder, int* remaining = nullptr);

// RemoveUpdateLeftovers now and, while some stay, again every `interval` on
// a thread of its own, at most `retries` times: right after an update the
// previous launcher may still be ending, and Windows keeps the file of a
// program that runs. Only the last try reports what stayed.
void RemoveUpdateLeftoversUntilGone(const std::string& folder, int retries,
                                    std::chrono::milliseconds interval);

// Whether `bytes`, the whole file named `name` in messages, are a program
// for the system and machine this process runs on: of the running
// executable's format (ELF on Linux, PE on Windows), class, byte order and
// machine.
bool IsExecutableForThisMachine(std::span<const uint8_t> bytes, const std::string& name,
                                std::string* why);

// How the running executable is moved aside.
enum class SwapMethod {
  // A second name for the old file, then the new file renamed over the
  // executable's name: the name never goes missing. Falls back to kRename
  // where the file system has no hard links, and on Windows, where no name
  // of a running program can be taken from it.
  kHardLink,
  // The old file renamed to the backup, then the new one to the name; a
  // failed second rename is rolled back.
  kRename,
};

// Puts the file open in `download` (made in the executable's folder) in
// place of `executablePath` with the run bit and the old file's permissions,
// keeping the old file as kUpdateBackupName beside it. Only that open file
// is installed: the folder may let others rename files, so when the name it
// goes by has come to hold another file, before or during the swap, the
// swap is refused or undone. On failure the installed executable is where
// it was, unchanged, and the download stays the caller's to drop.
bool ReplaceExecutable(TemporaryFile* download, const std::string& executablePath,
                       std::string* why, SwapMethod method = SwapMethod::kHardLink);

// Undoes ReplaceExecutable: the backup takes the executable's name again
// (the new file it replaces is gone).
bool RestoreExecutable(const std::string& executablePath, std::string* why);
