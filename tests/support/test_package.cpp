#include "test_package.h"

#include "package/images.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "package/win32/wide_text.h"
#endif

#ifdef _WIN32
TempDir::TempDir() {
  // The system's temporary folder, with "/" between the parts the tests add.
  std::random_device random;
  const std::u8string wide = std::filesystem::temp_directory_path().generic_u8string();
  const std::string base(wide.begin(), wide.end());
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::string candidate = base + (base.back() == '/' ? "" : "/") + "launcher-test-" +
                            std::to_string(random()) + std::to_string(random());
    if (CreateDirectoryW(WideFromUtf8(candidate).c_str(), nullptr)) path_ = candidate;
  }
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
}
#else
TempDir::TempDir() {
  char pattern[] = "/tmp/launcher-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}
#endif

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

const char* hangingWhat = "";

#ifdef _WIN32
// Windows has no alarm(): a watcher thread ends the process instead.
std::mutex hangMutex;
std::condition_variable hangDone;
bool hangOver = false;
std::thread hangWatcher;
#endif

void OnHang(int) {
  static const char kPrefix[] = "\nblocked, and must not: ";
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  ignored = write(STDERR_FILENO, hangingWhat, strlen(hangingWhat));
  ignored = write(STDERR_FILENO, "\n", 1);
  _exit(1);
}

}  // namespace

#ifdef _WIN32
HangGuard::HangGuard(const char* what, unsigned seconds) {
  hangingWhat = what;
  hangOver = false;
  hangWatcher = std::thread([seconds] {
    std::unique_lock<std::mutex> lock(hangMutex);
    if (!hangDone.wait_for(lock, std::chrono::seconds(seconds), [] { return hangOver; })) {
      OnHang(0);
    }
  });
}

HangGuard::~HangGuard() {
  {
    std::lock_guard<std::mutex> lock(hangMutex);
    hangOver = true;
  }
  hangDone.notify_all();
  hangWatcher.join();
}
#else
HangGuard::HangGuard(const char* what, unsigned seconds) {
  hangingWhat = what;
  signal(SIGALRM, OnHang);
  alarm(seconds);
}

HangGuard::~HangGuard() {
  alarm(0);
  signal(SIGALRM, SIG_DFL);
}
#endif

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
  std::string text = "[global]\r\nlinkCount=" + std::to_string(links) + "\r\n";
  for (int n = 1; n <= links; ++n) {
    text += "[link" + std::to_string(n) + "]\r\nurl=http://127.0.0.1/\r\ntype=1\r\n";
  }
  return text;
}
