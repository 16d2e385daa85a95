#include "bounded_read.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// A file that reports no size is read in steps of this many bytes.
constexpr size_t kReadStepBytes = 64 * 1024;

}  // namespace

BoundedRead ReadBounded(uint64_t sizeHint, size_t maxBytes,
                        const std::function<int64_t(char* into, size_t room)>& readSome,
                        std::string* bytes) {
  if (sizeHint > maxBytes) return BoundedRead::kTooLarge;
  // One byte beyond the bound is room enough to notice a file that grew.
  const size_t limit = maxBytes == SIZE_MAX ? SIZE_MAX : maxBytes + 1;
  std::string data;
  size_t done = 0;
  try {
    data.resize(std::min<uint64_t>(limit, sizeHint + 1));
    for (;;) {
      if (done == data.size()) {
        if (data.size() == limit) break;
        data.resize(std::min(limit, std::max(data.size() * 2, kReadStepBytes)));
      }
      const int64_t n = readSome(data.data() + done, data.size() - done);
      if (n < 0) return BoundedRead::kFailed;
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
  } catch (const std::bad_alloc&) {
    return BoundedRead::kNoMemory;
  }
  if (done > maxBytes) return BoundedRead::kTooLarge;
  data.resize(done);
  bytes->swap(data);
  return BoundedRead::kDone;
}
