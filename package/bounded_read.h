#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Reads a whole open file that may hold at most `maxBytes`, from its start
// to its end, whatever size it reported when opened: it may have grown
// since, and some files report no size at all. `sizeHint` is the size the
// file reported (0 when it reported none) and sizes the first buffer.
// `readSome(into, room)` reads at most `room` bytes and answers how many
// (0 at the end of the file, -1 when the read failed; its caller keeps the
// reason).
enum class BoundedRead { kDone, kTooLarge, kFailed, kNoMemory };
BoundedRead ReadBounded(uint64_t sizeHint, size_t maxBytes,
                        const std::function<int64_t(char* into, size_t room)>& readSome,
                        std::string* bytes);
