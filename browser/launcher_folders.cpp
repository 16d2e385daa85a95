#include "launcher_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "package/self_path.h"

namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

// An XDG base folder: the variable when it holds an absolute path (the XDG
// rules ignore relative ones), else the fallback under the home folder.
std::string XdgFolder(const char* variable, const char* underHome) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + underHome;
}

}  // namespace

LauncherFolders LauncherFoldersFor(const std::string& baseName) {
  const std::string name =
      baseName.empty() || baseName == "." || baseName == ".." ? "launcher" : baseName;
  LauncherFolders folders;
  const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share");
  const std::string cache = XdgFolder("XDG_CACHE_HOME", ".cache");
  if (!data.empty()) folders.data = data + "/" + name;
  if (!cache.empty()) folders.cache = cache + "/" + name;
  return folders;
}

LauncherFolders OwnLauncherFolders() { return LauncherFoldersFor(BaseNameOf(SelfExecutablePath())); }

bool MakePrivateFolder(const std::string& path, std::string* why) {
  if (path.empty() || path[0] != '/') {
    if (why) *why = "not an absolute folder: " + path;
    return false;
  }
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const bool last = slash == std::string::npos;
    const std::string part = last ? path : path.substr(0, slash);
    if (mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
      if (why) *why = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
    if (last) break;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    if (why) *why = path + " is not a folder";
    return false;
  }
  return true;
}
