// The launcher's private folders and files, without a display.
#include "browser/launcher_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_package.h"

namespace {

// Reads the mode with lstat, so a symbolic link reports itself and not its target. A missing path
// gives 0, which equals none of the modes the tests expect. The mask 07777 keeps the sticky bit in
// view: a folder left at 01700 would not pass for 0700.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

TEST(MakePrivateFolder, NewAndWiderFoldersEndUpOnlyTheOwnersOwn) {
  TempDir dir;
  std::string why;
  // Nothing makes "share" first, so the call has to create the missing parent as well.
  const std::string fresh = dir.File("share/fresh");
  ASSERT_TRUE(MakePrivateFolder(fresh, &why)) << why;
  EXPECT_EQ(ModeOf(fresh), 0700u);

  // Made by an older launcher, or by hand.
  for (unsigned wider : {0755u, 0777u, 01777u, 0711u}) {
    SCOPED_TRACE(wider);
    const std::string old = dir.File("old");
    ASSERT_EQ(mkdir(old.c_str(), 0700), 0);
    // The umask cuts the mode given to mkdir (0777 under umask 022 becomes 0755), so chmod sets
    // the exact one.
    ASSERT_EQ(chmod(old.c_str(), wider), 0);
    ASSERT_TRUE(MakePrivateFolder(old, &why)) << why;
    EXPECT_EQ(ModeOf(old), 0700u);
    // Each round reuses the name "old", and mkdir would fail if the folder were still there.
    ASSERT_EQ(rmdir(old.c_str()), 0);
  }
}

TEST(MakePrivateFolder, RefusesALinkAFileAndSomeoneElsesFolder) {
  TempDir dir;
  std::string why;
  const std::string elsewhere = dir.File("elsewhere");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
  const std::string link = dir.File("link");
  ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);
  EXPECT_FALSE(MakePrivateFolder(link, &why));
  EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
  EXPECT_EQ(ModeOf(elsewhere), 0755u) << "the link's target is left alone";

  const std::string file = dir.File("file");
  WriteText(file, "x");
  EXPECT_FALSE(MakePrivateFolder(file, &why));
  EXPECT_NE(why.find("not a folder"), std::string::npos) << why;

  // The skip stands after the link and file cases, so those run for every user.
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a folder for someone else";
  const std::string theirs = dir.File("theirs");
  ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(MakePrivateFolder(theirs, &why));
  EXPECT_NE(why.find("another user"), std::string::npos) << why;
  EXPECT_EQ(ModeOf(theirs), 0755u);
}

TEST(MakePrivateFile, CreatesOrNarrowsRegularFilesOfTheOwnerOnly) {
  TempDir dir;
  std::string why;
  const std::string fresh = dir.File("cookies.sqlite");
  ASSERT_TRUE(MakePrivateFile(fresh, WhenMissing::kCreate, &why)) << why;
  EXPECT_EQ(ModeOf(fresh), 0600u);
  EXPECT_EQ(ReadText(fresh), "");

  const std::string wide = dir.File("wide");
  // The text shows that narrowing 0644 to 0600 does not empty the file.
  WriteText(wide, "kept", 0644);
  ASSERT_TRUE(MakePrivateFile(wide, WhenMissing::kLeave, &why)) << why;
  EXPECT_EQ(ModeOf(wide), 0600u);
  EXPECT_EQ(ReadText(wide), "kept");

  const std::string absent = dir.File("absent-journal");
  // With kLeave a missing file counts as success.
  EXPECT_TRUE(MakePrivateFile(absent, WhenMissing::kLeave, &why)) << why;
  EXPECT_EQ(access(absent.c_str(), F_OK), -1) << "nothing made";

  const std::string target = dir.File("target");
  WriteText(target, "", 0644);
  const std::string link = dir.File("link");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const std::string dangling = dir.File("dangling");
  // A creating open that followed this link would make "nowhere", which the last check rules out.
  ASSERT_EQ(symlink(dir.File("nowhere").c_str(), dangling.c_str()), 0);
  const std::string fifo = dir.File("fifo");
  // Opening a FIFO normally waits for its other end, so a call that simply opened it would hang
  // here and not return false.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& refused : {link, dangling, fifo}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(MakePrivateFile(refused, WhenMissing::kCreate, &why));
  }
  EXPECT_EQ(ModeOf(target), 0644u) << "a link's target is left alone";
  EXPECT_EQ(access(dir.File("nowhere").c_str(), F_OK), -1) << "nor made";
}

}  // namespace
