// The Windows side of the file helper: wide paths, reparse points, files
// held open by others, under Windows or Wine.
#include "package/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "package/win32/wide_text.h"
#include "support/test_package.h"

namespace {

// Names come back in whatever order directory_iterator yields them, which the standard leaves
// open, so the tests compare lists of one name or look at the size alone. The path is widened
// first, because a narrow string would be taken in the system's code page on Windows. A folder
// that cannot be opened throws.
std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(WideFromUtf8(folder))) {
    names.push_back(Utf8FromWide(entry.path().filename().wstring()));
  }
  return names;
}

// A symbolic link to a file, or the reason the system refused one (Windows
// asks for a privilege or developer mode).
bool MakeFileLink(const std::string& link, const std::string& target, std::string* why) {
  if (!CreateSymbolicLinkW(WideFromUtf8(link).c_str(), WideFromUtf8(target).c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    *why = "this system makes no symbolic links here: " + SystemErrorText(GetLastError());
    return false;
  }
  // Wine 8 stores the Windows path as a POSIX link's text, which leads
  // nowhere: such a link cannot stand for one planted on Windows.
  std::string bytes;
  // This read goes through the link to the target's bytes, so a link that leads nowhere fails here
  // and the caller can skip its test instead of failing it.
  if (!ReadRegularFile(link, kMaxSmallFileBytes, &bytes, nullptr)) {
    *why = "this system's symbolic links do not lead to their target (Wine 8)";
    return false;
  }
  return true;
}

// Characters outside GBK (Hangul, an emoji beyond the BMP) in a folder name:
// only the wide calls reach such a folder.
const char kOutsideGbk[] = "\xED\x95\x9C\xEA\xB8\x80-\xF0\x9F\x98\x80";

// Each row builds its path in a fresh folder, then states the outcome of one read. The bound is
// inclusive: with maxBytes 16, a file of 16 bytes is read whole and one of 17 gives kTooLarge with
// no bytes handed over, not a cut-off text.
TEST(Win32Files, ReadsOnlyRegularFilesWithinTheBound) {
  const struct {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // the path to read
    size_t maxBytes;
    ReadProblem problem;
    std::string bytes;
  } cases[] = {
      {"regular file", [](const TempDir& d) { WriteText(d.File("f"), "abc"); return d.File("f"); },
       16, ReadProblem::kNone, "abc"},
      {"empty file", [](const TempDir& d) { WriteText(d.File("f"), ""); return d.File("f"); }, 16,
       ReadProblem::kNone, ""},
      {"exactly the bound",
       [](const TempDir& d) { WriteText(d.File("f"), std::string(16, 'x')); return d.File("f"); },
       16, ReadProblem::kNone, std::string(16, 'x')},
      {"one byte beyond the bound",
       [](const TempDir& d) { WriteText(d.File("f"), std::string(17, 'x')); return d.File("f"); },
       16, ReadProblem::kTooLarge, ""},
      {"backslashes in the path",
       [](const TempDir& d) {
         WriteText(d.File("f"), "abc");
         std::string path = d.File("f");
         for (char& c : path) c = c == '/' ? '\\' : c;
         return path;
       },
       16, ReadProblem::kNone, "abc"},
      {"folder named outside GBK",
       [](const TempDir& d) {
         const std::string folder = d.File(kOutsideGbk);
         // EXPECT and not ASSERT, because ASSERT_TRUE leaves by a plain return and this lambda
         // must return a string.
         EXPECT_TRUE(CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr));
         WriteText(folder + "/config.ini", "abc");
         return folder + "/config.ini";
       },
       16, ReadProblem::kNone, "abc"},
      {"missing", [](const TempDir& d) { return d.File("none"); }, 16, ReadProblem::kMissing, ""},
      {"missing folder", [](const TempDir& d) { return d.File("none/f"); }, 16,
       ReadProblem::kMissing, ""},
      {"folder", [](const TempDir& d) { return d.Path(); }, 16, ReadProblem::kNotRegular, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = c.make(dir);
    // Both results start with values a correct read must deal with: "untouched" has to survive a
    // failure, and kFailed, which no row expects, has to be overwritten even on success.
    std::string bytes = "untouched", why;
    ReadProblem problem = ReadProblem::kFailed;
    const bool ok = ReadRegularFile(path, c.maxBytes, &bytes, &why, &problem);
    EXPECT_EQ(problem, c.problem) << why;
    EXPECT_EQ(ok, c.problem == ReadProblem::kNone);
    EXPECT_EQ(bytes, ok ? c.bytes : "untouched");
    // The reason is filled exactly when the read fails; a success must leave it empty.
    EXPECT_EQ(why.empty(), ok) << why;
  }
}

TEST(Win32Files, WritesInAFolderNamedOutsideGbk) {
  TempDir dir;
  const std::string folder = dir.File(kOutsideGbk);
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr));
  // Folder and file both carry the name, so the temporary file and the final rename must use wide
  // paths as well.
  const std::string target = folder + "/" + kOutsideGbk + ".ini";
  std::string why;
  ASSERT_TRUE(WriteFileAtomically(target, "[config]\r\n", 0644, &why)) << why;
  // One entry in the folder also shows that the temporary file did not stay behind.
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{std::string(kOutsideGbk) + ".ini"});
  EXPECT_EQ(ReadText(target), "[config]\r\n");
}

TEST(Win32Files, ReplacesALinkAtTheTargetInsteadOfFollowingIt) {
  TempDir dir;
  const std::string victim = dir.File("victim"), target = dir.File("config.ini");
  WriteText(victim, "victim");
  std::string why;
  if (!MakeFileLink(target, victim, &why)) GTEST_SKIP() << why;
  ReadProblem problem = ReadProblem::kNone;
  std::string bytes;
  // With kRefuse the link itself is the finding: the read reports kLink, although the victim
  // behind it is a regular file of 6 bytes, well under the bound of 16.
  EXPECT_FALSE(ReadRegularFile(target, 16, &bytes, &why, &problem, FinalLink::kRefuse));
  EXPECT_EQ(problem, ReadProblem::kLink) << why;
  // The rename puts a new file in the link's place. Opening the target for writing instead would
  // have gone through the link and overwritten the victim.
  ASSERT_TRUE(WriteFileAtomically(target, "new", 0644, &why)) << why;
  EXPECT_EQ(ReadText(victim), "victim");
  // GetFileAttributesW describes the link and not what it points to. A failed call returns
  // INVALID_FILE_ATTRIBUTES, which has every bit set, so the check below fails then too.
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(target).c_str());
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << "the link is gone";
  EXPECT_EQ(ReadText(target), "new");
}

TEST(Win32Files, AFileHeldOpenByAnotherStaysWholeAndNothingIsLeftBehind) {
  TempDir dir;
  const std::string target = dir.File("config.ini");
  WriteText(target, "old");
  // Another program reads the file and lets nobody delete or rename it.
  HANDLE held = CreateFileW(WideFromUtf8(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string why;
  const bool replaced = WriteFileAtomically(target, "new", 0644, &why);
  // The handle is closed before the skip can leave the test, and before the file is read back.
  CloseHandle(held);
  if (replaced) GTEST_SKIP() << "this system renames over a file held open without delete sharing";
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(ReadText(target), "old");
  // The failed replacement must also have removed its own temporary file, so the target is the
  // only name left.
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"config.ini"});
}

TEST(Win32Files, TemporaryFilesAreNewUnpredictableAndRemovedUnlessCommitted) {
  TempDir dir;
  const std::string target = dir.File("state.ini");
  std::string why;
  {
    // Two files for the same target live at once, so their names must differ. The target does not
    // exist yet, which is why the folder then holds exactly 2 entries.
    auto first = TemporaryFile::CreateBeside(target, 0600, &why);
    auto second = TemporaryFile::CreateBeside(target, 0600, &why);
    ASSERT_TRUE(first && second) << why;
    EXPECT_NE(first->Path(), second->Path());
    // rfind with position 0 matches only at the start, so this is a prefix test: the file lies in
    // the target's folder under a name that begins with ".state.ini.".
    EXPECT_EQ(first->Path().rfind(dir.File(".state.ini."), 0), 0u) << first->Path();
    EXPECT_EQ(ListFolder(dir.Path()).size(), 2u);
  }
  // Leaving the block destroyed both files uncommitted, and that removes them from the disk.
  EXPECT_TRUE(ListFolder(dir.Path()).empty());

  WriteText(target, "there");
  auto file = TemporaryFile::CreateBeside(target, 0600, &why);
  ASSERT_TRUE(file) << why;
  ASSERT_TRUE(file->Write("new", 3, &why)) << why;
  // CommitAsNew refuses to replace an existing target, and the refusal does not use up the file:
  // the same object commits with CommitAs just below.
  EXPECT_FALSE(file->CommitAsNew(target, &why));
  EXPECT_EQ(why, target + " exists already");
  ASSERT_TRUE(file->CommitAs(target, &why)) << why;
  EXPECT_EQ(file->Path(), target);
  // After the commit Path() is the target itself, so the destructor must not delete what it names
  // now.
  file.reset();
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"state.ini"});
}

}  // namespace
