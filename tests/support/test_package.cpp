/*
 * Builds the files, packages, pictures and configuration texts that tests use as input. For a
 * package, MakeZip packs the items into a string, then WritePackageFile puts that and any trailing
 * bytes after an executable; BuildRawPackage skips the first step so that the appended bytes can
 * be anything. Building a package or picture throws on failure, while the text file helpers record
 * a test failure and go on.
 */
#include "test_package.h"

#include "package/images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

// Making the folder and guarding against a hang differ by system: posix/ and
// win32/ hold them.

TempDir::~TempDir() {
  // With an error_code, file system errors are reported instead of thrown; an exception leaving a
  // destructor would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadText(const std::string& path) {
  std::string bytes, why;
  EXPECT_TRUE(ReadRegularFile(path, kMaxToolInputBytes, &bytes, &why)) << why;
  return bytes;
}

void WriteText(const std::string& path, const std::string& text, unsigned mode) {
  std::string why;
  EXPECT_TRUE(WriteFileAtomically(path, text, mode, &why)) << why;
}

std::string TinyExecutablePath() { return TINY_EXE_PATH; }

std::string BuildRawPackage(const TempDir& dir, const std::string& appended,
                            const std::string& name) {
  std::string out = dir.File(name), why;
  if (!WritePackageFile(TinyExecutablePath(), appended, out, &why)) throw std::runtime_error(why);
  return out;
}

std::string BuildPackageOn(const std::string& executable, const TempDir& dir,
                           const std::vector<ZipItem>& items, const std::string& trailing,
                           const std::string& name) {
  std::string zip, why, out = dir.File(name);
  if (!MakeZip(items, &zip, &why)) throw std::runtime_error(why);
  if (!WritePackageFile(executable, zip + trailing, out, &why)) throw std::runtime_error(why);
  return out;
}

std::string BuildTestPackage(const TempDir& dir, const std::vector<ZipItem>& items,
                             const std::string& trailing, const std::string& name) {
  return BuildPackageOn(TinyExecutablePath(), dir, items, trailing, name);
}

std::string MakeTestPng(int width, int height, bool alpha) {
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
      // Values wrap to a byte: at (200, 100) the bytes are 200, 100, 44 and, with alpha, 55.
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x + y);
      if (alpha) p[3] = static_cast<uint8_t>(255 - x);
    }
  }
  std::string png;
  if (!EncodePng(width, height, alpha, pixels, &png)) {
    throw std::runtime_error("cannot encode a test PNG");
  }
  return png;
}

std::string MinimalConfigText(int links) {
  // Sections count from 1: two links give [link1] and [link2], and 0 leaves the global section
  // alone.
  std::string text = "[global]\r\nlinkCount=" + std::to_string(links) + "\r\n";
  for (int n = 1; n <= links; ++n) {
    text += "[link" + std::to_string(n) + "]\r\nurl=http://127.0.0.1/\r\ntype=1\r\n";
  }
  return text;
}
