#include "browser/launcher_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

LauncherFolders SystemLauncherFolders(const std::string& name) {
  LauncherFolders folders;
  const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share");
  const std::string cache = XdgFolder("XDG_CACHE_HOME", ".cache");
  if (!data.empty()) folders.data = data + "/" + name;
  if (!cache.empty()) folders.cache = cache + "/" + name;
  return folders;
}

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
  // The folder may be older than this rule, or made by hand with a wider
  // mode; it is checked and narrowed through one descriptor, so that what is
  // checked is what is changed.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat link {};
    if (why) {
      // Linux answers a link to a folder with ENOTDIR here.
      *why = error == ELOOP || (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
                 ? path + " is a symbolic link"
             : error == ENOTDIR ? path + " is not a folder"
                                : "cannot open " + path + ": " + std::strerror(error);
    }
    return false;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    if (why) *why = "cannot examine " + path + ": " + std::strerror(errno);
  } else if (info.st_uid != geteuid()) {
    if (why) *why = path + " belongs to another user";
    ok = false;
  } else if ((info.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    if (why) *why = "cannot make " + path + " private: " + std::strerror(errno);
    ok = false;
  }
  close(fd);
  return ok;
}

bool MakePrivateFile(const std::string& path, WhenMissing missing, std::string* why) {
  // Never blocks on a FIFO, never follows a link; a new file is private from
  // its first moment.
  int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (missing == WhenMissing::kCreate) flags |= O_CREAT;
  const int fd = open(path.c_str(), flags, 0600);
  if (fd < 0) {
    if (errno == ENOENT && missing == WhenMissing::kLeave) return true;
    if (why) {
      *why = errno == ELOOP ? path + " is a symbolic link"
                            : "cannot open " + path + ": " + std::strerror(errno);
    }
    return false;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    if (why) *why = "cannot examine " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    if (why) *why = path + " is not a regular file";
    ok = false;
  } else if (info.st_uid != geteuid()) {
    if (why) *why = path + " belongs to another user";
    ok = false;
  } else if ((info.st_mode & 07777) != 0600 && fchmod(fd, 0600) != 0) {
    if (why) *why = "cannot make " + path + " private: " + std::strerror(errno);
    ok = false;
  }
  close(fd);
  return ok;
}
