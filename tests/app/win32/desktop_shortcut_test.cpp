// The launcher's desktop shortcut on Windows: real shell link files written
// and read through the shell's link object, in a folder of the test's own
// standing in for the desktop.
#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/win32/desktop_shortcut.h"
#include "package/win32/wide_text.h"
#include "support/test_package.h"

namespace {

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A shortcut as a player may have made it: with arguments and a working
// folder besides its target.
bool CreateShortcutWithArguments(const std::string& target, const std::string& path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* file = nullptr;
  const bool ok = SUCCEEDED(link->SetPath(WideFromUtf8(target).c_str())) &&
                  SUCCEEDED(link->SetArguments(L"/autorun --windowed")) &&
                  SUCCEEDED(link->SetWorkingDirectory(L"C:\\")) &&
                  SUCCEEDED(link->QueryInterface(IID_IPersistFile,
                                                 reinterpret_cast<void**>(&file))) &&
                  SUCCEEDED(file->Save(WideFromUtf8(path).c_str(), TRUE));
  if (file) file->Release();
  link->Release();
  return ok;
}

class DesktopShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    desktop_ = Backslashed(desktopDir_.Path());
    programs_ = Backslashed(programDir_.Path());
    executable_ = Program("Dragon Realm.exe");
  }
  void TearDown() override { CoUninitialize(); }

  // A file that shortcuts can point at.
  std::string Program(const std::string& name) {
    const std::string path = programs_ + "\\" + name;
    WriteText(path, "MZ");
    return path;
  }
  std::string Desktop(const std::string& name) const { return desktop_ + "\\" + name; }
  std::vector<std::string> DesktopFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(desktopDir_.Path())) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string TargetOf(const std::string& name) const {
    std::string target;
    EXPECT_TRUE(GetShortcutTarget(Desktop(name), &target)) << name;
    return target;
  }

  TempDir desktopDir_, programDir_;
  std::string desktop_, programs_, executable_;
};

TEST_F(DesktopShortcutTest, AShortcutToTheExecutableIsFoundAndNothingIsWritten) {
  ASSERT_TRUE(CreateShortcut(executable_, Desktop("a game.lnk")));
  ASSERT_TRUE(CreateShortcut(Program("other.exe"), Desktop("b other.lnk")));
  EXPECT_TRUE(FindShortcutTo(executable_, desktop_));
  EXPECT_TRUE(EnsureDesktopShortcut(desktop_, executable_));
  EXPECT_EQ(DesktopFiles(), (std::vector<std::string>{"a game.lnk", "b other.lnk"}));
}

TEST_F(DesktopShortcutTest, OnlyTheTargetPathCountsAndItCountsByteForByte) {
  // A shortcut that carries arguments and a working folder still matches.
  {
    ASSERT_TRUE(CreateShortcutWithArguments(executable_, Desktop("with arguments.lnk")));
    EXPECT_TRUE(FindShortcutTo(executable_, desktop_));
    std::filesystem::remove(std::filesystem::u8path(Desktop("with arguments.lnk")));
  }
  // One whose target differs in letter case does not: a new shortcut named
  // after the executable is written, replacing a file of that name.
  std::string upper = executable_;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  ASSERT_TRUE(CreateShortcut(upper, Desktop("Dragon Realm.lnk")));
  EXPECT_FALSE(FindShortcutTo(executable_, desktop_));
  EXPECT_TRUE(EnsureDesktopShortcut(desktop_, executable_));
  EXPECT_EQ(DesktopFiles(), std::vector<std::string>{"Dragon Realm.lnk"});
  EXPECT_EQ(TargetOf("Dragon Realm.lnk"), executable_);
  EXPECT_TRUE(FindShortcutTo(executable_, desktop_));
}

TEST_F(DesktopShortcutTest, ARenamedExecutableGetsAShortcutOfItsNewName) {
  ASSERT_TRUE(CreateShortcut(executable_, Desktop("Dragon Realm.lnk")));
  const std::string renamed = Program("dragon-v2.game.exe");
  EXPECT_TRUE(EnsureDesktopShortcut(desktop_, renamed));
  EXPECT_EQ(DesktopFiles(), (std::vector<std::string>{"Dragon Realm.lnk", "dragon-v2.game.lnk"}));
  EXPECT_EQ(TargetOf("dragon-v2.game.lnk"), renamed);
  // The path is normalised first, and the normalised one is written.
  const std::string roundabout = programs_ + "\\.\\sub\\..\\Dragon Realm.exe";
  EXPECT_TRUE(FindShortcutTo(NormalisedPath(roundabout), desktop_));
}

TEST_F(DesktopShortcutTest, OnlyTheFirst1001ShortcutsListedAreLookedAt) {
  ASSERT_TRUE(CreateShortcut(Program("other.exe"), Desktop("a0000.lnk")));
  for (int i = 1; i <= 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "a%04d.lnk", i);
    ASSERT_TRUE(CopyFileW(WideFromUtf8(Desktop("a0000.lnk")).c_str(),
                          WideFromUtf8(Desktop(name)).c_str(), TRUE));
  }
  ASSERT_TRUE(CreateShortcut(executable_, Desktop("zz late.lnk")));
  EXPECT_FALSE(FindShortcutTo(executable_, desktop_));
  EXPECT_TRUE(EnsureDesktopShortcut(desktop_, executable_));
  EXPECT_EQ(TargetOf("Dragon Realm.lnk"), executable_);
  // A folder with fewer shortcuts finds the late one.
  std::filesystem::remove(std::filesystem::u8path(Desktop("a1000.lnk")));
  std::filesystem::remove(std::filesystem::u8path(Desktop("Dragon Realm.lnk")));
  EXPECT_TRUE(FindShortcutTo(executable_, desktop_));
}

TEST_F(DesktopShortcutTest, MissingFoldersAndFilesFindNothing) {
  EXPECT_FALSE(FindShortcutTo(executable_, desktop_ + "\\missing"));
  EXPECT_FALSE(FindShortcutTo("", desktop_));
  std::string target;
  EXPECT_FALSE(GetShortcutTarget(Desktop("none.lnk"), &target));
  WriteText(Desktop("broken.lnk"), "not a shell link");
  EXPECT_FALSE(GetShortcutTarget(Desktop("broken.lnk"), &target));
  EXPECT_FALSE(FindShortcutTo(executable_, desktop_));
}

}  // namespace
