#pragma once

#include <cstdint>
#include <span>

// Opens a ZIP archive that lies in memory (for example in a mapped file) with
// minizip, reading it in place. The returned handle is an `unzFile`; `source`
// must outlive it. Answers null when the bytes are not a readable archive.
struct MemoryZipSource {
  std::span<const uint8_t> bytes;
  uint64_t position = 0;
  bool inUse = false;
};

void* OpenZipInMemory(MemoryZipSource* source);
