#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "failure.h"

// A whole file mapped read-only into memory. The mapping stays valid for the
// life of the object; moving transfers it.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Opens and maps `path`. An unopenable file fails without a message for a
  // person (only a detail); a file that cannot be mapped fails with `mapMessage`.
  bool Map(const std::string& path, const std::string& mapMessage, Failure* why);
  // Maps the regular file open at `fd`, which stays the caller's; `name`
  // stands for it in messages. What is mapped is that file, whatever its
  // name has meanwhile come to point at.
  bool MapDescriptor(int fd, const std::string& name, const std::string& mapMessage,
                     Failure* why);

  std::span<const uint8_t> Bytes() const { return {data_, size_}; }

 private:
  void Release();

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
