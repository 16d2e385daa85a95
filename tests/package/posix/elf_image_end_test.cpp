#include "package/image_end.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "package/files.h"
#include "support/test_package.h"

namespace {

// These read and edit the tiny executable, an ELF image here; the Windows
// build makes it a PE image.
TEST(ImageEnd, ElfEndsAfterItsLastHeaderOrSection) {
  std::string exe, why;
  ASSERT_TRUE(ReadRegularFile(TinyExecutablePath(), kMaxToolInputBytes, &exe, &why));
  auto span = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(exe.data()), exe.size());
  EXPECT_EQ(FindImageEnd(span), std::optional<uint64_t>(exe.size()));
  // Cut short, the section header table lies outside the file.
  EXPECT_FALSE(FindImageEnd(span.first(exe.size() - 1)).has_value());
}

TEST(ImageEnd, ElfTablesWithEntriesSmallerThanTheirFieldsAreNoHeaders) {
  std::string exe, why;
  ASSERT_TRUE(ReadRegularFile(TinyExecutablePath(), kMaxToolInputBytes, &exe, &why));
  ASSERT_EQ(exe[4], 2) << "the tiny executable is a 64-bit ELF";
  auto put = [](std::string* bytes, size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
  };
  uint64_t sectionTable = 0;
  for (int i = 0; i < 8; ++i) sectionTable |= uint64_t{static_cast<uint8_t>(exe[40 + i])} << (8 * i);

  std::string noProgramEntrySize = exe;
  put(&noProgramEntrySize, 54, 0, 2);
  std::string noSectionEntrySize = exe;
  put(&noSectionEntrySize, 58, 0, 2);
  // Extended section numbering takes the count from the first entry; with an
  // entry size of 0 every entry is that one, a NOBITS section that takes no
  // file space, so a count of 2^62 used to walk practically forever.
  std::string endlessSections = noSectionEntrySize;
  put(&endlessSections, 60, 0, 2);
  put(&endlessSections, sectionTable + 4, 8, 4);
  put(&endlessSections, sectionTable + 32, uint64_t{1} << 62, 8);
  std::string shortSectionEntries = exe;
  put(&shortSectionEntries, 58, 24, 2);

  for (const auto& [name, bytes] : {std::pair{"program entry size 0", noProgramEntrySize},
                                    {"section entry size 0", noSectionEntrySize},
                                    {"2^62 sections of size 0", endlessSections},
                                    {"section entries of 24 bytes", shortSectionEntries}}) {
    SCOPED_TRACE(name);
    auto span = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size());
    EXPECT_FALSE(FindImageEnd(span).has_value());
  }
}

}  // namespace
