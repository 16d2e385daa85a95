#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "files.h"

// Reads the whole open file `path`, which may hold at most `maxBytes`, from
// its start to its end, whatever size it reported when opened: it may have
// grown since, and some files report no size at all. `sizeHint` is the size
// the file reported (0 when it reported none) and sizes the first buffer.
// `readSome(into, room, error)` reads at most `room` bytes and answers how
// many (0 at the end of the file), or -1 with the system's reason in
// `error`. A failure says why in `why` and `problem`, as ReadRegularFile.
bool ReadBounded(const std::string& path, uint64_t sizeHint, size_t maxBytes,
                 const std::function<int64_t(char* into, size_t room, std::string* error)>& readSome,
                 std::string* bytes, std::string* why, ReadProblem* problem);
