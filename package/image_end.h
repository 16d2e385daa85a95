#pragma once

#include <cstdint>
#include <optional>
#include <span>

// Where an executable's own data ends inside its file, so that whatever was
// appended after it can be found. ELF files (this platform's executables) end
// after the furthest of their headers, segments and sections; anything else is
// read as a Windows image, whose last section table entry gives the end.
// Answers nothing when the headers would lie outside the file.
std::optional<uint64_t> FindImageEnd(std::span<const uint8_t> file);

// The two ways of finding the end, exposed for tests and the deployer's tool.
std::optional<uint64_t> FindElfImageEnd(std::span<const uint8_t> file);
std::optional<uint64_t> FindPeImageEnd(std::span<const uint8_t> file);
