#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

struct zip;

// A ZIP archive that lies in memory (the archive range of the mapped
// executable), read in place with libzip: its offsets count from the first
// byte of `bytes`, which must outlive the object. libzip reads zip64 records,
// data descriptors and trailing data after the end record, and checks each
// item's CRC and length when it has been read to its end.
class MemoryZip {
 public:
  // What the central directory says about an item.
  struct Entry {
    uint64_t size = 0;            // uncompressed
    uint64_t compressedSize = 0;  // as stored, encryption header included
    uint16_t method = 0;          // 0 stored, 8 deflated, ...
  };

  // Answers null, with libzip's reason in `why`, when the bytes are not a
  // readable archive.
  static std::unique_ptr<MemoryZip> Open(std::span<const uint8_t> bytes, std::string* why);
  ~MemoryZip();
  MemoryZip(const MemoryZip&) = delete;
  MemoryZip& operator=(const MemoryZip&) = delete;

  uint64_t Count() const { return count_; }
  // The stored name's bytes, unconverted; null for an index out of range.
  const char* Name(uint64_t index) const;
  // The first item whose stored name is exactly `name`.
  bool Locate(const std::string& name, uint64_t* index) const;
  bool Stat(uint64_t index, Entry* entry) const;
  // Reads the item's data into `buffer`, which must hold exactly the item's
  // uncompressed size. Bytes that could be read before a fault stay in the
  // buffer; answers true only when all of them were there and the CRC held.
  bool Read(uint64_t index, uint8_t* buffer, size_t size) const;

 private:
  explicit MemoryZip(zip* archive);

  zip* archive_;
  uint64_t count_ = 0;
  // libzip compares names after guessing their encoding; the package's names
  // are compared as the bytes they are, so the lookup is ours.
  std::unordered_map<std::string, uint64_t> index_;
};
