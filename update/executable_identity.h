#pragma once

#include <cstdint>
#include <span>
#include <string>

// Which system and machine an executable file is built for, read from its
// headers alone: ELF files (Linux) and PE images (Windows) both, so that
// each build can tell its own kind from the other's.
struct ExecutableIdentity {
  enum class Format { kElf, kPe };
  Format format = Format::kElf;
  // ELF: the class (1: 32-bit, 2: 64-bit) and byte order (1: little, 2:
  // big). PE: the optional header's magic (0x10b: 32-bit, 0x20b: 64-bit).
  unsigned bits = 0;
  unsigned byteOrder = 0;
  unsigned machine = 0;  // e_machine, or the file header's Machine
  // A program that can be started: an ELF executable or position-
  // independent executable; a PE image marked executable, not a DLL, for
  // the Windows desktop or console.
  bool runnable = false;

  bool SameTarget(const ExecutableIdentity& other) const {
    return format == other.format && bits == other.bits && byteOrder == other.byteOrder &&
           machine == other.machine;
  }
};

// Reads the identity of `bytes`, the start of a file named `name` in
// messages. False, with why, when they are neither an ELF file nor a PE
// image, or are cut short.
bool ReadExecutableIdentity(std::span<const uint8_t> bytes, const std::string& name,
                            ExecutableIdentity* identity, std::string* why);
