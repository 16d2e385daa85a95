#include "image_end.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads an unsigned little- or big-endian number of `size` bytes at `offset`,
// or nothing when it does not lie wholly inside `file`.
std::optional<uint64_t> ReadNumber(std::span<const uint8_t> file, uint64_t offset,
                                   unsigned size, bool bigEndian) {
  if (offset > file.size() || file.size() - offset < size) return std::nullopt;
  uint64_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    unsigned shift = bigEndian ? 8 * (size - 1 - i) : 8 * i;
    value |= uint64_t{file[offset + i]} << shift;
  }
  return value;
}

// End of a table of `count` entries of `entrySize` bytes at `offset`, or
// nothing when it overflows or leaves the file.
std::optional<uint64_t> TableEnd(uint64_t offset, uint64_t count, uint64_t entrySize,
                                 uint64_t fileSize) {
  if (count == 0) return 0;
  if (entrySize != 0 && count > (UINT64_MAX - offset) / entrySize) return std::nullopt;
  uint64_t end = offset + count * entrySize;
  if (end > fileSize) return std::nullopt;
  return end;
}

}  // namespace

std::optional<uint64_t> FindElfImageEnd(std::span<const uint8_t> file) {
  if (file.size() < 16 || std::memcmp(file.data(), "\x7f" "ELF", 4) != 0) return std::nullopt;
  const bool is64 = file[4] == 2;
  if (file[4] != 1 && file[4] != 2) return std::nullopt;
  if (file[5] != 1 && file[5] != 2) return std::nullopt;
  const bool be = file[5] == 2;
  auto read = [&](uint64_t offset, unsigned size) { return ReadNumber(file, offset, size, be); };
  const unsigned word = is64 ? 8 : 4;

  auto phoff = read(is64 ? 32 : 28, word);
  auto shoff = read(is64 ? 40 : 32, word);
  auto ehsize = read(is64 ? 52 : 40, 2);
  auto phentsize = read(is64 ? 54 : 42, 2);
  auto phnum = read(is64 ? 56 : 44, 2);
  auto shentsize = read(is64 ? 58 : 46, 2);
  auto shnum = read(is64 ? 60 : 48, 2);
  if (!phoff || !shoff || !ehsize || !phentsize || !phnum || !shentsize || !shnum) {
    return std::nullopt;
  }
  const uint64_t size = file.size();
  uint64_t end = *ehsize;
  if (end > size) return std::nullopt;

  // Entries smaller than the fields read from them make no table. A size of
  // 0 would also let any count pass as lying inside the file, and the walk
  // over a count read from the file would practically never end.
  const uint64_t programEntrySize = is64 ? 56 : 32, sectionEntrySize = is64 ? 64 : 40;
  if (*phnum != 0 && *phentsize < programEntrySize) return std::nullopt;

  // Segments: p_offset and p_filesz.
  auto phEnd = TableEnd(*phoff, *phnum, *phentsize, size);
  if (!phEnd) return std::nullopt;
  end = std::max(end, *phEnd);
  for (uint64_t i = 0; i < *phnum; ++i) {
    uint64_t entry = *phoff + i * *phentsize;
    auto offset = read(entry + (is64 ? 8 : 4), word);
    auto filesz = read(entry + (is64 ? 32 : 16), word);
    if (!offset || !filesz || *filesz > size || *offset > size - *filesz) return std::nullopt;
    end = std::max(end, *offset + *filesz);
  }

  // Sections: a section count of 0 with a table present means the real count
  // is in the first entry's size field (extended numbering).
  uint64_t sectionCount = *shnum;
  if (sectionCount == 0 && *shoff != 0) {
    auto extended = read(*shoff + (is64 ? 32 : 20), word);
    if (!extended) return std::nullopt;
    sectionCount = *extended;
  }
  if (sectionCount != 0 && *shentsize < sectionEntrySize) return std::nullopt;
  auto shEnd = TableEnd(*shoff, sectionCount, *shentsize, size);
  if (!shEnd) return std::nullopt;
  end = std::max(end, *shEnd);
  constexpr uint64_t kNoBits = 8;  // SHT_NOBITS: occupies no file space
  for (uint64_t i = 0; i < sectionCount; ++i) {
    uint64_t entry = *shoff + i * *shentsize;
    auto type = read(entry + 4, 4);
    auto offset = read(entry + (is64 ? 24 : 16), word);
    auto length = read(entry + (is64 ? 32 : 20), word);
    if (!type || !offset || !length) return std::nullopt;
    if (*type == kNoBits) continue;
    if (*length > size || *offset > size - *length) return std::nullopt;
    end = std::max(end, *offset + *length);
  }
  return end;
}

std::optional<uint64_t> FindPeImageEnd(std::span<const uint8_t> file) {
  // The NT headers' offset, the section count and the optional header's size
  // (224 bytes in 32-bit images, 240 in 64-bit ones): the section table
  // follows the optional header. The image ends where the furthest
  // section's data ends (the last entry may hold none, as .bss does).
  auto ntHeaders = ReadNumber(file, 60, 4, false);
  if (!ntHeaders) return std::nullopt;
  auto sections = ReadNumber(file, *ntHeaders + 6, 2, false);
  auto optionalSize = ReadNumber(file, *ntHeaders + 20, 2, false);
  if (!sections || *sections == 0 || !optionalSize) return std::nullopt;
  const uint64_t table = *ntHeaders + 24 + *optionalSize;
  uint64_t end = 0;
  for (uint64_t i = 0; i < *sections; ++i) {
    auto rawSize = ReadNumber(file, table + 40 * i + 16, 4, false);
    auto rawPointer = ReadNumber(file, table + 40 * i + 20, 4, false);
    if (!rawSize || !rawPointer) return std::nullopt;
    end = std::max(end, *rawPointer + *rawSize);
  }
  return end;
}

std::optional<uint64_t> FindImageEnd(std::span<const uint8_t> file) {
  if (file.size() >= 4 && std::memcmp(file.data(), "\x7f" "ELF", 4) == 0) {
    return FindElfImageEnd(file);
  }
  return FindPeImageEnd(file);
}
