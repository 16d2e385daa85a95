/*
 * Settles a usable folder name first, because SystemLauncherFolders joins it to the base folders
 * without checking it.
 */
#include "launcher_folders.h"

#include "package/self_path.h"

LauncherFolders LauncherFoldersFor(const std::string& baseName) {
  const std::string name =
      baseName.empty() || baseName == "." || baseName == ".." ? "launcher" : baseName;
  return SystemLauncherFolders(name);
}

LauncherFolders OwnLauncherFolders() { return LauncherFoldersFor(BaseNameOf(SelfExecutablePath())); }
