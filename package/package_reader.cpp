#include "package_reader.h"

#include "image_end.h"
#include "messages.h"

namespace {

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// Whether an entry's sizes are ones its data could have. Sizes come from the
// central directory, which anyone can write, and a buffer of the claimed size
// is allocated and zero-filled before a byte is inflated.
bool PlausibleSizes(const MemoryZip::Entry& entry, uint64_t archiveSize) {
  if (entry.compressedSize > archiveSize) return false;
  if (entry.size > PackageReader::kMaxItemSize) return false;
  switch (entry.method) {
    case kStored: return entry.size <= entry.compressedSize;
    case kDeflated:
      // Rounded up: the claimed size must fit in what the data could give.
      return (entry.size + PackageReader::kMaxDeflateRatio - 1) / PackageReader::kMaxDeflateRatio <=
             entry.compressedSize;
    default: return false;  // the launcher's packages hold stored and deflated items only
  }
}

}  // namespace

PackageReader::~PackageReader() = default;

bool PackageReader::Open(const std::string& path, Failure* why) {
  if (!file_.Map(path, messages::kCreateMapFail, why)) return false;
  return OpenMemory(file_.Bytes(), path, why);
}

bool PackageReader::OpenMemory(std::span<const uint8_t> bytes, const std::string& path,
                               Failure* why) {
  const std::optional<uint64_t> imageEnd = FindImageEnd(bytes);
  // Headers that point outside the file mean nothing usable was appended.
  const uint64_t end = imageEnd.value_or(bytes.size());
  if (end >= bytes.size()) {
    return Fail(why, messages::kNoAppendedPackage,
                path + ": nothing is appended after the executable's own data");
  }
  // The archive's offsets count from its own first byte, so libzip sees only
  // the range after the image, never the executable in front of it.
  std::string reason;
  archive_ = MemoryZip::Open(bytes.subspan(end), &reason);
  if (!archive_) {
    return Fail(why, messages::kOpenZipFailed,
                path + ": the data appended at offset " + std::to_string(end) +
                    " is not a readable ZIP archive (" + reason + ")");
  }
  archiveOffset_ = end;
  archiveSize_ = bytes.size() - end;
  return true;
}

bool PackageReader::FindItem(const std::string& name, PackageItem* item) {
  if (!archive_ || name.size() >= kMaxItemName || name.find('\0') != std::string::npos) {
    return false;
  }
  uint64_t index = 0;
  MemoryZip::Entry entry;
  if (!archive_->Locate(name, &index) || !archive_->Stat(index, &entry)) return false;
  if (!PlausibleSizes(entry, archiveSize_)) return false;
  item->index = index;
  item->size = entry.size;
  return true;
}

bool PackageReader::ExtractItem(const PackageItem& item, uint8_t* buffer, size_t size) {
  if (!archive_) return false;
  return archive_->Read(item.index, buffer, size);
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
  names.reserve(archive_->Count());
  for (uint64_t i = 0; i < archive_->Count(); ++i) {
    const char* name = archive_->Name(i);
    names.emplace_back(name ? name : "");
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
  return DecodeImageItem(name, ReadItem(name), image, why);
}

bool PackageReader::DecodeImageItem(const std::string& name,
                                    const std::optional<std::vector<uint8_t>>& bytes,
                                    Image* image, Failure* why) {
  if (!bytes) return Fail(why, messages::kReadImageFailed, "the package has no item " + name);
  std::string reason;
  if (!DecodePngImage(*bytes, image, &reason)) {
    *image = Image{};
    if (why) *why = Failure{"", name + ": " + reason};
  }
  return true;
}
