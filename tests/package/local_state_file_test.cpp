/*
 * Exercises LocalStateFile, which keeps small values in a config.ini in the folder of a given
 * executable path. A test makes a temporary folder, in some cases writes a config.ini into it,
 * calls CheckFirstRun or WriteLastLoginActor, and then looks at the values through ReadValue or at
 * the raw file. The other checks concern the path alone: which folder is used and when there is no
 * usable one. CheckFirstRun is a question that also writes, so the order of calls matters.
 */
#include "package/local_state_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>


#include "package/files.h"
#include "support/test_package.h"

namespace {

TEST(LocalStateFile, FirstRunIsRememberedBesideTheExecutable) {
  TempDir dir;
  // The test writes no file at this path; the object needs it to find the folder.
  LocalStateFile state(dir.File("launcher"));
  // The first call finds no config.ini, answers true and writes first_run=0, which is why the
  // calls after it answer false.
  EXPECT_TRUE(state.CheckFirstRun());
  EXPECT_EQ(ReadText(dir.File("config.ini")), "[config]\r\nfirst_run=0\r\n");
  EXPECT_FALSE(state.CheckFirstRun());
  EXPECT_FALSE(state.CheckFirstRun());
}

TEST(LocalStateFile, AnythingButZeroIsAFirstRunAgain) {
  // The stored value is compared as text, not as a number: "00" still means a first run. Each of
  // these must be replaced by "0", or the second call below would answer true again.
  for (const char* stored : {"first_run=1", "first_run=00", "first_run=", "FIRST_RUN=x"}) {
    SCOPED_TRACE(stored);
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomically(dir.File("config.ini"),
                                    std::string("[Config]\r\n") + stored + "\r\n", 0644, nullptr));
    LocalStateFile state(dir.File("launcher"));
    EXPECT_TRUE(state.CheckFirstRun());
    EXPECT_FALSE(state.CheckFirstRun());
  }
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir.File("config.ini"), "[CONFIG]\r\nFirst_Run = 0\r\n", 0644,
                                  nullptr));
  EXPECT_FALSE(LocalStateFile(dir.File("launcher")).CheckFirstRun());
}

TEST(LocalStateFile, LastLoginActorKeepsOtherEntries) {
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir.File("config.ini"),
                                  "[config]\r\nfirst_run=0\r\n[mine]\r\nnote=kept\r\n", 0644,
                                  nullptr));
  LocalStateFile state(dir.File("launcher"));
  // The name goes in as UTF-8 and is stored as GB18030, two bytes for each of these characters,
  // and ReadValue returns the stored bytes without converting them back.
  EXPECT_TRUE(state.WriteLastLoginActor("勇者"));
  EXPECT_EQ(state.ReadValue("last_login_actor", ""), "\xD3\xC2\xD5\xDF");  // GB18030
  EXPECT_EQ(state.ReadValue("first_run", ""), "0");
  EXPECT_NE(ReadText(dir.File("config.ini")).find("note=kept"), std::string::npos);
  // No temporary file is left behind.
  struct stat info;
  // stat returns nonzero when the path does not exist.
  EXPECT_NE(stat(dir.File("config.ini.tmp").c_str(), &info), 0);
}

TEST(LocalStateFile, LastLoginActorLimits) {
  // The limit of 99 bytes applies to the stored GB18030 form: 49 characters are 98 bytes there,
  // though 147 in UTF-8, and pass, while 50 make 100 and are refused. The line break is refused
  // since it would add an entry of its own to the file.
  const struct {
    const char* name;
    std::string actor;
    bool stored;
  } cases[] = {
      {"99 bytes", std::string(99, 'a'), true},
      {"100 bytes", std::string(100, 'a'), false},
      {"49 Chinese characters (98 bytes)", [] { std::string s; for (int i = 0; i < 49; ++i) s += "勇"; return s; }(), true},
      {"50 Chinese characters (100 bytes)", [] { std::string s; for (int i = 0; i < 50; ++i) s += "勇"; return s; }(), false},
      {"empty", "", false},
      {"line break", "a\r\nfirst_run=1", false},
      {"invalid UTF-8", "\xff\xfe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    LocalStateFile state(dir.File("launcher"));
    EXPECT_EQ(state.WriteLastLoginActor(c.actor), c.stored);
    // A refused name leaves nothing behind, and reading from a folder that has no config.ini gives
    // the default.
    EXPECT_EQ(state.ReadValue("last_login_actor", "<none>") != "<none>", c.stored);
  }
}

TEST(LocalStateFile, AWriteKeepsWhatReadsSee) {
  // In each text first_run reads as 0 before the write. The first, third and fourth also hold a
  // first_run=1 that reads do not see; a rewrite that turned it into a plain entry would change
  // the answer, because the last value of a key wins.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"broken header hides a later entry",
       "[config]\r\nfirst_run=0\r\n[broken\r\nfirst_run=1\r\n"},
      {"byte-order mark before the header", "\xEF\xBB\xBF[config]\r\nfirst_run=0\r\n"},
      {"text ends at a zero byte", std::string("[config]\r\nfirst_run=0\r\n\0first_run=1\r\n", 37)},
      {"LF lines, blanks, comments", "; mine\n [ config ] x\n first_run = 0 \n#first_run=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteText(dir.File("config.ini"), c.text);
    LocalStateFile state(dir.File("launcher"));
    const std::string before = state.ReadValue("first_run", "<none>");
    ASSERT_TRUE(state.WriteLastLoginActor("a"));
    EXPECT_EQ(state.ReadValue("first_run", "<none>"), before);
    EXPECT_EQ(state.ReadValue("last_login_actor", ""), "a");
    const std::string written = ReadText(dir.File("config.ini"));
    // Looks at each LF in the rewritten file, including lines that came in with a bare LF. The
    // test for at > 0 keeps the index from going below the start.
    for (size_t at = written.find('\n'); at != std::string::npos; at = written.find('\n', at + 1)) {
      EXPECT_TRUE(at > 0 && written[at - 1] == '\r') << "lines end in CR LF: " << written;
    }
  }
}


TEST(LocalStateFile, StateFileIsInTheExecutablesFolder) {
  struct Case {
    const char* executable;
    const char* stateFile;
  };
  const Case kCases[] = {
      {"/opt/game/launcher", "/opt/game/config.ini"},
      {"/launcher", "/config.ini"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.executable);
    std::string path;
    ASSERT_TRUE(LocalStateFile(c.executable).GetStateFilePath(&path));
    EXPECT_EQ(path, c.stateFile);
  }
}

TEST(LocalStateFile, TooLongFolderDisablesTheFile) {
  // The longest folder that works has 248 bytes counting both slashes; one more byte and there is
  // no state file.
  std::string folder = "/" + std::string(246, 'd') + "/";  // 248 bytes with its slashes
  std::string path;
  EXPECT_TRUE(LocalStateFile(folder + "launcher").GetStateFilePath(&path));
  EXPECT_EQ(path, folder + "config.ini");
  std::string longer = "/" + std::string(247, 'd') + "/";
  EXPECT_FALSE(LocalStateFile(longer + "launcher").GetStateFilePath(&path));
  // Without a state file the answer is false, since a first run could not be remembered and would
  // be reported at each start.
  EXPECT_FALSE(LocalStateFile(longer + "launcher").CheckFirstRun());
  // A bare file name has no folder part, so there is no place for the state file.
  EXPECT_FALSE(LocalStateFile("launcher").GetStateFilePath(&path));
}

}  // namespace
