/*
 * Makes temporary folders through the Win32 API and ends hung tests from a watcher thread. The
 * guard's constructor starts the thread, which waits on a condition variable; the destructor sets
 * hangOver, wakes the thread and joins it, while a timeout makes it print the message and exit the
 * process. Message, flag and thread are shared by the whole process, so guards must not overlap.
 */
#include "support/test_package.h"

#include <windows.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "package/win32/wide_text.h"

namespace {

const char* hangingWhat = "";

// Windows has no alarm(): a watcher thread ends the process instead.
std::mutex hangMutex;
std::condition_variable hangDone;
bool hangOver = false;
std::thread hangWatcher;

void OnHang() {
  static const char kPrefix[] = "\nblocked, and must not: ";
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  ignored = write(STDERR_FILENO, hangingWhat, strlen(hangingWhat));
  ignored = write(STDERR_FILENO, "\n", 1);
  _exit(1);
}

}  // namespace

TempDir::TempDir() {
  // The system's temporary folder, with "/" between the parts the tests add.
  std::random_device random;
  const std::u8string wide = std::filesystem::temp_directory_path().generic_u8string();
  const std::string base(wide.begin(), wide.end());
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::string candidate = base + (base.back() == '/' ? "" : "/") + "launcher-test-" +
                            std::to_string(random()) + std::to_string(random());
    // Creation fails when the name already exists, so success means the folder is new; a collision
    // just draws another random name.
    if (CreateDirectoryW(WideFromUtf8(candidate).c_str(), nullptr)) path_ = candidate;
  }
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
}

HangGuard::HangGuard(const char* what, unsigned seconds) {
  hangingWhat = what;
  // Reset before the thread starts, since an earlier guard leaves it true.
  hangOver = false;
  hangWatcher = std::thread([seconds] {
    std::unique_lock<std::mutex> lock(hangMutex);
    if (!hangDone.wait_for(lock, std::chrono::seconds(seconds), [] { return hangOver; })) {
      OnHang();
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
