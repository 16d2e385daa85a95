#include "write_behind.h"

#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>

namespace {

// The disk's refusals of bytes already written. sync_file_range takes them
// off the file's record of errors, as fsync does, so a later fsync of the
// same file would succeed as if the bytes were on the disk.
bool IsLostData(int error) { return error == EIO || error == ENOSPC || error == EDQUOT; }

int SyncRange(int fd, uint64_t from, uint64_t to, unsigned flags) {
  int result;
  do {
    result = sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), flags);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

}  // namespace

int WriteBehind::Wrote(uint64_t begin, uint64_t end) {
  if (off_ || end <= begin) return 0;
  // A write that does not follow the last one (the offset was moved) starts
  // afresh; what was started before it is left to the fsync.
  if (begin != end_) waitFrom_ = startFrom_ = begin;
  end_ = end;
  if (end - startFrom_ < kStepBytes) return 0;
  // The new step is started before the old ones are waited for, so that the
  // disk is never without work.
  int error = SyncRange(fd_, startFrom_, end, SYNC_FILE_RANGE_WRITE);
  const uint64_t waitTo = end > kWindowBytes ? end - kWindowBytes : 0;
  if (error == 0 && waitFrom_ < waitTo) {
    error = SyncRange(fd_, waitFrom_, waitTo,
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                          SYNC_FILE_RANGE_WAIT_AFTER);
  }
  if (error != 0) {
    if (IsLostData(error)) return error;
    off_ = true;
    return 0;
  }
  if (waitFrom_ < waitTo) waitFrom_ = waitTo;
  startFrom_ = end;
  return 0;
}
