/*
 * Runs launcher-pack in a child process and judges it by exit status, printed text and the files
 * it leaves behind. Status 0 means done, 1 means the input was refused and 2 means the command
 * line was wrong. The build tests write a configuration folder and pack it, and the first two read
 * the result back through PackageReader. The tests for list and extract start from a package made
 * by the test helpers instead, so they do not depend on the build verb. Tests that need files work
 * in their own TempDir and share no state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "pack_tool.h"
#include "package/package_reader.h"

namespace fs = std::filesystem;

namespace {

TEST(PackVerbs, BuildAppendsTheFolderAsConfigItems) {
  TempDir dir;
  const std::string png = MakeTestPng(4, 3, true);
  // One repeated byte shrinks to almost nothing under deflate. Stored as they are, these 20000
  // bytes alone would break the 5000 byte limit at the end of the test.
  const std::string compressible(20000, 'a');
  WriteFolder(dir.File("cfg"), {{"cg.txt", MinimalConfigText()},
                                {"main1.png", png},
                                {"sub/notes.txt", compressible}});
  const std::string out = dir.File("launcher-out");

  // Not a whole launcher configuration: written as --force asks.
  ProcessResult result =
      RunPack({"build", TinyExecutablePath(), dir.File("cfg"), "-o", out, "--force"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  struct stat info {};
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  // The output has to be runnable, so the owner's execute bit must be set on the new file.
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  const std::string bytes = ReadWholeFile(out), exe = ReadWholeFile(TinyExecutablePath());
  // The executable must come first and unchanged, because the system loads the launcher from the
  // start of the same file.
  EXPECT_EQ(bytes.substr(0, exe.size()), exe);

  PackageReader reader;
  Failure why;
  ASSERT_TRUE(reader.Open(out, &why)) << why.detail;
  // The archive starts at the very byte where the executable ends, with no padding between them.
  EXPECT_EQ(reader.ArchiveOffset(), exe.size());
  // Names get the prefix config/, keep their subfolder with forward slashes and come in sorted
  // order.
  EXPECT_EQ(reader.ListItems(), (std::vector<std::string>{"config/cg.txt", "config/main1.png",
                                                          "config/sub/notes.txt"}));
  auto notes = reader.ReadItem("config/sub/notes.txt");
  ASSERT_TRUE(notes);
  EXPECT_EQ(std::string(notes->begin(), notes->end()), compressible);
  auto picture = reader.ReadItem("config/main1.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::string(picture->begin(), picture->end()), png);
  // Deflated: the archive is far smaller than what it holds.
  EXPECT_LT(reader.ArchiveSize(), 5000u);
}

// Every item is stored under its place in the folder: a linked file under the
// link's own name, the files of a linked folder under the link's name.
TEST(PackVerbs, BuildStoresLinkedFilesUnderTheirPlaceInTheFolder) {
  TempDir dir;
  const std::string artwork = MakeTestPng(4, 3, true), face = MakeTestPng(2, 2, false);
  WriteFolder(dir.File("cfg"), {{"cg.txt", MinimalConfigText()}});
  WriteFolder(dir.File("art"), {{"main1.png", artwork}, {"buttons/1_n.png", face}});
  // The system resolves a relative target from the folder that holds the link, so this one leads
  // from cfg to art/main1.png.
  fs::create_symlink("../art/main1.png", dir.File("cfg/main1.png"));
  fs::create_symlink(dir.File("art/buttons"), dir.File("cfg/buttons"));
  const std::string out = dir.File("launcher-out");

  ProcessResult result =
      RunPack({"build", TinyExecutablePath(), dir.File("cfg"), "-o", out, "--force"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  PackageReader reader;
  Failure why;
  ASSERT_TRUE(reader.Open(out, &why)) << why.detail;
  EXPECT_EQ(reader.ListItems(), (std::vector<std::string>{"config/buttons/1_n.png",
                                                          "config/cg.txt", "config/main1.png"}));
  // The first pair fixes the element type, which lets the second be written as plain braces.
  for (const auto& [name, bytes] : {std::pair{"config/main1.png", artwork},
                                    {"config/buttons/1_n.png", face}}) {
    SCOPED_TRACE(name);
    auto stored = reader.ReadItem(name);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), bytes);
  }
}

// Each link leads to a folder that contains the link, so following it would list the same files
// again without end. The build must stop with a single line of explanation and leave no output.
TEST(PackVerbs, BuildRefusesFoldersLinkedIntoThemselves) {
  struct Case {
    const char* name;
    const char* link;    // made in cfg/sub
    const char* target;  // relative to cfg/sub
  } cases[] = {
      {"a link to its own folder", "here", "."},
      {"a link to the configuration folder", "top", ".."},
      {"a link to the folder above it", "above", "../.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the link of one case out of the next.
    TempDir dir;
    WriteFolder(dir.File("cfg"), {{"cg.txt", MinimalConfigText()}, {"sub/1_n.png", "face"}});
    fs::create_symlink(c.target, dir.File("cfg/sub/") + c.link);
    ProcessResult result =
        RunPack({"build", TinyExecutablePath(), dir.File("cfg"), "-o", dir.File("out")});
    EXPECT_EQ(result.exitStatus, 1);
    // The folder is no complete configuration and --force is not given, so status 1 alone would
    // not show that the link was the reason. The message does.
    EXPECT_NE(result.err.find("leads back to"), std::string::npos) << result.err;
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_FALSE(fs::exists(dir.File("out")));
  }
}

// The launcher argument must be a bare executable. One that already has an archive at its end is
// refused before anything is written.
TEST(PackVerbs, BuildRefusesToStackAPackageOnAPackage) {
  TempDir dir;
  WriteFolder(dir.File("cfg"), {{"cg.txt", MinimalConfigText()}});
  const std::string packaged = BuildTestPackage(dir, {{"config/cg.txt", MinimalConfigText()}});
  const std::string out = dir.File("stacked");

  ProcessResult result = RunPack({"build", packaged, dir.File("cfg"), "-o", out});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("already carries a package"), std::string::npos) << result.err;
  EXPECT_EQ(Lines(result.err).size(), 1u);
  EXPECT_FALSE(fs::exists(out));
}

TEST(PackVerbs, BuildRefusesAFolderWithoutConfigurationText) {
  TempDir dir;
  // The folder holds a picture, so it is the lack of cg.txt that is refused and not an empty
  // folder.
  WriteFolder(dir.File("cfg"), {{"main1.png", MakeTestPng(2, 2, true)}});
  ProcessResult result =
      RunPack({"build", TinyExecutablePath(), dir.File("cfg"), "-o", dir.File("out")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("has no cg.txt"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(dir.File("out")));
}

// A launcher with a problem `check` finds is not written unless asked for.
TEST(PackVerbs, BuildRefusesAPackageWithProblemsUnlessForced) {
  TempDir dir;
  auto folder = CleanConfigFolder();
  WriteFolder(dir.File("clean"), folder);
  // The two folders differ in this file only. [link1] is a button of type 1, which needs both
  // 1_n.png and 1_d.png, so exactly one problem follows.
  folder.erase("1_d.png");
  WriteFolder(dir.File("cfg"), folder);

  ProcessResult clean =
      RunPack({"build", TinyExecutablePath(), dir.File("clean"), "-o", dir.File("clean-out")});
  EXPECT_EQ(clean.exitStatus, 0) << clean.out << clean.err;
  // Success prints one line. A finding would add another, so this also shows that the clean folder
  // gives none.
  EXPECT_EQ(Lines(clean.out).size(), 1u) << clean.out;
  EXPECT_TRUE(fs::exists(dir.File("clean-out")));

  const std::string problem = "[link1] type: button (type 1) needs config/1_d.png";
  ProcessResult refused =
      RunPack({"build", TinyExecutablePath(), dir.File("cfg"), "-o", dir.File("out")});
  EXPECT_EQ(refused.exitStatus, 1);
  // Calling rfind with position 0 tests for a prefix, so the finding has to be the first thing on
  // standard output. The count and the hint about --force go to standard error.
  EXPECT_EQ(refused.out.rfind(problem, 0), 0u) << refused.out;
  EXPECT_NE(refused.err.find("1 problem (above)"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir.File("out")));

  ProcessResult forced =
      RunPack({"build", TinyExecutablePath(), dir.File("cfg"), "-o", dir.File("out"), "--force"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  // Forcing changes the outcome but not the report: the same finding is printed, yet the status is
  // 0 and the file is written.
  EXPECT_EQ(forced.out.rfind(problem, 0), 0u) << forced.out;
  EXPECT_TRUE(fs::exists(dir.File("out")));
}

TEST(PackVerbs, CommandLineMistakesAreUsageErrors) {
  // The operands are placeholders that the test never creates. Status 2 has to come from the form
  // of the command line: a missing or unknown verb, too few or too many operands, -o absent or
  // without its value, or an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"unknown-verb"},
      {"build"},
      {"build", "exe", "folder"},
      {"build", "exe", "folder", "-o"},
      {"build", "exe", "folder", "-o", "out", "--bogus"},
      {"config"},
      {"check", "a", "b"},
      {"list"},
      {"extract", "package"},
  };
  for (const auto& arguments : cases) {
    std::string line;
    for (const auto& a : arguments) line += a + " ";
    SCOPED_TRACE(line);
    ProcessResult result = RunPack(arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_FALSE(result.err.empty());
  }
}

TEST(PackVerbs, EveryVerbHasHelp) {
  ProcessResult overview = RunPack({"--help"});
  EXPECT_EQ(overview.exitStatus, 0);
  for (const char* verb : {"build", "config", "check", "list", "extract"}) {
    SCOPED_TRACE(verb);
    // Two spaces before the verb and one after it match its entry in the list of verbs, not a
    // mention within a sentence.
    EXPECT_NE(overview.out.find(std::string("  ") + verb + " "), std::string::npos);
    ProcessResult help = RunPack({verb, "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: launcher-pack ") + verb, 0), 0u) << help.out;
  }
}

TEST(PackVerbs, ListAndExtractGiveBackEveryItem) {
  TempDir dir;
  const std::string png = MakeTestPng(3, 3, false);
  // The empty item checks that a length of zero is listed and still gives a file when extracted.
  const std::string package = BuildTestPackage(
      dir, {{"config/cg.txt", MinimalConfigText()}, {"config/1_n.png", png}, {"config/e", ""}});

  ProcessResult list = RunPack({"list", package});
  ASSERT_EQ(list.exitStatus, 0) << list.err;
  const std::vector<std::string> lines = Lines(list.out);
  ASSERT_EQ(lines.size(), 3u);
  // Items are listed in the order they were packed here. Sorting would put config/1_n.png ahead of
  // config/cg.txt.
  EXPECT_NE(lines[0].find(std::to_string(MinimalConfigText().size()) + "  config/cg.txt"),
            std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("0  config/e"), std::string::npos) << lines[2];

  ProcessResult extract = RunPack({"extract", package, dir.File("out")});
  ASSERT_EQ(extract.exitStatus, 0) << extract.err;
  EXPECT_EQ(ReadWholeFile(dir.File("out/config/cg.txt")), MinimalConfigText());
  EXPECT_EQ(ReadWholeFile(dir.File("out/config/1_n.png")), png);
  EXPECT_TRUE(fs::is_regular_file(dir.File("out/config/e")));
}

TEST(PackVerbs, ExtractRefusesNamesThatLeaveTheFolder) {
  // The names climb out at the start, climb out from within a folder, give an absolute path, use
  // backslashes as separators, or are nothing but the parent folder.
  for (const char* evil : {"../evil.txt", "config/../../evil.txt", "/tmp/launcher-evil.txt",
                           "config\\..\\..\\evil.txt", ".."}) {
    SCOPED_TRACE(evil);
    TempDir dir;
    // The harmless item comes first, so a tool that checked each name just before writing it would
    // already have left cg.txt behind.
    const std::string package = BuildTestPackage(
        dir, {{"config/cg.txt", MinimalConfigText()}, {evil, "gotcha"}});
    // The target lies two levels down and neither level exists. From a/b, ../evil.txt would land
    // in a, so the absence of a covers that case too.
    ProcessResult result = RunPack({"extract", package, dir.File("a/b")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("refused"), std::string::npos) << result.err;
    // Nothing at all is written, not even the harmless item.
    EXPECT_FALSE(fs::exists(dir.File("a")));
    EXPECT_FALSE(fs::exists(dir.File("evil.txt")));
    EXPECT_FALSE(fs::exists("/tmp/launcher-evil.txt"));
  }
}

TEST(PackVerbs, ReadingVerbsReportWhatIsNotAPackage) {
  TempDir dir;
  const std::string bare = BuildRawPackage(dir, "");
  for (const char* verb : {"list", "extract"}) {
    SCOPED_TRACE(verb);
    // The verb is compared as a std::string because == on two char pointers compares addresses.
    // extract also gets a target folder, since without one it would end as a usage error with
    // status 2.
    ProcessResult result = verb == std::string("list") ? RunPack({verb, bare})
                                                       : RunPack({verb, bare, dir.File("x")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("nothing is appended"), std::string::npos) << result.err;
  }
}

}  // namespace
