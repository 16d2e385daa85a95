#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "failure.h"
#include "images.h"
#include "ini_document.h"
#include "launcher_config.h"
#include "mapped_file.h"
#include "memory_zip.h"

// An item of the package's archive, as `FindItem` found it.
struct PackageItem {
  uint64_t index = 0;  // its place in the central directory
  uint64_t size = 0;   // uncompressed size in bytes
};

// The package appended to an executable: a ZIP archive that starts where the
// executable's own data ends, read in place from the mapped file. It also
// holds the parsed configuration text and the typed configuration.
//
// Operations that fail say why in `why`: `message` is what the launcher shows
// in its start-up message box (empty where it shows none), `detail` is for
// stderr.
class PackageReader {
 public:
  // Archive names this long or longer are never found.
  static constexpr size_t kMaxItemName = 256;
  // Items claiming more than this are treated as damaged, never allocated.
  static constexpr uint64_t kMaxItemSize = 512ull * 1024 * 1024;
  // Deflate spends at least two bits on a 258-byte match, so no deflated
  // item is more than this many times larger than its compressed data.
  static constexpr uint64_t kMaxDeflateRatio = 1032;

  PackageReader() = default;
  ~PackageReader();
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  // Maps the file at `path` (the launcher passes its own executable) and
  // opens the archive appended to it.
  bool Open(const std::string& path, Failure* why);
  // Opens the archive appended to `bytes`, a whole file held by the caller
  // for the life of the reader, so that what is read is exactly what the
  // caller has checked; `path` names the file in messages.
  bool OpenMemory(std::span<const uint8_t> bytes, const std::string& path, Failure* why);
  bool IsOpen() const { return archive_ != nullptr; }
  // Where the archive starts in the file and how long it is.
  uint64_t ArchiveOffset() const { return archiveOffset_; }
  uint64_t ArchiveSize() const { return archiveSize_; }

  // Exact, case-sensitive lookup by name. Items that are neither stored nor
  // deflated, and items whose directory entry claims sizes their data could
  // not have (more compressed bytes than the archive holds, more than the
  // compressed bytes can expand to, more than kMaxItemSize), are not found:
  // their sizes are never allocated.
  bool FindItem(const std::string& name, PackageItem* item);
  // Inflates the whole item into `buffer` of `size` bytes. A damaged item
  // leaves the rest of the buffer as it was; answers whether all went well.
  bool ExtractItem(const PackageItem& item, uint8_t* buffer, size_t size);
  // Finds and extracts an item into a zero-filled buffer of its size.
  std::optional<std::vector<uint8_t>> ReadItem(const std::string& name);
  // Every item name, in the archive's order.
  std::vector<std::string> ListItems();

  // Parses the configuration text item.
  bool LoadConfigText(const std::string& name, Failure* why);
  const IniDocument& Ini() const { return ini_; }
  std::string GetText(const std::string& section, const std::string& key,
                      const std::string& fallback) const {
    return ini_.GetText(section, key, fallback);
  }
  int32_t GetInt(const std::string& section, const std::string& key, int32_t fallback) const {
    return ini_.GetInt(section, key, fallback);
  }

  // Builds the typed configuration; fails (with no message) when `linkCount`
  // is below 1.
  bool BuildConfig(Failure* why);
  const LauncherConfig& GetConfig() const { return config_; }

  // Package pictures. A missing item shows "读取图片失败". `LoadBitmapItem`
  // fails on bytes that do not decode; `LoadImageItem` then succeeds with an
  // empty image, and the caller decides.
  bool LoadBitmapItem(const std::string& name, Bitmap* bitmap, Failure* why);
  bool LoadImageItem(const std::string& name, Image* image, Failure* why);
  // The decoding half of `LoadImageItem`, for `bytes` read earlier with
  // `ReadItem(name)`; it touches no package, so it may run on any thread.
  static bool DecodeImageItem(const std::string& name,
                              const std::optional<std::vector<uint8_t>>& bytes, Image* image,
                              Failure* why);

 private:
  IniDocument ini_;
  MappedFile file_;
  std::unique_ptr<MemoryZip> archive_;
  uint64_t archiveOffset_ = 0;
  uint64_t archiveSize_ = 0;
  LauncherConfig config_;
};
