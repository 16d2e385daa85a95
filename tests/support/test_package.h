#pragma once

#include <string>
#include <vector>

#include "package/files.h"
#include "package/package_writer.h"

// Temporary folders and packages built from real files for tests.

// A fresh folder under /tmp, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Ends the test process with a message naming `what` when it is still alive
// after `seconds`: a test of something that must never block (reading a
// FIFO, say) then fails instead of hanging the suite.
class HangGuard {
 public:
  explicit HangGuard(const char* what, unsigned seconds = 60);
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

// Whole files as text; a failure fails the test (reading gives "").
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text, unsigned mode = 0644);

// The small ELF executable built for the tests.
std::string TinyExecutablePath();

// Writes a package: the tiny executable, a ZIP of `items`, then `trailing`.
std::string BuildTestPackage(const TempDir& dir, const std::vector<ZipItem>& items,
                             const std::string& trailing = "",
                             const std::string& name = "launcher.bin");

// The same with another executable in front (the real launcher, say).
std::string BuildPackageOn(const std::string& executable, const TempDir& dir,
                           const std::vector<ZipItem>& items, const std::string& trailing = "",
                           const std::string& name = "launcher.bin");

// Writes the tiny executable followed by `appended` verbatim.
std::string BuildRawPackage(const TempDir& dir, const std::string& appended,
                            const std::string& name = "launcher.bin");

// A PNG of width x height, with an alpha channel when `alpha`; pixel (x, y)
// gets B = x, G = y, R = x + y, A = 255 - x (each modulo 256).
std::string MakeTestPng(int width, int height, bool alpha);

// A minimal valid configuration with `links` links of type 1.
std::string MinimalConfigText(int links = 1);
