#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Building packages: a ZIP archive of items, appended to a copy of an
// executable. Used by the deployer's tool and by the tests.

struct ZipItem {
  std::string name;
  std::string data;
  bool deflate = true;  // stored uncompressed when false
};

// The bytes of a ZIP archive holding `items` in order.
bool MakeZip(const std::vector<ZipItem>& items, std::string* zip, std::string* why);

// Writes `executable`'s bytes followed by `appended` to `outPath`, with the
// run bit set. The file appears whole or not at all: it is written under a
// temporary name and renamed into place. The executable is read as the tool
// reads its inputs, a regular file of at most kMaxToolInputBytes.
bool WritePackageFile(const std::string& executablePath, const std::string& appended,
                      const std::string& outPath, std::string* why);
