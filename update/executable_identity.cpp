/*
 * Works out from a file's first bytes which system and machine it was built for, and whether it
 * can be started. ReadExecutableIdentity picks the format by the opening signature and passes the
 * bytes to ReadElf or ReadPe, which read fixed header offsets through ReadNumber. Each parser
 * fills the identity only after its last check, so a failed call leaves the caller's struct as it
 * was.
 */
#include "executable_identity.h"

#include <cstring>

namespace {

bool Error(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

// Does no bounds check: callers make sure that offset + size lies within `bytes`, and size is at
// most 4. The bytes 3E 00 read as little-endian give 0x3E + (0 << 8) = 62; big-endian data holds
// the same number as 00 3E.
uint32_t ReadNumber(std::span<const uint8_t> bytes, size_t offset, unsigned size,
                    bool bigEndian) {
  uint32_t value = 0;
  for (unsigned i = 0; i < size; ++i) {
    const unsigned shift = bigEndian ? 8 * (size - 1 - i) : 8 * i;
    value |= uint32_t{bytes[offset + i]} << shift;
  }
  return value;
}

// The identification bytes, then e_type and e_machine, in both classes.
constexpr size_t kElfIdentityBytes = 16 + 4;
constexpr unsigned kElfExecutable = 2, kElfShared = 3;

bool ReadElf(std::span<const uint8_t> bytes, const std::string& name,
             ExecutableIdentity* identity, std::string* why) {
  if (bytes.size() < kElfIdentityBytes) return Error(why, name + " is cut short");
  identity->format = ExecutableIdentity::Format::kElf;
  identity->bits = bytes[4];
  identity->byteOrder = bytes[5];
  const bool bigEndian = identity->byteOrder == 2;
  const unsigned type = ReadNumber(bytes, 16, 2, bigEndian);
  identity->machine = ReadNumber(bytes, 18, 2, bigEndian);
  // Position-independent executables carry the same type as shared objects, so both values have to
  // pass.
  identity->runnable = type == kElfExecutable || type == kElfShared;
  return true;
}

// DOS header: e_lfanew at 60 gives the NT headers: "PE\0\0", the file header
// (Machine at 4, Characteristics at 22), then the optional header (Magic at
// 24, Subsystem at 24 + 68 in both sizes).
constexpr size_t kPeOffsetField = 60;
// The last field read is the two-byte Subsystem at 24 + 68 = 92, so 94 bytes from the NT headers
// on are enough.
constexpr size_t kPeHeadersBytes = 24 + 70;
constexpr unsigned kPeExecutableImage = 0x0002, kPeDll = 0x2000;
constexpr unsigned kPeWindowsGui = 2, kPeWindowsConsole = 3;

bool ReadPe(std::span<const uint8_t> bytes, const std::string& name,
            ExecutableIdentity* identity, std::string* why) {
  if (bytes.size() < kPeOffsetField + 4) return Error(why, name + " is cut short");
  const size_t nt = ReadNumber(bytes, kPeOffsetField, 4, false);
  // The offset comes from the file and can be any 32-bit number. It is compared with the size
  // first because the unsigned subtraction would wrap round for a larger one, and memcmp runs only
  // once 94 bytes are known to be there.
  if (nt > bytes.size() || bytes.size() - nt < kPeHeadersBytes ||
      std::memcmp(bytes.data() + nt, "PE\0\0", 4) != 0) {
    return Error(why, name + " is not a Windows executable");
  }
  identity->format = ExecutableIdentity::Format::kPe;
  identity->machine = ReadNumber(bytes, nt + 4, 2, false);
  const unsigned characteristics = ReadNumber(bytes, nt + 22, 2, false);
  identity->bits = ReadNumber(bytes, nt + 24, 2, false);
  // PE fields are little-endian; the fixed value lets SameTarget compare two PE images.
  identity->byteOrder = 1;
  const unsigned subsystem = ReadNumber(bytes, nt + 24 + 68, 2, false);
  // A DLL has the executable-image bit too: 0x2022 passes the first test and is turned down by the
  // second.
  identity->runnable = (characteristics & kPeExecutableImage) && !(characteristics & kPeDll) &&
                       (subsystem == kPeWindowsGui || subsystem == kPeWindowsConsole);
  return true;
}

}  // namespace

bool ReadExecutableIdentity(std::span<const uint8_t> bytes, const std::string& name,
                            ExecutableIdentity* identity, std::string* why) {
  if (bytes.empty()) return Error(why, name + " is empty");
  // The literal is split because E is a hex digit and would otherwise become part of the \x7f
  // escape.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "\x7f" "ELF", 4) == 0) {
    return ReadElf(bytes, name, identity, why);
  }
  if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') {
    return ReadPe(bytes, name, identity, why);
  }
  return Error(why, name + " is neither an ELF executable nor a Windows one");
}
