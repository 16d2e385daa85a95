#include "files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "bounded_read.h"

namespace {

// A temporary file's name is "." + the target's name + "." + six random
// characters; the target's part is cut so that the whole stays a valid name.
constexpr size_t kMaxNameBytesFromTarget = 200;

bool Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

bool FailWithErrno(std::string* why, const std::string& what, int error) {
  return Fail(why, what + ": " + std::strerror(error));
}

bool ReadFailed(std::string* why, ReadProblem* problem, ReadProblem kind, std::string text) {
  if (problem) *problem = kind;
  return Fail(why, std::move(text));
}

// The folder part of `path` as open(2) takes it ("." when there is none).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes a rename in `folder` survive a crash. File systems that cannot flush
// a folder say EINVAL; their renames are as durable as they get.
bool SyncFolder(const std::string& folder, std::string* why) {
  int fd;
  do {
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FailWithErrno(why, "cannot open " + folder, errno);
  int result;
  do {
    result = fsync(fd);
  } while (result != 0 && errno == EINTR);
  const bool ok = result == 0 || errno == EINVAL || errno == EROFS;
  const int error = errno;
  close(fd);
  return ok || FailWithErrno(why, "cannot flush " + folder, error);
}

}  // namespace

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes,
                     std::string* why, ReadProblem* problem, FinalLink finalLink) {
  if (problem) *problem = ReadProblem::kNone;
  const bool follow = finalLink == FinalLink::kFollow;
  // A look before opening spares devices the side effects an open can have
  // (a tape rewinds, a terminal is claimed); the descriptor is checked again
  // below, since the name may change in between.
  struct stat info {};
  const int looked = follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  if (looked == 0 && S_ISLNK(info.st_mode)) {
    return ReadFailed(why, problem, ReadProblem::kLink, path + " is a link");
  }
  if (looked == 0 && !S_ISREG(info.st_mode)) {
    return ReadFailed(why, problem, ReadProblem::kNotRegular, path + " is not a regular file");
  }
  int fd;
  do {
    fd = open(path.c_str(),
              O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP && !follow) {
      return ReadFailed(why, problem, ReadProblem::kLink, path + " is a link");
    }
    const bool missing = error == ENOENT || error == ENOTDIR;
    return ReadFailed(why, problem, missing ? ReadProblem::kMissing : ReadProblem::kFailed,
                      "cannot read " + path + ": " + std::strerror(error));
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { close(fd); }
  } closer{fd};
  if (fstat(fd, &info) != 0) {
    return ReadFailed(why, problem, ReadProblem::kFailed,
                      "cannot read " + path + ": " + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return ReadFailed(why, problem, ReadProblem::kNotRegular, path + " is not a regular file");
  }
  return ReadBounded(
      path, info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0, maxBytes,
      [&](char* into, size_t room, std::string* error) -> int64_t {
        for (;;) {
          const ssize_t n = read(fd, into, room);
          if (n >= 0) return n;
          if (errno == EINTR) continue;
          *error = std::strerror(errno);
          return -1;
        }
      },
      bytes, why, problem);
}

std::unique_ptr<TemporaryFile> TemporaryFile::Create(const std::string& folder,
                                                     const std::string& prefix, unsigned mode,
                                                     std::string* why) {
  if (prefix.find('/') != std::string::npos) {
    Fail(why, "a temporary file's name cannot hold a \"/\": " + prefix);
    return nullptr;
  }
  std::string base = folder.empty() ? std::string(".") : folder;
  if (base.back() != '/') base += '/';
  const std::string pattern = base + prefix + "XXXXXX";
  std::string path;
  int fd;
  // mkostemp opens with O_CREAT | O_EXCL: it never follows a link and never
  // opens a file that was there before.
  do {
    path = pattern;
    fd = mkostemp(path.data(), O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FailWithErrno(why, "cannot create a file in " + base, errno);
    return nullptr;
  }
  // The mode is set exactly, whatever the umask says: private files must
  // stay private and executables must be runnable.
  if (fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) {
    FailWithErrno(why, "cannot set the mode of " + path, errno);
    unlink(path.c_str());
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TemporaryFile>(new TemporaryFile(fd, std::move(path)));
}

std::unique_ptr<TemporaryFile> TemporaryFile::CreateBeside(const std::string& target,
                                                           unsigned mode, std::string* why) {
  const std::string prefix = "." + NameOf(target).substr(0, kMaxNameBytesFromTarget) + ".";
  return Create(FolderOf(target), prefix, mode, why);
}

TemporaryFile::~TemporaryFile() {
  if (!committed_) unlink(path_.c_str());
  close(fd_);
}

bool TemporaryFile::Write(const void* data, size_t size, std::string* why) {
  // Callers may write at an offset of their own; the write-back follows the
  // bytes wherever they went.
  const off_t begin = lseek(fd_, 0, SEEK_CUR);
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailWithErrno(why, "cannot write " + path_, errno);
    if (n == 0) return Fail(why, "cannot write " + path_ + ": nothing was written");
    done += static_cast<size_t>(n);
  }
  if (begin < 0) return true;
  const int lost = writeBehind_.Wrote(static_cast<uint64_t>(begin), begin + uint64_t{size});
  return lost == 0 || FailWithErrno(why, "cannot write " + path_, lost);
}

bool TemporaryFile::Sync(std::string* why) {
  int result;
  do {
    result = fsync(fd_);
  } while (result != 0 && errno == EINTR);
  return result == 0 || FailWithErrno(why, "cannot flush " + path_, errno);
}

bool TemporaryFile::CommitAs(const std::string& path, std::string* why) {
  if (committed_) return Fail(why, path_ + " is in place already");
  int result;
  do {
    result = rename(path_.c_str(), path.c_str());
  } while (result != 0 && errno == EINTR);
  if (result != 0) return FailWithErrno(why, "cannot rename " + path_ + " to " + path, errno);
  committed_ = true;
  path_ = path;
  return SyncFolder(FolderOf(path), why);
}

bool TemporaryFile::CommitAsNew(const std::string& path, std::string* why) {
  if (committed_) return Fail(why, path_ + " is in place already");
  int result;
  do {
    result = renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  } while (result != 0 && errno == EINTR);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // The file system cannot rename without replacing; a second link fails
    // on an existing name just as well.
    do {
      result = link(path_.c_str(), path.c_str());
    } while (result != 0 && errno == EINTR);
    if (result == 0) unlink(path_.c_str());
  }
  if (result != 0) {
    if (errno == EEXIST) return Fail(why, path + " exists already");
    return FailWithErrno(why, "cannot rename " + path_ + " to " + path, errno);
  }
  committed_ = true;
  path_ = path;
  return SyncFolder(FolderOf(path), why);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode,
                         std::string* why) {
  std::unique_ptr<TemporaryFile> file = TemporaryFile::CreateBeside(path, mode, why);
  return file && file->Write(bytes.data(), bytes.size(), why) && file->Sync(why) &&
         file->CommitAs(path, why);
}
