#include "update_files.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "package/self_path.h"

namespace {

bool Error(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

std::string BackupPath(const std::string& executablePath) {
  return FolderOf(executablePath) + "/" + kUpdateBackupName;
}

// Makes the renames of a folder durable.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

bool RemoveLeftover(const std::string& path) {
  if (unlink(path.c_str()) == 0) return true;
  if (errno != ENOENT) {
    std::fprintf(stderr, "launcher: cannot remove %s: %s\n", path.c_str(), std::strerror(errno));
  }
  return false;
}

// The identifying part of an ELF header: class, byte order, type, machine.
struct ElfIdentity {
  unsigned char elfClass = 0, byteOrder = 0;
  uint16_t type = 0, machine = 0;
};

bool ReadElfIdentity(const std::string& path, ElfIdentity* identity, std::string* why) {
  unsigned char header[EI_NIDENT + 4] = {};
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error(why, "cannot read " + path + ": " + std::strerror(errno));
  ssize_t n = pread(fd, header, sizeof header, 0);
  close(fd);
  if (n == 0) return Error(why, path + " is empty");
  if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, ELFMAG, SELFMAG) != 0) {
    return Error(why, path + " is not an ELF executable");
  }
  identity->elfClass = header[EI_CLASS];
  identity->byteOrder = header[EI_DATA];
  // e_type and e_machine follow the identification bytes in both classes.
  auto read16 = [&](int offset) {
    const unsigned char* p = header + offset;
    return static_cast<uint16_t>(identity->byteOrder == ELFDATA2MSB ? (p[0] << 8) | p[1]
                                                                    : p[0] | (p[1] << 8));
  };
  identity->type = read16(EI_NIDENT);
  identity->machine = read16(EI_NIDENT + 2);
  return true;
}

}  // namespace

int RemoveUpdateLeftovers(const std::string& folder) {
  int removed = RemoveLeftover(folder + "/" + kUpdateBackupName) ? 1 : 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return removed;
  std::vector<std::string> downloads;
  while (dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, kUpdateDownloadPrefix, std::strlen(kUpdateDownloadPrefix)) ==
        0) {
      downloads.push_back(folder + "/" + entry->d_name);
    }
  }
  closedir(dir);
  for (const std::string& path : downloads) removed += RemoveLeftover(path) ? 1 : 0;
  return removed;
}

bool IsExecutableForThisMachine(const std::string& path, std::string* why) {
  ElfIdentity self, other;
  if (!ReadElfIdentity("/proc/self/exe", &self, why)) return false;
  if (!ReadElfIdentity(path, &other, why)) return false;
  if (other.type != ET_EXEC && other.type != ET_DYN) {
    return Error(why, path + " is not an ELF executable");
  }
  if (other.elfClass != self.elfClass || other.byteOrder != self.byteOrder ||
      other.machine != self.machine) {
    return Error(why, path + " is an executable for another machine");
  }
  return true;
}

bool ReplaceExecutable(const std::string& newPath, const std::string& executablePath,
                       std::string* why, SwapMethod method) {
  struct stat installed;
  if (stat(executablePath.c_str(), &installed) != 0) {
    return Error(why, "cannot read " + executablePath + ": " + std::strerror(errno));
  }
  const mode_t mode = (installed.st_mode & 07777 & ~(S_ISUID | S_ISGID)) | S_IRUSR | S_IXUSR;
  // Some file systems fix the run bit by their mount options; what counts is
  // that the new file can be run.
  if (chmod(newPath.c_str(), mode) != 0 && access(newPath.c_str(), X_OK) != 0) {
    return Error(why, "cannot set the run bit of " + newPath + ": " + std::strerror(errno));
  }
  const std::string backup = BackupPath(executablePath);
  if (unlink(backup.c_str()) != 0 && errno != ENOENT) {
    return Error(why, "cannot remove the old " + backup + ": " + std::strerror(errno));
  }

  if (method == SwapMethod::kHardLink) {
    if (link(executablePath.c_str(), backup.c_str()) == 0) {
      if (rename(newPath.c_str(), executablePath.c_str()) == 0) {
        SyncFolder(FolderOf(executablePath));
        return true;
      }
      const int error = errno;
      unlink(backup.c_str());
      return Error(why, "cannot move " + newPath + " to " + executablePath + ": " +
                            std::strerror(error));
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) {
      return Error(why, "cannot keep " + executablePath + " as " + backup + ": " +
                            std::strerror(errno));
    }
  }

  if (rename(executablePath.c_str(), backup.c_str()) != 0) {
    return Error(why, "cannot move " + executablePath + " to " + backup + ": " +
                          std::strerror(errno));
  }
  if (rename(newPath.c_str(), executablePath.c_str()) != 0) {
    const int error = errno;
    if (rename(backup.c_str(), executablePath.c_str()) != 0) {
      return Error(why, "cannot move " + newPath + " to " + executablePath + " (" +
                            std::strerror(error) + ") nor move " + backup + " back: " +
                            std::strerror(errno));
    }
    return Error(why, "cannot move " + newPath + " to " + executablePath + ": " +
                          std::strerror(error));
  }
  SyncFolder(FolderOf(executablePath));
  return true;
}

bool RestoreExecutable(const std::string& executablePath, std::string* why) {
  const std::string backup = BackupPath(executablePath);
  if (rename(backup.c_str(), executablePath.c_str()) != 0) {
    return Error(why, "cannot move " + backup + " back to " + executablePath + ": " +
                          std::strerror(errno));
  }
  SyncFolder(FolderOf(executablePath));
  return true;
}
