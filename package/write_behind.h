#pragma once

#include <cstdint>

// Hands a file's pages to the disk while the file is still being written,
// for files that are flushed (fsync) once whole: the flush then finds little
// left to write, and only the newest part of the file waits in memory to be
// written (about kWindowBytes + kStepBytes).
//
// Every kStepBytes of new bytes are started on their way to the disk without
// waiting; what lies more than kWindowBytes behind the newest byte is then
// waited for. The window lets the disk work on several steps at once: waiting
// for the step just before the newest one stalls the writer on each step.
// This is not durability: sync_file_range flushes neither the file's metadata
// nor the disk's own cache, so the final fsync stays. The pages written stay
// cached: a file is often read right after (the update checks its download
// whole), and dropping them made downloads slower, not faster.
class WriteBehind {
 public:
  static constexpr uint64_t kStepBytes = 4 << 20;
  static constexpr uint64_t kWindowBytes = 16 << 20;

  // Borrows `fd`, an open regular file.
  explicit WriteBehind(int fd) : fd_(fd) {}

  // Notes that the bytes from `begin` to `end` (file offsets) were just
  // written through the descriptor. Answers 0, or the error (EIO, ENOSPC,
  // EDQUOT) with which the disk refused bytes already written: the file
  // cannot be made whole, and the fsync to come may no longer report it.
  // Any other failure turns the write-back off and leaves it to that fsync.
  int Wrote(uint64_t begin, uint64_t end);

 private:
  int fd_;
  bool off_ = false;
  uint64_t waitFrom_ = 0;   // bytes before this have been written out
  uint64_t startFrom_ = 0;  // bytes from here on are not yet on their way
  uint64_t end_ = 0;        // the end of the last write
};
