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

#include "package/files.h"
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

// e_type and e_machine follow the identification bytes in both classes.
constexpr size_t kElfIdentityBytes = EI_NIDENT + 4;

bool ParseElfIdentity(std::span<const uint8_t> bytes, const std::string& name,
                      ElfIdentity* identity, std::string* why) {
  if (bytes.empty()) return Error(why, name + " is empty");
  if (bytes.size() < kElfIdentityBytes || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
    return Error(why, name + " is not an ELF executable");
  }
  identity->elfClass = bytes[EI_CLASS];
  identity->byteOrder = bytes[EI_DATA];
  auto read16 = [&](size_t offset) {
    const uint8_t* p = bytes.data() + offset;
    return static_cast<uint16_t>(identity->byteOrder == ELFDATA2MSB ? (p[0] << 8) | p[1]
                                                                    : p[0] | (p[1] << 8));
  };
  identity->type = read16(EI_NIDENT);
  identity->machine = read16(EI_NIDENT + 2);
  return true;
}

bool ReadOwnElfIdentity(ElfIdentity* identity, std::string* why) {
  uint8_t header[kElfIdentityBytes] = {};
  const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return Error(why, std::string("cannot read /proc/self/exe: ") + std::strerror(errno));
  }
  const ssize_t n = pread(fd, header, sizeof header, 0);
  close(fd);
  return ParseElfIdentity({header, n > 0 ? static_cast<size_t>(n) : 0}, "/proc/self/exe",
                          identity, why);
}

// Whether `path` names the very file open at `fd`.
bool IsSameFile(int fd, const std::string& path) {
  struct stat opened {}, named {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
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

bool IsExecutableForThisMachine(std::span<const uint8_t> bytes, const std::string& name,
                                std::string* why) {
  ElfIdentity self, other;
  if (!ReadOwnElfIdentity(&self, why)) return false;
  if (!ParseElfIdentity(bytes, name, &other, why)) return false;
  if (other.type != ET_EXEC && other.type != ET_DYN) {
    return Error(why, name + " is not an ELF executable");
  }
  if (other.elfClass != self.elfClass || other.byteOrder != self.byteOrder ||
      other.machine != self.machine) {
    return Error(why, name + " is an executable for another machine");
  }
  return true;
}

bool ReplaceExecutable(TemporaryFile* download, const std::string& executablePath,
                       std::string* why, SwapMethod method) {
  const std::string& newPath = download->Path();
  struct stat installed;
  if (stat(executablePath.c_str(), &installed) != 0) {
    return Error(why, "cannot read " + executablePath + ": " + std::strerror(errno));
  }
  const mode_t mode = (installed.st_mode & 07777 & ~(S_ISUID | S_ISGID)) | S_IRUSR | S_IXUSR;
  // The mode goes to the open file itself, never to whatever its name holds.
  // Some file systems fix the run bit by their mount options; what counts is
  // that the new file can be run.
  struct stat downloaded;
  if (fchmod(download->Fd(), mode) != 0 &&
      (fstat(download->Fd(), &downloaded) != 0 || !(downloaded.st_mode & S_IXUSR))) {
    return Error(why, "cannot set the run bit of " + newPath + ": " + std::strerror(errno));
  }
  if (!download->Sync(why)) return false;
  if (!IsSameFile(download->Fd(), newPath)) {
    return Error(why, newPath + " no longer names the checked download; someone replaced it");
  }
  const std::string backup = BackupPath(executablePath);
  if (unlink(backup.c_str()) != 0 && errno != ENOENT) {
    return Error(why, "cannot remove the old " + backup + ": " + std::strerror(errno));
  }

  // The old file is kept as the backup: a second name where the file system
  // has them, so that the executable's name never goes missing.
  bool linked = false;
  if (method == SwapMethod::kHardLink) {
    linked = link(executablePath.c_str(), backup.c_str()) == 0;
    if (!linked && errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) {
      return Error(why, "cannot keep " + executablePath + " as " + backup + ": " +
                            std::strerror(errno));
    }
  }
  if (!linked && rename(executablePath.c_str(), backup.c_str()) != 0) {
    return Error(why, "cannot move " + executablePath + " to " + backup + ": " +
                          std::strerror(errno));
  }

  // The rename goes by name, so the name's file is compared with the open
  // one once it is in place.
  std::string failure;
  if (download->CommitAs(executablePath, &failure)) {
    if (IsSameFile(download->Fd(), executablePath)) return true;
    failure = newPath + " was replaced by another file while it was moved into place";
  }
  const bool moved = download->Path() == executablePath;
  if (linked && !moved) {
    // The old file never left its name; only the second name goes.
    unlink(backup.c_str());
    return Error(why, failure);
  }
  if (rename(backup.c_str(), executablePath.c_str()) != 0) {
    return Error(why, failure + "; nor can " + backup + " move back: " + std::strerror(errno));
  }
  SyncFolder(FolderOf(executablePath));
  return Error(why, failure);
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
