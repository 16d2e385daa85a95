/*
 * Carries out the file operations of an update with POSIX calls: reading the running program's
 * header, listing, removing, linking and renaming names, setting a download's mode and reading
 * files piece by piece. Some functions work on an open descriptor and others on a path;
 * NamesOpenFile tells whether the two still mean the same file. Most failures give the bare errno
 * text, to which the caller adds the paths.
 */
#include "update_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "package/files.h"
#include "package/self_path.h"

namespace {

bool ErrnoText(std::string* why, int error) {
  if (why) *why = std::strerror(error);
  return false;
}

// Makes the renames of a folder durable.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the rename has already taken effect, so a folder that cannot be opened or synced
  // is not reported.
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// An ELF header with its identification, type and machine fits in this.
constexpr size_t kOwnHeaderBytes = 64;

}  // namespace

bool ReadOwnExecutableHeader(std::string* bytes, std::string* why) {
  // This link leads to the file the process was started from, even after its name was removed or
  // given to a newer executable.
  const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoText(why, errno);
  bytes->assign(kOwnHeaderBytes, '\0');
  const ssize_t n = pread(fd, bytes->data(), bytes->size(), 0);
  // Saved before close, which may overwrite errno.
  const int error = errno;
  close(fd);
  if (n < 0) return ErrnoText(why, error);
  // A file shorter than 64 bytes yields fewer; the cut keeps the zero filling from passing for
  // header bytes.
  bytes->resize(static_cast<size_t>(n));
  return true;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // To the caller, a folder that cannot be opened looks like an empty one.
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool RemoveName(const std::string& path, bool* missing, std::string* why) {
  *missing = false;
  if (unlink(path.c_str()) == 0) return true;
  *missing = errno == ENOENT;
  return ErrnoText(why, errno);
}

bool RenameReplacing(const std::string& from, const std::string& to, std::string* why) {
  if (rename(from.c_str(), to.c_str()) != 0) return ErrnoText(why, errno);
  // Only the target's folder is synced, which covers both names when they share it.
  SyncFolder(FolderOf(to));
  return true;
}

// link never overwrites: an existing `to` fails with EEXIST. `unsupported` is set for the errors
// after which a caller may fall back to a rename; others, EEXIST among them, leave it false.
bool AddName(const std::string& from, const std::string& to, bool* unsupported,
             std::string* why) {
  *unsupported = false;
  if (link(from.c_str(), to.c_str()) == 0) return true;
  *unsupported = errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK;
  return ErrnoText(why, errno);
}

// Device and inode together identify a file. lstat does not follow symbolic links, so a link
// placed at `path` counts as another file even if it points to the open one. False as well when
// either call fails.
bool NamesOpenFile(int fd, const std::string& path) {
  struct stat opened {}, named {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool MakeRunnableLike(TemporaryFile* download, const std::string& executablePath,
                      std::string* why) {
  struct stat installed;
  if (stat(executablePath.c_str(), &installed) != 0) {
    if (why) *why = "cannot read " + executablePath + ": " + std::strerror(errno);
    return false;
  }
  // Takes over the installed file's mode without its set-id bits, and makes sure the owner can
  // read and run the file: 04755 becomes 0755, and 0644 becomes 0744.
  const mode_t mode = (installed.st_mode & 07777 & ~(S_ISUID | S_ISGID)) | S_IRUSR | S_IXUSR;
  // The mode goes to the open file itself, never to whatever its name holds.
  // Some file systems fix the run bit by their mount options; what counts is
  // that the new file can be run.
  struct stat downloaded;
  if (fchmod(download->Fd(), mode) != 0 &&
      (fstat(download->Fd(), &downloaded) != 0 || !(downloaded.st_mode & S_IXUSR))) {
    if (why) {
      *why = "cannot set the run bit of " + download->Path() + ": " + std::strerror(errno);
    }
    return false;
  }
  return true;
}

// pread takes its own offset, so reading starts at the beginning wherever the descriptor stands,
// and leaves that position alone. The buffer is reused, so `take` must not keep the pointer. On
// failure `take` may already have received some pieces.
bool ReadInPieces(int fd, const TakeBytes& take, std::string* why) {
  std::vector<uint8_t> buffer(256 * 1024);
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(fd, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrnoText(why, errno);
    if (n == 0) return true;
    take(buffer.data(), static_cast<size_t>(n));
    offset += n;
  }
}

bool ReadFileInPieces(const std::string& path, const TakeBytes& take, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoText(why, errno);
  const bool ok = ReadInPieces(fd, take, why);
  close(fd);
  return ok;
}
