#include "package/local_state_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Windows paths end their folders with "\\" (the system's own form) or "/",
// and may mix both.
TEST(LocalStateFile, StateFileFollowsEitherFolderSeparator) {
  struct Case {
    const char* executable;
    const char* stateFile;
  };
  const Case kCases[] = {
      {"C:\\Games\\Tang\\launcher.exe", "C:\\Games\\Tang\\config.ini"},
      {"C:\\launcher.exe", "C:\\config.ini"},
      {"C:/Games/launcher.exe", "C:/Games/config.ini"},
      {"C:\\Games/sub\\launcher.exe", "C:\\Games/sub\\config.ini"},
      {"\\\\server\\share\\launcher.exe", "\\\\server\\share\\config.ini"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.executable);
    std::string path;
    ASSERT_TRUE(LocalStateFile(c.executable).GetStateFilePath(&path));
    EXPECT_EQ(path, c.stateFile);
  }
}

}  // namespace
