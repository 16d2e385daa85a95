/*
 * Collects a file of uncertain size through repeated calls to the caller's read function into a
 * growing buffer, and hands the content over only when it fits the bound.
 */
#include "bounded_read.h"

#include <algorithm>
#include <new>

namespace {

// A file that reports no size is read in steps of this many bytes.
constexpr size_t kReadStepBytes = 64 * 1024;

bool Failed(std::string* why, ReadProblem* problem, ReadProblem kind, std::string text) {
  if (problem) *problem = kind;
  if (why) *why = std::move(text);
  return false;
}

}  // namespace

bool ReadBounded(const std::string& path, uint64_t sizeHint, size_t maxBytes,
                 const std::function<int64_t(char* into, size_t room, std::string* error)>& readSome,
                 std::string* bytes, std::string* why, ReadProblem* problem) {
  const std::string tooLarge = path + " is larger than " + std::to_string(maxBytes) + " bytes";
  if (sizeHint > maxBytes) return Failed(why, problem, ReadProblem::kTooLarge, tooLarge);
  // One byte beyond the bound is room enough to notice a file that grew.
  const size_t limit = maxBytes == SIZE_MAX ? SIZE_MAX : maxBytes + 1;
  std::string data;
  size_t done = 0;
  try {
    // The spare byte leaves room for the read that reports the end: with a hint of 100 the buffer
    // holds 101, so after 100 bytes the next call can answer 0 without growing it.
    data.resize(std::min<uint64_t>(limit, sizeHint + 1));
    for (;;) {
      if (done == data.size()) {
        if (data.size() == limit) break;
        // Without a hint the buffer goes from 1 byte to 65536, then 131072, but never past
        // `limit`.
        data.resize(std::min(limit, std::max(data.size() * 2, kReadStepBytes)));
      }
      std::string error;
      const int64_t n = readSome(data.data() + done, data.size() - done, &error);
      if (n < 0) {
        return Failed(why, problem, ReadProblem::kFailed, "cannot read " + path + ": " + error);
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
  } catch (const std::bad_alloc&) {
    return Failed(why, problem, ReadProblem::kFailed, "cannot read " + path + ": not enough memory");
  }
  if (done > maxBytes) return Failed(why, problem, ReadProblem::kTooLarge, tooLarge);
  data.resize(done);
  // Reached only on success, so a failed read leaves the caller's `bytes` untouched.
  bytes->swap(data);
  return true;
}
