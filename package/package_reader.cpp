#include "package_reader.h"

#include <minizip/unzip.h>

#include "image_end.h"
#include "messages.h"

PackageReader::~PackageReader() {
  if (archive_) unzClose(archive_);
}

bool PackageReader::Open(const std::string& path, Failure* why) {
  if (!file_.Map(path, messages::kCreateMapFail, why)) return false;
  const std::span<const uint8_t> bytes = file_.Bytes();
  const std::optional<uint64_t> imageEnd = FindImageEnd(bytes);
  // Headers that point outside the file mean nothing usable was appended.
  const uint64_t end = imageEnd.value_or(bytes.size());
  if (end >= bytes.size()) {
    return Fail(why, messages::kNoAppendedPackage,
                path + ": nothing is appended after the executable's own data");
  }
  archiveOffset_ = end;
  source_.bytes = bytes.subspan(end);
  archive_ = OpenZipInMemory(&source_);
  if (!archive_) {
    return Fail(why, messages::kOpenZipFailed,
                path + ": the data appended at offset " + std::to_string(end) +
                    " is not a readable ZIP archive");
  }
  return true;
}

bool PackageReader::FindItem(const std::string& name, PackageItem* item) {
  if (!archive_ || name.size() >= kMaxItemName || name.find('\0') != std::string::npos) {
    return false;
  }
  if (unzLocateFile(archive_, name.c_str(), 1) != UNZ_OK) return false;
  unz_file_info64 info;
  char stored[kMaxItemName + 1] = {};
  if (unzGetCurrentFileInfo64(archive_, &info, stored, sizeof stored - 1, nullptr, 0, nullptr,
                              0) != UNZ_OK) {
    return false;
  }
  // minizip cuts long stored names to its buffer; only a whole, equal name counts.
  if (info.size_filename != name.size() || name != stored) return false;
  if (info.uncompressed_size > kMaxItemSize) return false;
  // Deflate cannot expand data by more than about 1032 times; a directory
  // entry claiming more is damaged and would only cost a huge zero buffer.
  if (info.uncompressed_size > info.compressed_size * 1100 + 4096) return false;
  unz64_file_pos position;
  if (unzGetFilePos64(archive_, &position) != UNZ_OK) return false;
  item->directoryOffset = position.pos_in_zip_directory;
  item->number = position.num_of_file;
  item->size = info.uncompressed_size;
  return true;
}

bool PackageReader::ExtractItem(const PackageItem& item, uint8_t* buffer, size_t size) {
  if (!archive_) return false;
  unz64_file_pos position{item.directoryOffset, item.number};
  if (unzGoToFilePos64(archive_, &position) != UNZ_OK) return false;
  if (unzOpenCurrentFile(archive_) != UNZ_OK) return false;
  size_t done = 0;
  bool ok = true;
  while (done < size) {
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(size - done, 1u << 30));
    int n = unzReadCurrentFile(archive_, buffer + done, chunk);
    if (n <= 0) {
      ok = n == 0 && done == size;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Closing checks the CRC once the whole item has been read.
  if (unzCloseCurrentFile(archive_) != UNZ_OK) ok = false;
  return ok && done == size;
}

std::optional<std::vector<uint8_t>> PackageReader::ReadItem(const std::string& name) {
  PackageItem item;
  if (!FindItem(name, &item)) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(item.size), 0);
  // A damaged item yields what could be extracted followed by zero bytes.
  ExtractItem(item, bytes.data(), bytes.size());
  return bytes;
}

std::vector<std::string> PackageReader::ListItems() {
  std::vector<std::string> names;
  if (!archive_) return names;
  for (int rc = unzGoToFirstFile(archive_); rc == UNZ_OK; rc = unzGoToNextFile(archive_)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      break;
    }
    std::string name(info.size_filename, '\0');
    unzGetCurrentFileInfo64(archive_, &info, name.data(), name.size(), nullptr, 0, nullptr, 0);
    names.push_back(std::move(name));
  }
  return names;
}

bool PackageReader::LoadConfigText(const std::string& name, Failure* why) {
  auto bytes = ReadItem(name);
  if (!bytes) {
    return Fail(why, messages::kReadIniFailed, "the package has no item " + name);
  }
  if (!ini_.Load(bytes->data(), bytes->size())) {
    return Fail(why, messages::kLoadIniFailed, "out of memory parsing " + name);
  }
  return true;
}

bool PackageReader::BuildConfig(Failure* why) {
  if (!::BuildConfig(ini_, &config_)) {
    return Fail(why, "", "the configuration has no links: [global] linkCount is below 1");
  }
  return true;
}

bool PackageReader::LoadBitmapItem(const std::string& name, Bitmap* bitmap, Failure* why) {
  auto bytes = ReadItem(name);
  if (!bytes) return Fail(why, messages::kReadImageFailed, "the package has no item " + name);
  std::string reason;
  if (!DecodePngBitmap(*bytes, bitmap, &reason)) return Fail(why, "", name + ": " + reason);
  return true;
}

bool PackageReader::LoadImageItem(const std::string& name, Image* image, Failure* why) {
  auto bytes = ReadItem(name);
  if (!bytes) return Fail(why, messages::kReadImageFailed, "the package has no item " + name);
  std::string reason;
  if (!DecodePngImage(*bytes, image, &reason)) {
    *image = Image{};
    if (why) *why = Failure{"", name + ": " + reason};
  }
  return true;
}
