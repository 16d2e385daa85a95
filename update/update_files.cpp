#include "update_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int RemoveUpdateLeftovers(const std::string& folder) {
  int removed = 0;
  const std::string path = folder + "/" + kUpdateBackupName;
  if (unlink(path.c_str()) == 0) {
    ++removed;
  } else if (errno != ENOENT) {
    std::fprintf(stderr, "launcher: cannot remove %s: %s\n", path.c_str(), std::strerror(errno));
  }
  return removed;
}
