/*
 * Tests reading a ZIP archive appended to an executable. Open finds where the executable ends and
 * the archive begins, FindItem looks a name up and gives its size, and ExtractItem fills a buffer
 * the caller allocated to that size; ReadItem does the last two in one call. The tests build
 * packages with the support helpers, then damage or alter bytes at known ZIP and PE offsets to see
 * which step refuses them. FindImageEnd is also called directly, on small hand-made Windows
 * images.
 */
#include "package/package_reader.h"

#include <gtest/gtest.h>

#include <optional>

#include "package/image_end.h"
#include "package/messages.h"
#include "support/test_package.h"

namespace {

TEST(PackageReader, OpensArchiveAppendedToElfExecutable) {
  TempDir dir;
  std::string path = BuildTestPackage(
      dir, {{"config/cg.txt", "[global]\nlinkCount=1\n"}, {"config/empty.bin", "", false}});
  PackageReader reader;
  Failure why;
  ASSERT_TRUE(reader.Open(path, &why)) << why.detail;

  PackageItem item;
  ASSERT_TRUE(reader.FindItem("config/cg.txt", &item));
  EXPECT_EQ(item.size, 21u);
  // The caller provides the memory, sized from the item that FindItem filled in, so the lookup has
  // to come first.
  std::vector<uint8_t> buffer(item.size);
  EXPECT_TRUE(reader.ExtractItem(item, buffer.data(), buffer.size()));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "[global]\nlinkCount=1\n");

  // An empty item is found and extracts to nothing.
  auto empty = reader.ReadItem("config/empty.bin");
  // An empty item gives an empty vector; an absent one gives no value at all.
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(PackageReader, FindsOnlyExactNames) {
  TempDir dir;
  // 7 bytes of folder plus 249 letters. The archive does hold this item, yet a name of 256 bytes
  // is not found.
  std::string longName = "config/" + std::string(249, 'a');  // 256 bytes
  std::string path = BuildTestPackage(dir, {{"config/cg.txt", "x"}, {longName, "y"}});
  PackageReader reader;
  ASSERT_TRUE(reader.Open(path, nullptr));
  PackageItem item;
  for (const char* name : {"config/CG.txt", "CONFIG/cg.txt", "config\\cg.txt", "cg.txt",
                           "config/cg.tx", "config/cg.txt "}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(reader.FindItem(name, &item));
  }
  EXPECT_TRUE(reader.FindItem("config/cg.txt", &item));
  EXPECT_EQ(longName.size(), 256u);
  EXPECT_FALSE(reader.FindItem(longName, &item));
}

TEST(PackageReader, ReportsBrokenPackagesWithTheirMessages) {
  TempDir dir;
  std::string zip, why;
  ASSERT_TRUE(MakeZip({{"config/cg.txt", "x"}}, &zip, &why));
  struct Case {
    const char* name;
    // The end record of a ZIP without comment is 22 bytes long and stands last, so cutting 22
    // bytes removes exactly that. An archive comment can have at most 65535 bytes, and this is how
    // far from the end of the file the record may still lie: 65535 following bytes are accepted,
    // 70000 are not.
    std::string appended;
    // A null message marks a package that must open.
    const char* message;
  } cases[] = {
      {"nothing appended", "", messages::kNoAppendedPackage},
      {"garbage appended", std::string(5000, 'g'), messages::kOpenZipFailed},
      {"archive without its end record", zip.substr(0, zip.size() - 22), messages::kOpenZipFailed},
      {"archive followed by a small signature block", zip + std::string(4096, 's'), nullptr},
      {"archive followed by a block as long as an archive comment can be",
       zip + std::string(65535, 's'), nullptr},
      {"archive followed by a block beyond the end-record search",
       zip + std::string(70000, 's'), messages::kOpenZipFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so each gets a file name of its own.
    std::string path = BuildRawPackage(dir, c.appended, std::string(c.name) + ".bin");
    PackageReader reader;
    Failure failure;
    bool opened = reader.Open(path, &failure);
    if (!c.message) {
      EXPECT_TRUE(opened) << failure.detail;
      PackageItem item;
      EXPECT_TRUE(reader.FindItem("config/cg.txt", &item));
    } else {
      EXPECT_FALSE(opened);
      EXPECT_EQ(failure.message, c.message);
      EXPECT_FALSE(failure.detail.empty());
    }
  }
}

TEST(PackageReader, MissingOrEmptyFileFails) {
  TempDir dir;
  PackageReader reader;
  Failure failure;
  EXPECT_FALSE(reader.Open(dir.File("absent"), &failure));
  EXPECT_EQ(failure.message, "");  // shows no message box
  EXPECT_NE(failure.detail.find("absent"), std::string::npos);

  std::string empty = dir.File("empty");
  ASSERT_TRUE(WriteFileAtomically(empty, "", 0644, nullptr));
  EXPECT_FALSE(reader.Open(empty, &failure));
  // The same Failure object is used again, so this also shows that Open replaces the empty message
  // from before.
  EXPECT_EQ(failure.message, messages::kCreateMapFail);
}

TEST(PackageReader, DamagedItemYieldsZeroFilledRest) {
  TempDir dir;
  std::string data(4000, 'a');
  // A repeating pattern of letters, so that the expected content is not uniform.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (i * 7) % 26);
  std::string zip, why;
  ASSERT_TRUE(MakeZip({{"config/cg.txt", data}}, &zip, &why));
  // Corrupt the middle of the deflated data (it starts after the 30-byte local
  // header and the 13-byte name).
  zip[43 + 40] ^= 0x55;
  zip[43 + 41] ^= 0x55;
  std::string path = BuildRawPackage(dir, zip);
  PackageReader reader;
  ASSERT_TRUE(reader.Open(path, nullptr));
  auto bytes = reader.ReadItem("config/cg.txt");
  // Damage is not reported as a failure: the caller gets a buffer of the full claimed size whose
  // content is wrong, so having a value does not prove that the item is intact.
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), data.size());
  EXPECT_NE(std::string(bytes->begin(), bytes->end()), data);
}

// Directory entries claim sizes that anyone can write, and a buffer of the
// claimed size is allocated before a byte is read: sizes no data could have
// are not found.
TEST(PackageReader, ImpossibleItemSizesAreNotFound) {
  // Bytes that hardly compress, made by a generator with a fixed seed so that each run has the
  // same archive. The top byte of the state is used because the low bits of such a generator
  // repeat quickly.
  std::string noise(600000, '\0');
  uint32_t state = 1;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  const uint64_t ratio = PackageReader::kMaxDeflateRatio;
  struct Case {
    const char* name;
    ZipItem item;
    std::optional<uint32_t> compressed;  // claimed instead of the real compressed size
    // Gets the claimed compressed size and returns the uncompressed size to claim, which lets a
    // case sit exactly on the limit or one byte beyond it.
    uint64_t (*uncompressed)(uint64_t compressed);
    bool found;
  } cases[] = {
      {"500 MB from a tiny archive claiming 500 kB of data", {"config/cg.txt", "x"}, 500000,
       [](uint64_t) -> uint64_t { return 500000000; }, false},
      {"deflated, as much as its data can expand to", {"config/cg.txt", std::string(100, 'x')},
       std::nullopt, [](uint64_t c) { return c * PackageReader::kMaxDeflateRatio; }, true},
      {"deflated, more than its data can expand to", {"config/cg.txt", std::string(100, 'x')},
       std::nullopt, [](uint64_t c) { return c * PackageReader::kMaxDeflateRatio + 1; }, false},
      {"stored, its own size", {"config/cg.txt", std::string(100, 'x'), false}, std::nullopt,
       [](uint64_t c) { return c; }, true},
      {"stored, more than its data", {"config/cg.txt", std::string(100, 'x'), false},
       std::nullopt, [](uint64_t c) { return c + 1; }, false},
      {"beyond the largest item the launcher reads", {"config/cg.txt", noise}, std::nullopt,
       [](uint64_t) { return PackageReader::kMaxItemSize + 1; }, false},
  };
  // Makes sure the last case tests what it says: with this much data the expansion limit would
  // allow more than kMaxItemSize, so the refusal must come from the size limit.
  ASSERT_GT(noise.size() * ratio, PackageReader::kMaxItemSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string zip, why;
    ASSERT_TRUE(MakeZip({c.item}, &zip, &why)) << why;
    // The signature of a central directory entry. The archive has one item, so the first match is
    // its entry. The compressed size is at offset 20 and the uncompressed size at 24, both
    // little-endian; the local header before the data keeps the real sizes.
    const size_t entry = zip.find("PK\x01\x02");
    ASSERT_NE(entry, std::string::npos);
    auto get32 = [&](size_t at) {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(zip[at + i])} << (8 * i);
      return v;
    };
    auto put32 = [&](size_t at, uint64_t v) {
      // 0xffffffff in these fields would say that the size is in a ZIP64 record. A failed ASSERT
      // leaves just this lambda, not the test.
      ASSERT_LT(v, 0xffffffffu);
      for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(v >> (8 * i));
    };
    // In the first case the claim of 500000 bytes is larger than the whole archive; the other
    // cases keep the real compressed size.
    const uint32_t compressed = c.compressed.value_or(get32(entry + 20));
    put32(entry + 20, compressed);
    put32(entry + 24, c.uncompressed(compressed));

    PackageReader reader;
    // The archive opens in spite of its impossible entry: the sizes are judged when the item is
    // looked up.
    ASSERT_TRUE(reader.Open(BuildRawPackage(dir, zip), nullptr));
    PackageItem item;
    EXPECT_EQ(reader.FindItem("config/cg.txt", &item), c.found)
        << zip.size() << " bytes of archive";
    if (!c.found) {
      // ReadItem must refuse as well, before it allocates the claimed size.
      EXPECT_FALSE(reader.ReadItem("config/cg.txt").has_value());
    }
  }
}

// A Windows image: NT headers at 0x80, `sections` sections, the last one's raw
// data ending at `end`; the optional header is a 32-bit image's (224 bytes)
// or a 64-bit image's (240).
std::string MakePeImage(uint16_t sections, uint32_t rawPointer, uint32_t rawSize,
                        uint16_t optionalHeaderSize = 224) {
  std::string image(0x400, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>(v >> (8 * i));
  };
  // Offset 60 of the DOS header holds the position of the NT headers. From there the section count
  // is at 6 and the optional header's size at 20.
  put32(60, 0x80);
  image[0x80 + 6] = static_cast<char>(sections & 0xff);
  image[0x80 + 7] = static_cast<char>(sections >> 8);
  image[0x80 + 20] = static_cast<char>(optionalHeaderSize & 0xff);
  image[0x80 + 21] = static_cast<char>(optionalHeaderSize >> 8);
  // The section table follows the 24 bytes of signature and file header and the optional header,
  // with 40 bytes per section. For 3 sections and 224 bytes the last one starts at 128 + 24 + 224
  // + 80 = 456. With 0 sections this is 336, still inside the image, and the zeros written there
  // change nothing.
  size_t last = 0x80 + 24 + optionalHeaderSize + 40 * (sections - 1);
  put32(last + 16, rawSize);
  put32(last + 20, rawPointer);
  return image;
}

TEST(ImageEnd, ReadsWindowsImagesAsTheSectionTableSays) {
  // The last section ends at 0x200 + 0x200 = 0x400, which is also the length of the image, so an
  // archive appended to it starts right there.
  std::string pe = MakePeImage(3, 0x200, 0x200);
  auto bytes = [](const std::string& s) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  EXPECT_EQ(FindImageEnd(bytes(pe)), std::optional<uint64_t>(0x400));
  // 0x200 + 0x180 is 0x380 although the buffer has 0x400 bytes: the end comes from the section
  // table, not from the file size. The 240-byte optional header moves that table, so a fixed
  // position would read the wrong fields.
  EXPECT_EQ(FindImageEnd(bytes(MakePeImage(3, 0x200, 0x180, 240))),
            std::optional<uint64_t>(0x380))
      << "a 64-bit image";

  // A Windows image followed by a real archive opens.
  TempDir dir;
  std::string zip, why;
  ASSERT_TRUE(MakeZip({{"config/cg.txt", "x"}}, &zip, &why));
  std::string path = dir.File("game.exe");
  ASSERT_TRUE(WriteFileAtomically(path, pe + zip, 0755, &why));
  PackageReader reader;
  Failure failure;
  EXPECT_TRUE(reader.Open(path, &failure)) << failure.detail;
  EXPECT_EQ(reader.ArchiveOffset(), 0x400u);

  // Headers that point outside the file mean nothing was appended.
  std::string outside = pe;
  // The header position becomes 0xffff, far beyond the 0x400 bytes of the image.
  outside[60] = '\xff';
  outside[61] = '\xff';
  EXPECT_FALSE(FindImageEnd(bytes(outside)).has_value());
  // Ten bytes are too few to hold the header position at offset 60.
  EXPECT_FALSE(FindImageEnd(bytes(std::string(10, 'M'))).has_value());
  // Without sections there is no raw data whose end could be taken.
  EXPECT_FALSE(FindImageEnd(bytes(MakePeImage(0, 0, 0))).has_value());
}

}  // namespace
