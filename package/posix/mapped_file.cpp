/*
 * Maps a regular file read-only and holds the mapping until Release. Map opens the path and hands
 * the descriptor to MapDescriptor, which sets pointer and size only on success, so a failed call
 * leaves the object empty.
 */
#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

void MappedFile::Release() {
  if (data_) munmap(const_cast<uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

bool MappedFile::Map(const std::string& path, const std::string& mapMessage, Failure* why) {
  Release();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(why, "", "cannot open " + path + ": " + std::strerror(errno));
  const bool ok = MapDescriptor(fd, path, mapMessage, why);
  close(fd);  // the mapping keeps the file's contents reachable
  return ok;
}

bool MappedFile::MapDescriptor(int fd, const std::string& name, const std::string& mapMessage,
                               Failure* why) {
  Release();
  struct stat info {};
  // Zero means that fstat worked, so a failure below is then about the file's type.
  const int statError = fstat(fd, &info) != 0 ? errno : 0;
  if (statError != 0 || !S_ISREG(info.st_mode)) {
    return Fail(why, "", "cannot read " + name + ": " +
                             (statError ? std::strerror(statError) : "not a regular file"));
  }
  size_t size = static_cast<size_t>(info.st_size);
  // mmap refuses a length of 0, so an empty file skips the call and gets its own text below.
  void* data = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  int error = errno;
  if (data == MAP_FAILED) {
    return Fail(why, mapMessage,
                "cannot map " + name + ": " + (size ? std::strerror(error) : "the file is empty"));
  }
  data_ = static_cast<const uint8_t*>(data);
  size_ = size;
  return true;
}
