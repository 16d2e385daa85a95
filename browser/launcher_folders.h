#pragma once

#include <string>

// The launcher's private folders for browser data and cache. They are named
// after the executable's base name, so that two launchers with different
// branding never share cookies or cached pages.
struct LauncherFolders {
  // Linux: $XDG_DATA_HOME/<name>, else ~/.local/share/<name>.
  // Windows: %LOCALAPPDATA%\<name>.
  std::string data;
  // Linux: $XDG_CACHE_HOME/<name>, else ~/.cache/<name>.
  // Windows: %LOCALAPPDATA%\<name>\Cache.
  std::string cache;
};

// Empty folders when no home folder is known. A base name that is empty or
// would climb out of the base folder ("." or "..") becomes "launcher".
LauncherFolders LauncherFoldersFor(const std::string& baseName);

// The system's part of it, for a name already checked (posix/, win32/).
LauncherFolders SystemLauncherFolders(const std::string& name);

// The folders of the running executable.
LauncherFolders OwnLauncherFolders();

// Creates `path` and any missing parents, and makes the last one a folder
// only its owner may enter, also when it existed open to more: mode 0700 on
// Linux; on Windows an access list of the player's own account and the
// system's alike, inherited by everything made inside and by nothing from
// above. False, with the folder left as it is, when it is a symbolic link
// (or a junction), not a folder, or belongs to another user: what is kept
// there would not be private.
bool MakePrivateFolder(const std::string& path, std::string* why);

enum class WhenMissing {
  kCreate,  // an empty file is made
  kLeave,   // nothing to do
};

// Makes the file at `path` readable and writable by its owner only (0600;
// on Windows the same access list as the private folder's). False when it
// is a symbolic link, not a regular file, or belongs to another user, or
// cannot be made.
bool MakePrivateFile(const std::string& path, WhenMissing missing, std::string* why);
