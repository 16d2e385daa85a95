// Fuzzes the package reader with whole files: executable headers (ELF or
// Windows image) followed by whatever archive bytes the input holds. The input
// goes through a real file, as the launcher's own executable does, and every
// item is then read the way start-up and the windows read it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "package/package_reader.h"

namespace {

// A damaged directory entry can claim as much as its compressed size could
// inflate to (PackageReader::kMaxDeflateRatio times it), and reading it
// zero-fills a buffer of that size before extraction fails. That path is the
// same for every size; reading larger claims would only slow every run down,
// so they are found but not read.
constexpr uint64_t kLargestItemRead = 4u * 1024 * 1024;

// One in-memory file, rewritten for every input and opened by its path.
int ScratchFile() {
  static const int fd = [] {
    int created = memfd_create("package", MFD_CLOEXEC);
    if (created < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    return created;
  }();
  return fd;
}

void WriteInput(int fd, const uint8_t* data, size_t size) {
  if (ftruncate(fd, 0) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "package_reader_fuzz: broken invariant: %s\n", what);
    std::abort();
  }
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void ReadPicture(PackageReader& reader, const std::string& name) {
  Failure why;
  Bitmap bitmap;
  if (reader.LoadBitmapItem(name, &bitmap, &why)) {
    Check(bitmap.width > 0 && bitmap.height > 0, "a decoded bitmap has pixels");
    Check(bitmap.bitsPerPixel == 24 || bitmap.bitsPerPixel == 32, "bitmap depth is 24 or 32");
    Check(bitmap.stride % 4 == 0 && bitmap.stride >= bitmap.width * bitmap.BytesPerPixel(),
          "bitmap rows are padded to 4 bytes");
    Check(bitmap.bits.size() == static_cast<size_t>(bitmap.stride) * bitmap.height,
          "bitmap holds stride x height bytes");
    // The game window cuts its pieces out of the sprite sheet like this.
    Bitmap piece = CutBitmap(bitmap, bitmap.width / 2, -1, bitmap.width, 2);
    Check(piece.bits.size() == static_cast<size_t>(piece.stride) * 2, "cut bitmap size");
  }
  Image image;
  Check(reader.LoadImageItem(name, &image, &why), "a present picture item loads as an image");
  Check(image.pixels.size() == static_cast<size_t>(image.width) * image.height,
        "image holds width x height pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ScratchFile();
  WriteInput(fd, data, size);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);

  PackageReader reader;
  Failure why;
  if (!reader.Open(path, &why)) {
    Check(!why.detail.empty(), "a failed Open says why");
    return 0;
  }
  Check(reader.ArchiveOffset() + reader.ArchiveSize() == size, "the archive runs to the end");

  for (const std::string& name : reader.ListItems()) {
    PackageItem item;
    if (!reader.FindItem(name, &item)) continue;  // too long, duplicated or oversized
    if (item.size > kLargestItemRead) continue;
    auto bytes = reader.ReadItem(name);
    Check(bytes.has_value() && bytes->size() == item.size, "a found item reads whole");
    if (EndsWith(name, ".png")) ReadPicture(reader, name);
  }

  PackageItem config;
  if (reader.FindItem("config/cg.txt", &config) && config.size > kLargestItemRead) return 0;
  if (reader.LoadConfigText("config/cg.txt", &why) && reader.BuildConfig(&why)) {
    const LauncherConfig& config = reader.GetConfig();
    Check(config.linkCount >= 1 && config.links.size() == static_cast<size_t>(config.linkCount),
          "one link per counted section");
  }
  return 0;
}
