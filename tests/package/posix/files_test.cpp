/*
 * Runs the POSIX file helpers on real files in fresh temporary folders: atomic replacement,
 * bounded reads, temporary files that vanish unless committed, and growing files that must reach
 * the disk while they are written. The tests judge the result from outside the helper, with lstat,
 * readlink and a sorted folder listing, so that a link is seen as a link and a leftover file shows
 * up. Where links are planted, they point into a second folder, whose content must stay as it was.
 * The last test asks the kernel which pages still wait in memory and skips itself where the kernel
 * cannot tell.
 */
#include "package/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/test_package.h"

namespace {

// Sorted, because readdir promises no order and callers compare the result with a sorted list. A
// folder that cannot be opened gives an empty list, just like an empty folder.
std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  while (const dirent* entry = listing ? readdir(listing) : nullptr) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (listing) closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// The entry itself, not what a link points at.
struct stat Entry(const std::string& path) {
  // Zeroed first, since a failed lstat is reported without stopping the test and the caller still
  // gets this struct.
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// readlink writes no terminating null, so the length has to come from its result. A path that is
// no link gives an empty string.
std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? "" : std::string(buffer, static_cast<size_t>(n));
}

// If the temporary file were opened under one of these fixed names, the write would follow the
// link and overwrite the victim in the other folder.
TEST(WriteFileAtomically, NeverWritesThroughALinkPlantedAtAPredictableName) {
  for (const char* planted :
       {"config.ini.tmp", "config.ini.part", "config.ini.new", ".config.ini.tmp", "config.ini~"}) {
    SCOPED_TRACE(planted);
    TempDir dir, elsewhere;
    const std::string victim = elsewhere.File("victim");
    WriteText(victim, "secret", 0600);
    ASSERT_EQ(symlink(victim.c_str(), dir.File(planted).c_str()), 0);

    std::string why;
    ASSERT_TRUE(WriteFileAtomically(dir.File("config.ini"), "[config]\r\n", 0644, &why)) << why;
    EXPECT_EQ(ReadText(victim), "secret");
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(Entry(victim).st_mode & 07777, 0600u);
    EXPECT_EQ(LinkTarget(dir.File(planted)), victim) << "the planted link is left as it was";
    EXPECT_TRUE(S_ISREG(Entry(dir.File("config.ini")).st_mode));
    EXPECT_EQ(ReadText(dir.File("config.ini")), "[config]\r\n");
    // The order depends on the planted name: ".config.ini.tmp" sorts before "config.ini", the
    // others after it.
    std::vector<std::string> expected = {planted, "config.ini"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(dir.Path()), expected) << "no temporary file is left behind";
  }
}

// Opening the target for writing would follow the link; renaming a finished file over it replaces
// the link itself.
TEST(WriteFileAtomically, ReplacesALinkAtTheTargetInsteadOfFollowingIt) {
  for (bool victimExists : {true, false}) {
    SCOPED_TRACE(victimExists ? "link to a file" : "dangling link");
    TempDir dir, elsewhere;
    const std::string victim = elsewhere.File("victim");
    if (victimExists) WriteText(victim, "secret", 0600);
    const std::string target = dir.File("Launcher.desktop");
    ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0);

    std::string why;
    ASSERT_TRUE(WriteFileAtomically(target, "[Desktop Entry]\n", 0755, &why)) << why;
    EXPECT_TRUE(S_ISREG(Entry(target).st_mode));
    EXPECT_EQ(ReadText(target), "[Desktop Entry]\n");
    if (victimExists) {
      EXPECT_EQ(ReadText(victim), "secret");
      EXPECT_EQ(Entry(victim).st_mode & 07777, 0600u) << "the victim is not made executable";
    }
    // In the dangling case a followed link would create the victim, so its folder must still be
    // empty.
    EXPECT_EQ(ListFolder(elsewhere.Path()).size(), victimExists ? 1u : 0u);
  }
}

// A mode given only when the file is created loses the bits in the umask: 0644 under 0077 would
// come out as 0600.
TEST(WriteFileAtomically, GivesTheModeAskedForWhateverTheUmask) {
  // umask returns the old mask only while setting a new one, so this call is how the value to
  // restore is learned.
  const mode_t oldMask = umask(0);
  for (mode_t mask : {0000, 0022, 0077}) {
    for (unsigned mode : {0600u, 0644u, 0700u, 0755u}) {
      SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask << ", mode " << mode);
      umask(mask);
      TempDir dir;
      std::string why;
      ASSERT_TRUE(WriteFileAtomically(dir.File("f"), "x", mode, &why)) << why;
      EXPECT_EQ(Entry(dir.File("f")).st_mode & 07777, mode);
    }
  }
  umask(oldMask);
}

TEST(ReadRegularFile, AnswersOnlyForRegularFilesWithinTheBound) {
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a helper
  // that read them would hang rather than fail.
  HangGuard guard("a read of a FIFO or device");
  const struct {
    const char* name;
    // Sets up the case in its own folder. The path returned may lie outside it, as for the kernel
    // file and the device.
    std::function<std::string(const TempDir&)> make;  // the path to read
    size_t maxBytes;
    ReadProblem problem;
    std::string bytes;  // what a successful read gives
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
      {"huge sparse file, refused before reading",
       [](const TempDir& d) {
         const std::string path = d.File("f");
         const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         // Gives the file a length of 4 GiB without writing data, so its reported size alone is
         // enough to refuse it.
         EXPECT_EQ(ftruncate(fd, off_t{1} << 32), 0);
         close(fd);
         return path;
       },
       kMaxSmallFileBytes, ReadProblem::kTooLarge, ""},
      // Kernel files report no size: the bound holds while reading.
      {"longer than its reported size",
       [](const TempDir&) { return std::string("/proc/self/maps"); }, 64, ReadProblem::kTooLarge, ""},
      {"link to a regular file",
       [](const TempDir& d) {
         WriteText(d.File("f"), "abc");
         // A relative link target is resolved from the folder of the link, so this names the file
         // beside it.
         EXPECT_EQ(symlink("f", d.File("link").c_str()), 0);
         return d.File("link");
       },
       16, ReadProblem::kNone, "abc"},
      {"missing", [](const TempDir& d) { return d.File("none"); }, 16, ReadProblem::kMissing, ""},
      {"missing folder", [](const TempDir& d) { return d.File("none/f"); }, 16,
       ReadProblem::kMissing, ""},
      {"folder", [](const TempDir& d) { return d.Path(); }, 16, ReadProblem::kNotRegular, ""},
      {"FIFO, refused without blocking",
       [](const TempDir& d) {
         EXPECT_EQ(mkfifo(d.File("config.ini").c_str(), 0644), 0);
         return d.File("config.ini");
       },
       16, ReadProblem::kNotRegular, ""},
      {"link to a FIFO",
       [](const TempDir& d) {
         EXPECT_EQ(mkfifo(d.File("fifo").c_str(), 0644), 0);
         EXPECT_EQ(symlink("fifo", d.File("config.ini").c_str()), 0);
         return d.File("config.ini");
       },
       16, ReadProblem::kNotRegular, ""},
      {"endless device", [](const TempDir&) { return std::string("/dev/zero"); },
       kMaxSmallFileBytes, ReadProblem::kNotRegular, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = c.make(dir);
    // Marks the output, so that a failed read which changed or cleared it is noticed.
    std::string bytes = "untouched", why;
    // No case expects this value, so the helper has to set the problem itself, on success too.
    ReadProblem problem = ReadProblem::kFailed;
    const bool ok = ReadRegularFile(path, c.maxBytes, &bytes, &why, &problem);
    EXPECT_EQ(problem, c.problem) << why;
    EXPECT_EQ(ok, c.problem == ReadProblem::kNone);
    EXPECT_EQ(bytes, ok ? c.bytes : "untouched");
    EXPECT_EQ(why.empty(), ok) << why;
  }
}

TEST(TemporaryFile, LeavesNothingBehindUnlessCommitted) {
  TempDir dir;
  std::string why;
  {
    // Both files are alive at once with the same folder and prefix, so their names must differ in
    // what follows the prefix. Leaving the block destroys them uncommitted, which must remove
    // both.
    auto first = TemporaryFile::Create(dir.Path(), ".state.", 0600, &why);
    auto second = TemporaryFile::Create(dir.Path(), ".state.", 0600, &why);
    ASSERT_TRUE(first && second) << why;
    // rfind with position 0 matches only at the start, which makes this a prefix check.
    EXPECT_EQ(first->Path().rfind(dir.File(".state."), 0), 0u) << first->Path();
    EXPECT_NE(first->Path(), second->Path());
    EXPECT_TRUE(fcntl(first->Fd(), F_GETFD) & FD_CLOEXEC) << "not inherited by started programs";
    EXPECT_TRUE(first->Write("data", 4, &why)) << why;
    EXPECT_EQ(ListFolder(dir.Path()).size(), 2u);
  }
  EXPECT_TRUE(ListFolder(dir.Path()).empty());

  // A commit that fails (a folder with something in it cannot be replaced)
  // leaves the folder as it was.
  ASSERT_EQ(mkdir(dir.File("target").c_str(), 0755), 0);
  WriteText(dir.File("target/keep"), "x");
  EXPECT_FALSE(WriteFileAtomically(dir.File("target"), "data", 0644, &why));
  EXPECT_FALSE(why.empty());
  // The temporary file of the failed commit must be gone too, not just the target kept.
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"target"});
  EXPECT_EQ(TemporaryFile::Create(dir.File("missing"), "x.", 0600, &why), nullptr);
}

TEST(TemporaryFile, CommitAsNewLeavesWhatIsThereAlone) {
  const struct {
    const char* name;
    // Puts something at the target name before the commit. For the dangling link, a check that
    // follows links would find nothing there and take the name as free.
    std::function<void(const std::string& target, const std::string& victim)> plant;
  } cases[] = {
      {"regular file", [](const std::string& t, const std::string&) { WriteText(t, "mine"); }},
      {"link to a file",
       [](const std::string& t, const std::string& v) {
         EXPECT_EQ(symlink(v.c_str(), t.c_str()), 0);
       }},
      {"dangling link",
       [](const std::string& t, const std::string& v) {
         EXPECT_EQ(symlink((v + ".none").c_str(), t.c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, elsewhere;
    const std::string target = dir.File("update.key"), victim = elsewhere.File("victim");
    WriteText(victim, "secret", 0600);
    c.plant(target, victim);
    // Taken before the attempt: an unchanged inode number shows that the entry was not swapped for
    // another, which comparing contents could miss.
    const struct stat before = Entry(target);
    std::string why;
    {
      // The block ends the file's life before the folder is listed, so the uncommitted temporary
      // file must have been removed by then.
      auto file = TemporaryFile::CreateBeside(target, 0600, &why);
      ASSERT_TRUE(file) << why;
      ASSERT_TRUE(file->Write("key", 3, &why)) << why;
      EXPECT_FALSE(file->CommitAsNew(target, &why));
      EXPECT_NE(why.find("exists already"), std::string::npos) << why;
    }
    EXPECT_EQ(Entry(target).st_ino, before.st_ino);
    EXPECT_EQ(ReadText(victim), "secret");
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"update.key"});
  }
  // With the name free, the same calls succeed. The file object is still alive when the folder is
  // listed, so the commit itself must have left no temporary name behind.
  TempDir dir;
  std::string why;
  auto file = TemporaryFile::CreateBeside(dir.File("update.key"), 0600, &why);
  ASSERT_TRUE(file && file->Write("key", 3, &why) &&
              file->CommitAsNew(dir.File("update.key"), &why))
      << why;
  EXPECT_EQ(ReadText(dir.File("update.key")), "key");
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"update.key"});
}

// The pages of `fd` from `begin` to `end` still to be written to the disk
// (dirty or being written), from cachestat(2); -1 where the kernel has no
// cachestat (before Linux 6.5) or a sandbox refuses it.
long PagesNotOnDisk(int fd, uint64_t begin, uint64_t end) {
  // Both structs are read or filled by the kernel by position, so the order and width of their
  // fields must stay as they are.
  struct Range {
    uint64_t offset, length;
  } range{begin, end - begin};
  struct Counts {
    uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
  } counts{};
  constexpr long kCachestat = 451;  // the same number on every architecture
  if (syscall(kCachestat, fd, &range, &counts, 0) != 0) {
    // Only a missing or refused call counts as "cannot tell". Other errors give -2, which fails
    // the caller's comparison with 0 instead of skipping the test.
    return errno == ENOSYS || errno == EPERM ? -1 : -2;
  }
  return static_cast<long>(counts.dirty + counts.writeback);
}

TEST(TemporaryFile, AGrowingFileReachesTheDiskAsItIsWritten) {
  // Past this many bytes behind the newest one, nothing may wait in memory.
  constexpr uint64_t kUnwritten = WriteBehind::kWindowBytes + WriteBehind::kStepBytes;
  const struct {
    const char* name;
    // Neither size is a multiple of the page size, so pieces end inside pages: 64 * 1024 + 5 is
    // 65541 bytes.
    size_t piece;
    off_t start;  // where the caller puts the first byte
  } cases[] = {
      {"pieces of odd sizes", 64 * 1024 + 5, 0},
      {"large pieces, from an offset of the caller's", 3 * 1024 * 1024 + 1, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string why;
    auto file = TemporaryFile::CreateBeside(dir.File("big"), 0600, &why);
    ASSERT_TRUE(file) << why;
    // The file is still empty; this only probes whether the call works.
    if (PagesNotOnDisk(file->Fd(), 0, 1) == -1) GTEST_SKIP() << "no cachestat here";
    ASSERT_EQ(lseek(file->Fd(), c.start, SEEK_SET), c.start);
    // The caller's seek leaves a hole before the first byte, and a hole reads back as zeros.
    std::string expected(static_cast<size_t>(c.start), '\0');
    std::string piece(c.piece, '\0');
    uint64_t checked = 0;
    while (expected.size() < kUnwritten + c.piece + 4 * WriteBehind::kStepBytes) {
      for (size_t i = 0; i < piece.size(); ++i) {
        // The byte depends on its position in the file, so a misplaced or repeated piece is
        // noticed. Position 1 gives 7919 >> 3 = 989, stored as its low byte, 221.
        piece[i] = static_cast<char>((expected.size() + i) * 7919 >> 3);
      }
      ASSERT_TRUE(file->Write(piece.data(), piece.size(), &why)) << why;
      expected += piece;
      // One piece more is allowed for, as data arrives a whole piece at a time. The strict
      // comparison keeps the unsigned subtraction from wrapping and the range from being empty;
      // cachestat takes a length of 0 as "to the end of the file".
      if (expected.size() > kUnwritten + c.piece) {
        const uint64_t settled = expected.size() - kUnwritten - c.piece;
        ASSERT_EQ(PagesNotOnDisk(file->Fd(), 0, settled), 0) << "at " << expected.size();
        checked = settled;
      }
    }
    // The loop ends at least four steps past the allowance, so a smaller value would mean that the
    // check hardly ran.
    EXPECT_GT(checked, WriteBehind::kStepBytes);
    ASSERT_TRUE(file->Sync(&why) && file->CommitAs(dir.File("big"), &why)) << why;
    std::string written;
    // The bound is the exact size expected, so even one extra byte would make the read fail.
    ASSERT_TRUE(ReadRegularFile(dir.File("big"), expected.size(), &written, &why)) << why;
    // Compared as a bool, since EXPECT_EQ would print megabytes of data on a mismatch.
    EXPECT_TRUE(written == expected) << "the file differs from what was written";
  }
}

}  // namespace
