#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the update's tests do differently on each system: the matching
// update_test_system.cpp in posix/ or win32/ is built.

// The arguments this program was started with, split as the system's own
// rules split a command line.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Runs `program` (a path without quotes) to its end; its exit status, -1
// when it could not be started or did not end within a minute.
int RunToItsEnd(const std::string& program);

// Whether this test runs under Wine.
bool RunsUnderWine();

// Whether the system can limit the size of the files a process writes.
bool HasFileSizeLimit();
// Limits the size of the files this process writes to `bytes`, so that a
// write beyond it fails as on a full disk; false when it could not.
// RestoreFileSizeLimit undoes it.
bool LimitFileSize(uint64_t bytes);
void RestoreFileSizeLimit();

// Opens `path` for reading, letting nobody delete or rename it while the
// handle is held (as a virus scanner does on Windows); empty when the
// system has no such opening or the file could not be opened. The file
// closes when the last copy goes.
std::shared_ptr<void> HoldOpenAgainstRenaming(const std::string& path);
// Whether HoldOpenAgainstRenaming can hold a file here.
bool FilesCanBeHeldAgainstRenaming();

// The proxy the player set: on Linux in the environment, on Windows in the
// Internet options (the connection settings the system keeps per user, in
// the form its settings pages write them). The player's own setting comes
// back at the end.
class PlayerProxy {
 public:
  explicit PlayerProxy(const std::string& hostAndPort);
  ~PlayerProxy();
  PlayerProxy(const PlayerProxy&) = delete;
  PlayerProxy& operator=(const PlayerProxy&) = delete;

 private:
  void* key_ = nullptr;
  std::vector<unsigned char> saved_;
};
