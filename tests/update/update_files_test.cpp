/*
 * Checks how an update is put in place: clearing leftovers, reading ELF and PE headers, judging
 * whether a program fits this machine, and swapping it for the installed one. Headers for foreign
 * systems are built byte by byte, while the acceptance test patches a real tiny executable. The
 * two replacement tests start from a packaged launcher in a temporary folder and an open download,
 * call the replacement, then let go of the download before looking at the folder. Cases which the
 * system cannot set up are collected and reported as a skip, so that they do not pass unnoticed.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "support/test_package.h"
#include "update/executable_identity.h"
#include "update/update_files.h"
#include "update_test_support.h"
#include "update_test_system.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

bool Exists(const std::string& path) { return PathExists(path); }


// The names sit on both sides of the matching rule. The backup and the two names with text after
// "Launcher_update_" go, which makes 3. "Launcher_update" lacks the final underscore and has to
// stay, as do the launcher and its settings.
TEST(UpdateFiles, LeftoversAreTheBackupAndInterruptedDownloads) {
  TempDir dir;
  for (const char* name : {kUpdateBackupName, "Launcher_update_123launcher",
                           "Launcher_update_-5ver.txt", "launcher", "Launcher_update",
                           "config.ini"}) {
    ASSERT_TRUE(WriteFileAtomically(dir.File(name), "x", 0644, nullptr));
  }
  EXPECT_EQ(RemoveUpdateLeftovers(dir.Path()), 3);
  EXPECT_FALSE(Exists(dir.File(kUpdateBackupName)));
  EXPECT_FALSE(Exists(dir.File("Launcher_update_123launcher")));
  EXPECT_FALSE(Exists(dir.File("Launcher_update_-5ver.txt")));
  EXPECT_TRUE(Exists(dir.File("launcher")));
  EXPECT_TRUE(Exists(dir.File("Launcher_update")));
  EXPECT_TRUE(Exists(dir.File("config.ini")));
  // A second run finds nothing to count, and a folder that does not exist counts as 0 as well.
  EXPECT_EQ(RemoveUpdateLeftovers(dir.Path()), 0);
  EXPECT_EQ(RemoveUpdateLeftovers(dir.File("no-such-folder")), 0);
}

TEST(UpdateFiles, ABackupStillInUseIsRemovedOnceItIsLetGo) {
  TempDir dir;
  const std::string backup = dir.File(kUpdateBackupName);
  ASSERT_TRUE(WriteFileAtomically(backup, "x", 0644, nullptr));
  // The previous launcher, still ending, keeps its file on Windows.
  std::shared_ptr<void> held = HoldOpenAgainstRenaming(backup);
  // The call has to return while the file is still held, because the hold is let go only further
  // down. Whatever removes the file after that must therefore go on by itself.
  RemoveUpdateLeftoversUntilGone(dir.Path(), 200, std::chrono::milliseconds(50));
  // Where files cannot be held, the backup may already be gone by now, so its presence is checked
  // only where holding works.
  if (FilesCanBeHeldAgainstRenaming()) {
    EXPECT_TRUE(Exists(backup)) << "a file in use stays";
  }
  held.reset();
  // Polls for up to 200 times 50 ms, about 10 seconds, and stops as soon as the file is gone, so a
  // quick removal does not cost the full wait.
  for (int i = 0; i < 200 && Exists(backup); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(Exists(backup));
}

// A folder of its own in memory (another file system than /tmp on most
// machines), removed with what it holds. None on Windows.
class SharedMemoryDir {
 public:
  SharedMemoryDir() {
#ifndef _WIN32
    // A writable array, because mkdtemp puts the chosen name over the X's in place. If it fails,
    // the path stays empty, which callers must take as "no such folder".
    char pattern[] = "/dev/shm/launcher-update-test-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
#endif
  }
  ~SharedMemoryDir() {
    // The overload with an error code is used so that a failed removal is not thrown out of a
    // destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A download of `bytes` in `folder`, as the update makes it.
std::unique_ptr<TemporaryFile> Download(const std::string& folder, const std::string& bytes) {
  std::string why;
  std::unique_ptr<TemporaryFile> file =
      TemporaryFile::Create(folder, kUpdateDownloadPrefix, 0600, &why);
  // ASSERT macros return without a value and so cannot be used in this function. A failure is
  // recorded here and a null pointer returned, which callers have to check. On success the file is
  // still open and belongs to the caller.
  EXPECT_TRUE(file) << why;
  if (file) {
    EXPECT_TRUE(file->Write(bytes.data(), bytes.size(), &why)) << why;
  }
  return file;
}

// A view, not a copy: the string has to outlive the span.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Headers of programs for other systems and machines, made in code: a
// 64-byte ELF header, and a PE image's DOS stub pointer, NT headers and
// 64-bit optional header.
std::string ElfHeader(uint8_t elfClass, uint8_t byteOrder, uint16_t type, uint16_t machine) {
  std::string bytes(64, '\0');
  // The literal is split because "E" is a hex digit and would otherwise be read as part of the
  // \x7f escape.
  std::memcpy(bytes.data(), "\x7f" "ELF", 4);
  bytes[4] = static_cast<char>(elfClass);
  bytes[5] = static_cast<char>(byteOrder);
  bytes[6] = 1;
  const bool big = byteOrder == 2;
  // Writes in the byte order the header declares. Machine 62 in little-endian puts 0x3e at 18 and
  // 0 at 19; machine 21 in big-endian puts 0 at 18 and 0x15 at 19.
  auto put16 = [&](size_t at, uint16_t value) {
    bytes[at + (big ? 1 : 0)] = static_cast<char>(value & 0xff);
    bytes[at + (big ? 0 : 1)] = static_cast<char>(value >> 8);
  };
  put16(16, type);
  put16(18, machine);
  return bytes;
}

// Little-endian only, as PE fields are: 0x8664 is stored as 0x64, then 0x86.
void Put16(std::string* bytes, size_t at, uint16_t value) {
  (*bytes)[at] = static_cast<char>(value & 0xff);
  (*bytes)[at + 1] = static_cast<char>(value >> 8);
}

// Has to stay below 0x100, because PeHeader stores it in the single byte at 60 and leaves the rest
// of that pointer zero.
constexpr size_t kNtHeaders = 0x80;

std::string PeHeader(uint16_t machine, uint16_t magic, uint16_t characteristics,
                     uint16_t subsystem) {
  // The 24 bytes are the 4-byte signature and the 20-byte file header; the optional header takes
  // 240 more. With the NT headers at 128 this makes 392 bytes.
  std::string bytes(kNtHeaders + 24 + 240, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[60] = static_cast<char>(kNtHeaders);
  std::memcpy(bytes.data() + kNtHeaders, "PE\0\0", 4);
  Put16(&bytes, kNtHeaders + 4, machine);
  Put16(&bytes, kNtHeaders + 20, 240);
  Put16(&bytes, kNtHeaders + 22, characteristics);
  Put16(&bytes, kNtHeaders + 24, magic);
  // The subsystem lies 68 bytes into the optional header in both the 32-bit and the 64-bit layout,
  // so one offset serves both magics.
  Put16(&bytes, kNtHeaders + 24 + 68, subsystem);
  return bytes;
}

TEST(ExecutableIdentity, ReadsTheSystemAndMachineOfElfAndPeHeaders) {
  using Format = ExecutableIdentity::Format;
  // The DLL value is the executable one with 0x2000 added, so a DLL also carries the executable
  // flag 0x0002 and has to be told apart by the extra bit.
  constexpr uint16_t kExe = 0x0022, kDll = 0x2022;  // executable image, large addresses
  std::string peBeyondItsEnd = PeHeader(0x8664, 0x20b, kExe, 3);
  // Byte 60 still holds 0x80, so the pointer becomes 0x1080, or 4224, far past the 392 bytes there
  // are.
  peBeyondItsEnd[61] = 0x10;  // NT headers at 0x1080
  std::string peNoSignature = PeHeader(0x8664, 0x20b, kExe, 3);
  peNoSignature[kNtHeaders + 1] = 'X';
  // The expected numbers are raw header values, not normalized ones: `bits` is the ELF class (1 or
  // 2) or the PE magic (0x10b or 0x20b), and the PE cases expect byte order 1. An object file, a
  // DLL or a driver is still read successfully; only `runnable` turns false.
  const struct {
    const char* name;
    std::string bytes;
    Format format;
    unsigned bits, byteOrder, machine;
    bool runnable;
  } cases[] = {
      {"ELF x86-64 executable", ElfHeader(2, 1, 2, 62), Format::kElf, 2, 1, 62, true},
      {"ELF position-independent", ElfHeader(2, 1, 3, 62), Format::kElf, 2, 1, 62, true},
      {"ELF object file", ElfHeader(2, 1, 1, 62), Format::kElf, 2, 1, 62, false},
      {"ELF big-endian PowerPC", ElfHeader(2, 2, 2, 21), Format::kElf, 2, 2, 21, true},
      {"ELF 32-bit ARM", ElfHeader(1, 1, 2, 40), Format::kElf, 1, 1, 40, true},
      {"PE x86-64 console", PeHeader(0x8664, 0x20b, kExe, 3), Format::kPe, 0x20b, 1,
       0x8664, true},
      {"PE x86-64 desktop", PeHeader(0x8664, 0x20b, kExe, 2), Format::kPe, 0x20b, 1,
       0x8664, true},
      {"PE ARM64", PeHeader(0xAA64, 0x20b, kExe, 2), Format::kPe, 0x20b, 1, 0xAA64, true},
      {"PE 32-bit x86", PeHeader(0x14c, 0x10b, kExe, 2), Format::kPe, 0x10b, 1, 0x14c,
       true},
      {"PE DLL", PeHeader(0x8664, 0x20b, kDll, 2), Format::kPe, 0x20b, 1, 0x8664, false},
      {"PE driver", PeHeader(0x8664, 0x20b, kExe, 1), Format::kPe, 0x20b, 1, 0x8664, false},
      {"PE not marked executable", PeHeader(0x8664, 0x20b, 0x0020, 2), Format::kPe, 0x20b,
       1, 0x8664, false},
  };
  // Inputs that give no identity at all. The cuts fall just before something needed: 18 bytes of
  // ELF end where the machine field begins, 64 bytes of PE hold the pointer but not the headers it
  // leads to, and kNtHeaders + 60 ends before the subsystem at kNtHeaders + 92.
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"empty", ""},
      {"script", "#!/bin/sh\necho hi\n"},
      {"ELF cut short", ElfHeader(2, 1, 2, 62).substr(0, 18)},
      {"DOS stub only", PeHeader(0x8664, 0x20b, kExe, 3).substr(0, 64)},
      {"NT headers beyond the end", peBeyondItsEnd},
      {"NT headers cut short", PeHeader(0x8664, 0x20b, kExe, 3).substr(0, kNtHeaders + 60)},
      {"no PE signature", peNoSignature},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    ExecutableIdentity identity;
    // Declared inside the loop, so that a message left by one case cannot satisfy the check of the
    // next.
    std::string why;
    EXPECT_FALSE(ReadExecutableIdentity(Bytes(c.bytes), "candidate", &identity, &why));
    EXPECT_FALSE(why.empty());
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExecutableIdentity identity;
    std::string why;
    ASSERT_TRUE(ReadExecutableIdentity(Bytes(c.bytes), "candidate", &identity, &why)) << why;
    EXPECT_EQ(identity.format, c.format);
    EXPECT_EQ(identity.bits, c.bits);
    EXPECT_EQ(identity.byteOrder, c.byteOrder);
    EXPECT_EQ(identity.machine, c.machine);
    EXPECT_EQ(identity.runnable, c.runnable);
  }
}

TEST(UpdateFiles, AcceptsOnlyExecutablesForThisMachine) {
  // The tiny executable is built for the system under test: ELF on Linux,
  // PE on Windows. Each case changes one thing in its headers.
  const std::string tiny = ReadAll(TinyExecutablePath());
  // Bytes 60 and 61 are read and header fields patched by offset below; on a shorter file, replace
  // would throw for an offset past the end.
  ASSERT_GT(tiny.size(), 512u);
  // Overwrites as many bytes as it is given, so the length and all later offsets stay the same.
  // Values containing a zero byte must be passed as a string with an explicit length, or they
  // would end at the zero.
  auto patched = [&](size_t offset, std::string bytes) {
    std::string copy = tiny;
    copy.replace(offset, bytes.size(), bytes);
    return copy;
  };
  const bool elf = tiny.compare(0, 4, "\x7f" "ELF") == 0;
  // Char may be signed, so each byte is made unsigned first; otherwise 0x80 would widen to a
  // negative number. The result is used only in the PE branch.
  const size_t nt = static_cast<uint8_t>(tiny[60]) | static_cast<uint8_t>(tiny[61]) << 8;
  struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
  };
  std::vector<Case> cases = {
      {"this machine's executable", tiny, true},
      {"empty", "", false},
      {"text", "#!/bin/sh\necho hi\n", false},
      {"header only", tiny.substr(0, 8), false},
  };
  if (elf) {
    cases.insert(cases.end(), {
        {"other machine", patched(18, std::string("\xb7\x00", 2)), false},  // AArch64
        {"other class", patched(4, "\x01"), false},
        {"other byte order", patched(5, "\x02"), false},
        {"relocatable object", patched(16, std::string("\x01\x00", 2)), false},
        {"a Windows program", PeHeader(0x8664, 0x20b, 0x22, 3), false},
    });
  } else {
    // The offsets match those in PeHeader. The DLL case sets bit 0x20 in the high byte of the
    // characteristics, which is 0x2000 in the whole field, and keeps the other flags of the real
    // file.
    cases.insert(cases.end(), {
        {"other machine", patched(nt + 4, std::string("\x64\xaa", 2)), false},  // ARM64
        {"32-bit", patched(nt + 24, std::string("\x0b\x01", 2)), false},
        {"DLL", patched(nt + 23, std::string(1, static_cast<char>(tiny[nt + 23] | 0x20))), false},
        {"driver", patched(nt + 24 + 68, std::string("\x01\x00", 2)), false},
        {"no PE signature", patched(nt, "XX"), false},
        {"a Linux program", ElfHeader(2, 1, 2, 62), false},
    });
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(IsExecutableForThisMachine(Bytes(c.bytes), "candidate", &why), c.accepted) << why;
    // A reason has to be given exactly when the file is refused.
    EXPECT_EQ(why.empty(), c.accepted) << why;
  }
}

TEST(UpdateFiles, ReplacementKeepsTheOldFileAsBackupAndCanBeUndone) {
  // Both ways of keeping the old file must give the same result. Each gets a new folder, so
  // nothing carries over from the first.
  for (SwapMethod method : {SwapMethod::kHardLink, SwapMethod::kRename}) {
    SCOPED_TRACE(method == SwapMethod::kHardLink ? "hard link" : "rename");
    TempDir dir;
    const std::string installed = BuildTestPackage(dir, {{"config/cg.txt", "old"}});
#ifndef _WIN32
    // Differs from the download's 0600, so the mode check below can tell that the mode was taken
    // from the old file.
    chmod(installed.c_str(), 0750);
#endif
    const std::string old = ReadAll(installed);
    const std::string newer = ReadAll(TinyExecutablePath());
    std::unique_ptr<TemporaryFile> download = Download(dir.Path(), newer);
    ASSERT_TRUE(download);
    const std::string downloadPath = download->Path();
    // A backup from an earlier update is already there, and the replacement has to overwrite it
    // instead of failing on it.
    ASSERT_TRUE(WriteFileAtomically(dir.File(kUpdateBackupName), "stale", 0600, nullptr));

    std::string why;
    ASSERT_TRUE(ReplaceExecutable(download.get(), installed, &why, method)) << why;
    // Done before the checks, to show that the download's own cleanup does not take the installed
    // file away. Linux also refuses to run a file that is still open for writing.
    download.reset();
    EXPECT_EQ(ReadAll(installed), newer);
    EXPECT_EQ(ReadAll(dir.File(kUpdateBackupName)), old);
    EXPECT_FALSE(Exists(downloadPath));
#ifndef _WIN32
    struct stat info;
    ASSERT_EQ(stat(installed.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0750u);
#endif
    ExpectRunsAsTinyExecutable(installed);

    // Restoring uses up the backup. The second call therefore has nothing to restore, and must
    // fail without touching the launcher.
    ASSERT_TRUE(RestoreExecutable(installed, &why)) << why;
    EXPECT_EQ(ReadAll(installed), old);
    EXPECT_FALSE(Exists(dir.File(kUpdateBackupName)));
    EXPECT_FALSE(RestoreExecutable(installed, &why));
    EXPECT_EQ(ReadAll(installed), old);
  }
}

TEST(UpdateFiles, AFailedReplacementLeavesTheInstalledFileAlone) {
  // A download on another file system cannot be renamed into place, which
  // makes the second step fail after the first has kept the old file.
  TempDir dir;
  SharedMemoryDir otherDevice;
  struct stat here, there;
  ASSERT_EQ(stat(dir.Path().c_str(), &here), 0);
  // The order matters: `there` is filled only when the folder exists and stat succeeds, so its
  // device may be compared only after both.
  const bool crossDevice = !otherDevice.Path().empty() &&
                           stat(otherDevice.Path().c_str(), &there) == 0 &&
                           here.st_dev != there.st_dev;
  const std::string installed = BuildTestPackage(dir, {{"config/cg.txt", "old"}});
  const std::string old = ReadAll(installed);
  const std::string newer = ReadAll(TinyExecutablePath());
  const std::string planted = "#!/bin/sh\necho planted\n";

  enum class Fault { kNameRemoved, kNameReplaced, kOtherFileSystem, kInstalledHeldOpen };
  std::vector<Fault> faults = {Fault::kNameRemoved, Fault::kNameReplaced,
                               Fault::kOtherFileSystem};
  if (FilesCanBeHeldAgainstRenaming()) {
    // Another program (a virus scanner, say) reads the installed executable
    // and lets nobody rename it meanwhile.
    faults.push_back(Fault::kInstalledHeldOpen);
  }
  // Faults that could not be produced here; they are reported at the end, after the others have
  // run.
  std::vector<std::string> untried;
  for (SwapMethod method : {SwapMethod::kHardLink, SwapMethod::kRename}) {
    for (Fault fault : faults) {
      SCOPED_TRACE(std::string(method == SwapMethod::kHardLink ? "hard link, " : "rename, ") +
                   (fault == Fault::kNameRemoved    ? "the download's name removed"
                    : fault == Fault::kNameReplaced ? "another file renamed to the download's name"
                    : fault == Fault::kInstalledHeldOpen
                        ? "the installed executable held open by another program"
                        : "the download on another file system"));
      // Passed over without a note, since the missing file system is reported once after the
      // loops.
      if (fault == Fault::kOtherFileSystem && !crossDevice) continue;
      std::unique_ptr<TemporaryFile> download =
          Download(fault == Fault::kOtherFileSystem ? otherDevice.Path() : dir.Path(), newer);
      ASSERT_TRUE(download);
      const std::string downloadPath = download->Path();
      // Someone who may rename files in the folder, after the download was
      // checked.
      if (fault == Fault::kNameRemoved) {
        ASSERT_TRUE(std::filesystem::remove(PathOf(downloadPath)));
        if (PathExists(downloadPath)) {
          // Wine keeps the name of a file removed while open until it is
          // closed (Windows 10 takes the name away at once).
          untried.push_back("removing the open download's name: it stays while the file is open");
          continue;
        }
      }
      if (fault == Fault::kNameReplaced) {
        // Made in the same folder, so that it can be renamed over the download. The open download
        // still refers to the original bytes, while its name now leads to these.
        WriteText(dir.File("planted"), planted, 0755);
        std::error_code error;
        std::filesystem::rename(PathOf(dir.File("planted")), PathOf(downloadPath), error);
        if (error) {
          // Windows (and Wine) refuse to rename over a file that is open,
          // unless asked for POSIX semantics.
          untried.push_back("renaming over the open download: " + error.message());
          // All cases share this folder, so a file left behind would spoil the exact listing in
          // later ones.
          std::filesystem::remove(PathOf(dir.File("planted")));
          continue;
        }
      }

      std::shared_ptr<void> held;
      if (fault == Fault::kInstalledHeldOpen) {
        held = HoldOpenAgainstRenaming(installed);
        ASSERT_TRUE(held);
      }

      std::string why;
      EXPECT_FALSE(ReplaceExecutable(download.get(), installed, &why, method));
      EXPECT_FALSE(why.empty());
      // The download and the hold both end before the folder is examined, so the listing shows
      // what remains after cleanup.
      download.reset();
      held.reset();
      EXPECT_EQ(ReadAll(installed), old);
      // The exact list rules out a stray backup, download or planted file, not just damage to the
      // launcher.
      EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"launcher.bin"});
    }
  }
  if (!crossDevice) {
    untried.push_back("no second file system beside " + dir.Path() + " (/dev/shm) here");
  }
  // Skipping last lets every possible case run first; an expectation that failed earlier still
  // makes the test fail.
  if (!untried.empty()) {
    std::string reasons;
    for (const std::string& reason : untried) reasons += (reasons.empty() ? "" : "; ") + reason;
    GTEST_SKIP() << "cases this system could not set up: " << reasons;
  }
}

}  // namespace
