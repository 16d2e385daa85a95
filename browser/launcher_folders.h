#pragma once

#include <string>

// The launcher's private folders for browser data and cache. They are named
// after the executable's base name, so that two launchers with different
// branding never share cookies or cached pages.
struct LauncherFolders {
  std::string data;   // $XDG_DATA_HOME/<name>, else ~/.local/share/<name>
  std::string cache;  // $XDG_CACHE_HOME/<name>, else ~/.cache/<name>
};

// Empty folders when no home folder is known. A base name that is empty or
// would climb out of the XDG folder ("." or "..") becomes "launcher".
LauncherFolders LauncherFoldersFor(const std::string& baseName);

// The folders of the running executable.
LauncherFolders OwnLauncherFolders();

// Creates `path` and any missing parents; the last one only its owner may
// enter (0700). True when the folder exists afterwards.
bool MakePrivateFolder(const std::string& path, std::string* why);
