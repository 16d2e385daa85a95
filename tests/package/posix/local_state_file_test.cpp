/*
 * Checks what the launcher's state file, config.ini in the folder of the executable, does when
 * something else holds its name. What cannot be read counts as no record and is left in place,
 * while a planted link is neither read through nor written through. Each case builds a new folder
 * and then compares the entry, or the file a link points at, with what it was before.
 */
#include "package/local_state_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "package/files.h"
#include "support/test_package.h"

namespace {

// FIFOs, POSIX links and inode numbers: the Windows cases of the same rules
// (links, folders, files held open) are the file helper's, in
// tests/package/win32/.
TEST(LocalStateFile, NeverBlocksOnOrReplacesAFileItCannotRead) {
  HangGuard guard("the state file named a FIFO");
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
  } cases[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }},
      {"larger than any state file",
       [](const std::string& p) {
         // The readable start says that a run took place, so a reader that accepted a truncated
         // file would answer differently from one that refuses it whole.
         WriteText(p, "[config]\r\nfirst_run=0\r\n" + std::string(kMaxSmallFileBytes, ';'));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("config.ini");
    c.make(path);
    struct stat before {};
    // An ASSERT inside the lambda leaves only the lambda; this one stops the test if nothing was
    // made.
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    LocalStateFile state(dir.File("launcher"));
    EXPECT_EQ(state.ReadValue("first_run", "<none>"), "<none>");
    EXPECT_TRUE(state.CheckFirstRun()) << "what cannot be read is no record of a run";
    EXPECT_FALSE(state.WriteValue("first_run", "0"));
    EXPECT_FALSE(state.WriteLastLoginActor("a"));
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "left in place";
    EXPECT_EQ(after.st_size, before.st_size);
  }
}

TEST(LocalStateFile, NeverWritesThroughAPlantedLink) {
  for (const char* planted : {"config.ini.tmp", "config.ini.part", "config.ini"}) {
    SCOPED_TRACE(planted);
    TempDir dir, elsewhere;
    const std::string victim = elsewhere.File("victim");
    // A private file that reads as a state file: nothing of it may be
    // copied into the file beside the executable.
    const std::string secret = "[config]\r\nfirst_run=0\r\ntoken=secret\r\n";
    WriteText(victim, secret, 0600);
    ASSERT_EQ(symlink(victim.c_str(), dir.File(planted).c_str()), 0);
    LocalStateFile state(dir.File("launcher"));
    // The victim holds first_run=0, so this is true for config.ini itself only if the link is not
    // followed.
    EXPECT_TRUE(state.CheckFirstRun());
    EXPECT_TRUE(state.WriteLastLoginActor("a"));
    // By now the calls above must have put a run on record, in a file of the folder's own.
    EXPECT_FALSE(state.CheckFirstRun());
    EXPECT_EQ(ReadText(victim), secret);
    EXPECT_EQ(ReadText(dir.File("config.ini")).find("secret"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(lstat(victim.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(lstat(dir.File("config.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "config.ini is a file of its own";
    // Differs from the victim's 0600, so a mode copied through the link would show.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
  }
}

TEST(LocalStateFile, BackslashIsPartOfAName) {
  std::string path;
  // The literal holds a single backslash. Taken as a separator, it would change the folder the
  // state file is placed in.
  ASSERT_TRUE(LocalStateFile("/opt/game\\x/launcher").GetStateFilePath(&path));
  EXPECT_EQ(path, "/opt/game\\x/config.ini");
}

}  // namespace
